// rvview: shows a mesh (.rvm) with any number of animations (.rva), drawn
// by the game's own model code, in a window or headless into a PNG.
//
// Set-up, then the loop, then shut-down, like the game:
//   1. options; every file must exist;
//   2. SDL window with OpenGL, the game's light and material state;
//   3. the model: animations first (the first drives every bone), then the
//      mesh; textures are looked up under images/ of the asset folder;
//   4. a snapshot (draw once, write the PNG, exit) or the interactive loop.

#include <SDL.h>
#include <SDL_opengl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "skeletal/Anim.h"
#include "skeletal/AnimCacher.h"
#include "camera/Camera.h"
#include "tools/options/OptionParser.h"
#include "tools/rvview/Snapshot.h"
#include "render/FixedGlState.h"
#include "render/UserFunctionTexture.h"
#include "math/Vector3.h"
#include "tools/rvview/ViewerModel.h"

namespace fs = std::filesystem;

namespace {

// Built on first use and then shared by parse and usageError, so usage errors come from the same
// table that reads the arguments. Nothing links this table to the code below: the names must match
// the strings compared in parse, and the defaults told here must match those in Options.
const rvoptions::OptionParser& parser() {
    static const rvoptions::OptionParser instance(
        "rvview", "[OPTION]... MESH.rvm [ANIMATION.rva]...",
        "Shows a mesh with its animations, drawn by the game's model code.",
        {
            {"snapshot", 0, "FILE.png", "draw one frame, write it to FILE.png and exit"},
            {"anim", 0, "N", "start with animation N (default 0, the first given)"},
            {"frame", 0, "K", "show keyframe K of that animation (default 1)"},
            {"heading", 0, "DEG",
             "turn the model about its vertical axis\n"
             "(default 0: facing the viewer)"},
            {"pitch", 0, "DEG", "look down on the model from DEG above the horizon\n(default 12)"},
            {"game-view", 0, nullptr, "use the game's fixed camera at (0, 8, 13) looking at\n(0, 0, 2)"},
            {"scale", 0, "S", "draw the model S times larger (default 1)"},
            {"size", 0, "WxH", "window size in pixels (default 640x480)"},
            {"assets", 0, "DIR",
             "asset folder whose images/ holds the textures\n"
             "(default: the folder above the mesh's own folder)"},
        },
        "Keys: Left/Right turn, Up/Down tilt, PageUp/PageDown zoom, Tab or 1-9 switch\n"
        "animation, Space pause, Escape or Q quit.\n"
        "\n"
        "Exit status: 0 closed or snapshot written, 1 a file or the window failed,\n"
        "2 the command line was wrong.\n");
    return instance;
}

// The initial values are what applies when an option is not given. An empty snapshot selects the
// interactive loop and an empty assets selects the folder derived from the mesh path. anim is an
// index into anims.
struct Options {
    std::string mesh;
    std::vector<std::string> anims;
    std::string snapshot, assets;
    int anim = 0, frame = 1, width = 640, height = 480;
    double heading = 0, pitch = 12, scale = 1;
    bool gameView = false;
};

// Returns the exit code for a wrong command line, so that parse can report and leave in one
// statement.
int usageError(const std::string& message) {
    std::cerr << parser().usageErrorText(message);
    return 2;
}

// On failure out keeps its old value. The limits passed in must themselves fit an int, because the
// cast does not check.
bool integer(const std::string& text, int& out, long low, long high) {
    long v = 0;
    if (!rvoptions::OptionParser::toInteger(text, low, high, v)) return false;
    out = static_cast<int>(v);
    return true;
}

// Returns -1 when the options are good, else the exit code.
int parse(int argc, char** argv, Options& o) {
    std::vector<rvoptions::Given> given;
    std::vector<std::string> files;
    int status = 0;
    if (!parser().readArgs(argc, argv, given, files, status)) return status;
    using rvoptions::OptionParser;
    // Options are applied in the order given, so a repeated one overwrites the earlier value.
    for (const rvoptions::Given& option : given) {
        const std::string& v = option.value;
        const std::string what = "option '--" + option.name + "' needs ";
        // For the numeric options the conversion happens inside the condition: a good value is
        // stored in o, the condition is false, and the remaining tests do not match the name. Only
        // a bad value enters the branch and returns.
        if (option.name == "game-view") o.gameView = true;
        else if ((option.name == "snapshot" || option.name == "assets") && v.empty())
            return usageError(what + (option.name == "snapshot" ? "a file name" : "a folder name"));
        else if (option.name == "snapshot") o.snapshot = v;
        else if (option.name == "assets") o.assets = v;
        else if (option.name == "anim" && !integer(v, o.anim, 0, 1000000))
            return usageError(what + "a number from 0, not '" + v + "'");
        else if (option.name == "frame" && !integer(v, o.frame, 0, 1000000))
            return usageError(what + "a number from 0, not '" + v + "'");
        else if (option.name == "heading" && !OptionParser::toNumber(v, o.heading))
            return usageError(what + "degrees, not '" + v + "'");
        else if (option.name == "pitch" && !OptionParser::toNumber(v, o.pitch))
            return usageError(what + "degrees, not '" + v + "'");
        else if (option.name == "scale" && (!OptionParser::toNumber(v, o.scale) || o.scale <= 0))
            return usageError(what + "a positive number, not '" + v + "'");
        else if (option.name == "size") {
            // For "800x600" x is 3, so "800" goes to width and "600", from position 4, to height.
            const auto x = v.find('x');
            if (x == std::string::npos || !integer(v.substr(0, x), o.width, 16, 4096) ||
                !integer(v.substr(x + 1), o.height, 16, 4096))
                return usageError(what + "WIDTHxHEIGHT (16 to 4096 each), not '" + v + "'");
        }
    }
    if (files.empty()) return usageError("no mesh file given");
    o.mesh = files[0];
    o.anims.assign(files.begin() + 1, files.end());
    // Index 0 is let through even without animations, since it is the default and a mesh alone is
    // valid. With two animations the valid indices are 0 and 1, so 2 is refused here; main later
    // indexes its frame counts with this value unchecked.
    if (o.anim > 0 && o.anim >= static_cast<int>(o.anims.size()))
        return usageError("option '--anim' asks for animation " + std::to_string(o.anim) + ", but only " +
                          std::to_string(o.anims.size()) + " animation(s) are given");
    // The mesh is checked first, then the animations in order, stopping at the first that fails.
    // The list holds pointers into o, so o must not change during the loop.
    for (const std::string* f : [&] {
             std::vector<const std::string*> all{&o.mesh};
             for (const auto& a : o.anims) all.push_back(&a);
             return all;
         }()) {
        // With an error_code the check does not throw: a path that cannot be examined counts as no
        // such file.
        std::error_code ec;
        if (!fs::is_regular_file(*f, ec)) {
            std::cerr << "rvview: " << *f << ": no such file\n";
            return 1;
        }
    }
    return -1;
}

// Needs a current OpenGL context, so it runs after the video mode is set. It leaves the modelview
// matrix selected, which drawFrame relies on when it loads the identity and applies its
// transforms.
void setUpGl(int width, int height) {
    FixedGlState::apply();
    glViewport(0, 0, width, height);
    glClearColor(0.16f, 0.18f, 0.24f, 1.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The vertical field of view is 45 degrees; main uses half of it, 22.5, to work out the
    // viewing distance, so the two must change together.
    gluPerspective(45.0, static_cast<double>(width) / height, 0.05, 2500.0);
    glMatrixMode(GL_MODELVIEW);
}

// What the keys change between frames. Angles are in degrees. distance is in world units, with the
// scale already included, while centre is in the mesh's own units and is scaled in drawFrame.
struct View {
    double heading, pitch, distance;
    Vertex centre;
};

// Draws into the back buffer and does not swap: the snapshot reads that buffer, and the
// interactive loop swaps it itself.
void drawFrame(ViewerModel& model, const Options& o, const View& v) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    Camera* camera = Camera::getInstance();
    if (o.gameView) {
        camera->positionCamera(Vector3(0, 8, 13), Vector3(0, 0, 2), Vector3(0, 1, 0));
    } else {
        const double p = v.pitch * M_PI / 180;
        // glScalef below enlarges the model about the origin, which moves its centre too: at scale
        // 2 a centre at height 3 is drawn at height 6, so the camera must aim there.
        const double cx = v.centre.x * o.scale, cy = v.centre.y * o.scale, cz = v.centre.z * o.scale;
        // The camera sits on a circle around the centre. At pitch 0 it is straight ahead on +z; at
        // 30 degrees and distance 10 it is 5 higher and about 8.66 in front.
        camera->positionCamera(Vector3(cx, cy + v.distance * std::sin(p), cz + v.distance * std::cos(p)),
                               Vector3(cx, cy, cz), Vector3(0, 1, 0));
    }
    camera->look();
    glColor3f(1, 1, 1);
    glPushMatrix();
    // The last transform given acts first, so vertices are scaled, then turned. In the game view
    // heading and scale still apply, but pitch and distance have no effect.
    glRotatef(static_cast<float>(v.heading), 0, 1, 0);
    glScalef(static_cast<float>(o.scale), static_cast<float>(o.scale), static_cast<float>(o.scale));
    model.draw();
    glPopMatrix();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const int parsed = parse(argc, argv, o);
    if (parsed >= 0) return parsed;

    // Files are taken relative to where rvview was started; textures relative
    // to the asset folder, which becomes the working directory.
    const std::string mesh = fs::absolute(o.mesh).string();
    std::vector<std::string> anims;
    for (const auto& a : o.anims) anims.push_back(fs::absolute(a).string());
    // A snapshot name that was not given stays empty, because that is how the choice between
    // snapshot and loop is made later.
    const std::string snapshot = o.snapshot.empty() ? "" : fs::absolute(o.snapshot).string();
    // For a mesh at game/models/a.rvm the default is game, two steps up from the file.
    const fs::path assets = o.assets.empty() ? fs::absolute(o.mesh).parent_path().parent_path() : fs::absolute(o.assets);
    std::error_code ec;
    fs::current_path(assets, ec);
    if (ec) {
        std::cerr << "rvview: " << assets.string() << ": cannot enter the asset folder: " << ec.message() << "\n";
        return 1;
    }

    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::cerr << "rvview: SDL could not start: " << SDL_GetError() << "\n";
        return 1;
    }
    // Attributes count only for a video mode set after them. The double buffer is needed by both
    // paths, as one reads the back buffer and the other swaps it.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    if (!SDL_SetVideoMode(o.width, o.height, 24, SDL_OPENGL)) {
        std::cerr << "rvview: no OpenGL window of " << o.width << "x" << o.height << ": " << SDL_GetError() << "\n";
        SDL_Quit();
        return 1;
    }
    SDL_WM_SetCaption(("rvview: " + fs::path(mesh).filename().string()).c_str(), "rvview");
    setUpGl(o.width, o.height);

    int status = 0;
    {
        // The model keeps a pointer to textures, so textures is declared first and destroyed last.
        // The end of this block destroys both before the SDL_Quit that follows it.
        UserFunctionTexture textures;
        ViewerModel model(anims.empty() ? rv::STATIC : rv::DEFORMABLE, &textures);
        std::vector<unsigned int> frames;
        unsigned int bones = 0;
        std::string opening;  // the file being read, for the message if it cannot be
        try {
            for (const std::string& a : anims) {
                opening = a;
                const unsigned int index = model.AddAnim(a, 0);
                const rv::Anim* anim = rv::AnimCacher::instance()->GetAnim(a);
                // One entry for each animation, in the order of anims, so that o.anim indexes both
                // lists.
                frames.push_back(anim->numFrames);
                // The largest bone count is kept so that switching animations later rebinds every
                // bone that any of them has.
                bones = std::max(bones, anim->_numBones);
                if (anim->numFrames < 2)
                    std::cerr << "rvview: " << a << ": " << anim->numFrames << " keyframe(s); nothing to play\n";
                if (index == 0) model.play(0, anim->_numBones);
            }
            // Replaces the binding to animation 0 made in the loop by the one asked for, now that
            // the largest bone count is known.
            if (!anims.empty()) model.play(static_cast<unsigned int>(o.anim), bones);
            opening = mesh;
            model.AddMesh(mesh);
        } catch (int) {
            std::cerr << "rvview: " << opening << ": cannot be read; nothing to show\n";
            SDL_Quit();
            return 1;
        }
        Vertex low, high;
        if (!model.bounds(low, high)) std::cerr << "rvview: " << mesh << ": no vertices to show\n";
        View view{o.heading, o.pitch, 1.0, (low + high) * 0.5f};
        const Vertex size = high - low;
        const double radius = 0.5 * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z) * o.scale;
        // A sphere of radius r just fits a cone of half-angle a from distance r / sin(a); 1.15
        // adds a margin. A 2 x 2 x 1 box at scale 1 has a diagonal of 3, so radius 1.5 and
        // distance about 4.51. The minimum of 0.1 keeps the camera off the centre of a tiny model.
        view.distance = std::max(0.1, radius * 1.15 / std::sin(22.5 * M_PI / 180));
        if (!anims.empty()) model.showKeyframe(static_cast<unsigned int>(o.frame), frames[o.anim]);

        if (!snapshot.empty()) {
            drawFrame(model, o, view);
            // Waits until the drawing is complete before the pixels are read.
            glFinish();
            std::string error;
            if (!writeSnapshot(snapshot, o.width, o.height, error)) {
                std::cerr << "rvview: " << error << "\n";
                status = 1;
            }
        } else {
            unsigned int current = static_cast<unsigned int>(o.anim);
            bool paused = false, running = true;
            Camera::getInstance()->update();
            while (running) {
                SDL_Event e;
                // The whole queue is emptied before each frame. Quitting only clears running, so
                // the current frame is still finished.
                while (SDL_PollEvent(&e)) {
                    if (e.type == SDL_QUIT) running = false;
                    if (e.type != SDL_KEYDOWN) continue;
                    const SDLKey k = e.key.keysym.sym;
                    if (k == SDLK_ESCAPE || k == SDLK_q) running = false;
                    else if (k == SDLK_SPACE) paused = !paused;
                    else if (k == SDLK_PAGEUP) view.distance *= 0.9;
                    else if (k == SDLK_PAGEDOWN) view.distance /= 0.9;
                    else if (!anims.empty() && (k == SDLK_TAB || (k >= SDLK_1 && k <= SDLK_9))) {
                        // Tab wraps around, so with three animations 2 is followed by 0. Key 1
                        // means index 0, and a digit beyond the last animation is ignored.
                        const unsigned int wanted = k == SDLK_TAB ? (current + 1) % model.players() : static_cast<unsigned int>(k - SDLK_1);
                        if (wanted < model.players()) {
                            current = wanted;
                            model.play(current, bones);
                            std::cout << "animation " << current << ": " << anims[current] << std::endl;
                        }
                    }
                }
                Camera::getInstance()->update();
                // Despite its name, the value is used as the seconds since the last frame. The cap
                // means that a long stall turns the model by at most 22.5 degrees and does not
                // make the animation jump.
                const double dt = std::min(0.25, Camera::getInstance()->getCurrentFPS());
                // Held keys are read as state, which the event polling above keeps current, so
                // turning and tilting are smooth and run at a speed independent of the frame rate.
                const Uint8* keys = SDL_GetKeyState(nullptr);
                if (keys[SDLK_LEFT]) view.heading -= 90 * dt;
                if (keys[SDLK_RIGHT]) view.heading += 90 * dt;
                // The keys stop at 89 degrees, because at 90 the view direction would be parallel
                // to the up vector and leave the camera's orientation undefined.
                if (keys[SDLK_UP]) view.pitch = std::min(89.0, view.pitch + 60 * dt);
                if (keys[SDLK_DOWN]) view.pitch = std::max(-89.0, view.pitch - 60 * dt);
                // Pausing stops only the model's clock; turning, tilting, zooming and switching
                // still work.
                if (!paused && !anims.empty()) model.Update(static_cast<float>(dt));
                drawFrame(model, o, view);
                SDL_GL_SwapBuffers();
            }
        }
    }
    SDL_Quit();
    return status;
}
