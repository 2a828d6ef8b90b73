#ifndef VELMORAK_APP_FIXEDOUTPUT_H
#define VELMORAK_APP_FIXEDOUTPUT_H

// The game's fixed lines: the lines of set-up, reports, outcomes and
// assets whose wording is fixed, with their streams. Players and scripts
// read these lines, so a line's text, the stream it goes to and the kind of
// value written into it stay as they are. The readers' and the texture
// manager's other messages (a file too large, a file that ends early, the
// line on stderr beside a wrong mark) name the file and say what went wrong
// in words of their own; they are not part of it.
//
// A line is its text, then a value (a file name, the SDL error text, a
// count; nothing where `value` is empty), then its tail, then an end of line
// that flushes the stream. Code writes a line only through
// FixedOutput::write, so the table decides the stream. The golden test of a
// scripted game (tests/app/FixedOutputTest.cpp) holds the whole output and
// checks that every line in it is one of these.
//
// Header only and standard library only: the model library writes its
// readers' lines from here too.

#include <iostream>

enum class OutputStream { Out, Err };

struct FixedLine {
    OutputStream stream;
    const char* text;   // written first, as it is
    const char* value;  // what the caller writes after it; "" for a line without
    const char* tail;   // written after the value, before the end of line
};

class FixedOutput {
public:
    // Start-up and the window (app/main.cpp): the SDL error text follows.
    static constexpr FixedLine kSdlVideoFailed{OutputStream::Err, "Failed initializing SDL Video: ", "SDL error", ""};
    static constexpr FixedLine kVideoInfoFailed{OutputStream::Err, "Failed getting video info: ", "SDL error", ""};
    static constexpr FixedLine kTtfFailed{OutputStream::Err, "Error Initializing SDL_ttf: ", "SDL error", ""};
    static constexpr FixedLine kWindowFailed{OutputStream::Err, "Failed to Create Window: ", "SDL error", ""};
    static constexpr FixedLine kFullScreenFailed{OutputStream::Err, "Failed to Toggle Full Screen Mode: ",
                                                 "SDL error", ""};
    // The extension report of every start (app/main.cpp).
    static constexpr FixedLine kExtensions{OutputStream::Out, "supported extensions: ", "GL_EXTENSIONS", ""};
    static constexpr FixedLine kMultitexture{OutputStream::Out, "multi texturing supported", "", ""};
    static constexpr FixedLine kNoMultitexture{OutputStream::Out, "multi texturing not supported", "", ""};
    // Whether the still scene is kept in a framebuffer object (render/StillScene.cpp).
    static constexpr FixedLine kFramebuffers{OutputStream::Out, "framebuffer objects supported", "", ""};
    static constexpr FixedLine kNoFramebuffers{OutputStream::Out, "framebuffer objects not supported", "", ""};
    static constexpr FixedLine kFramebuffersUnused{OutputStream::Out, "framebuffer objects not used", "", ""};
    // About once a second in the menu, the match and the final sequence (app/FrameRate.cpp).
    static constexpr FixedLine kFps{OutputStream::Out, "fps: ", "frame count", ""};
    // The end of a match (app/main.cpp, game/World.cpp).
    static constexpr FixedLine kPlayerWins{OutputStream::Out, "player 1 wins", "", ""};
    static constexpr FixedLine kShipsWin{OutputStream::Out, "SpaceShips win", "", ""};
    static constexpr FixedLine kYouLasted{OutputStream::Out, "you lasted: ", "seconds", " seconds"};
    // Assets: the model library's readers (skeletal/Mesh.cpp, skeletal/Anim.cpp).
    static constexpr FixedLine kCannotOpen{OutputStream::Out, "Could not open the file, ", "file name", ""};
    static constexpr FixedLine kWrongByteOrder{OutputStream::Out,
                                               "File format has wrong byte order. (I'll run a converter here later)",
                                               "", ""};
    static constexpr FixedLine kNotRvm{OutputStream::Out, "Not rvm format", "", ""};
    static constexpr FixedLine kNotRva{OutputStream::Out, "Not rva format.", "", ""};
    // Assets: the objects' models (game/Object.cpp).
    static constexpr FixedLine kMeshFailed{OutputStream::Err, "Error Loading mesh: ", "file name", ""};
    // Assets: the texture manager (render/Texture.cpp); the first two carry
    // a location prefix, "Texture: " and a line number.
    static constexpr FixedLine kTooManyTextures{OutputStream::Err, "Texture: 55:\tToo Many Textures !! Quitting ...",
                                                "", ""};
    static constexpr FixedLine kTextureFailed{OutputStream::Err, "Texture: 192:\tError Loading texture: ",
                                              "file name: SDL error", ""};
    static constexpr FixedLine kTextureDataFailed{OutputStream::Err, "Error creating data for texture: ",
                                                  "file name", ""};
    // Assets: the overlays' font and text (hud/Hud.cpp).
    static constexpr FixedLine kFontFailed{OutputStream::Err, "Error loading font", "", ""};
    static constexpr FixedLine kBadSurface{OutputStream::Err, "Bad surface", "", ""};

    // Every line above, in that order.
    static constexpr const FixedLine* kAll[] = {
        &kSdlVideoFailed, &kVideoInfoFailed, &kTtfFailed,         &kWindowFailed,     &kFullScreenFailed,
        &kExtensions,     &kMultitexture,    &kNoMultitexture,    &kFramebuffers,     &kNoFramebuffers,
        &kFramebuffersUnused, &kFps,         &kPlayerWins,        &kShipsWin,         &kYouLasted,
        &kCannotOpen,     &kWrongByteOrder,  &kNotRvm,            &kNotRva,           &kMeshFailed,
        &kTooManyTextures, &kTextureFailed,  &kTextureDataFailed, &kFontFailed,       &kBadSurface};

    // The stream a line goes to.
    static std::ostream& streamOf(const FixedLine& line) {
        return line.stream == OutputStream::Out ? std::cout : std::cerr;
    }

    // Writes one line: its text, the value parts in order, its tail and a
    // flushing end of line, on its own stream.
    template <typename... Parts>
    static void write(const FixedLine& line, const Parts&... parts) {
        std::ostream& out = streamOf(line);
        out << line.text;
        ((out << parts), ...);
        out << line.tail << std::endl;
    }
};

#endif
