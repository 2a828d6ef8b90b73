// assetgen: makes every asset the game reads, from code alone.
//
//   assetgen --out DIR --icons DIR --font FILE --font-licence FILE [--verbose]
//
// DIR/mesh/     Duke.rvm and its four animations, SpaceShip.rvm, IceCreamWorld.rvm
// DIR/images/   the textures those meshes name, Space.png, Beam.tga, MainMenuBackground.png
// DIR/data/     WAR2.TTF (the given font, copied) and WAR2.LICENSE beside it
// ICONS/hicolor/<N>x<N>/apps/velmorak.png for N = 16, 32, 48, 64, 128, 256
//
// The output is the same, byte for byte, on every run.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/assetgen/Arena.h"
#include "tools/assetgen/Duke.h"
#include "tools/assetgen/Lettering.h"
#include "tools/assetgen/Pictures.h"
#include "tools/rvformat/RvFormat.h"
#include "tools/assetgen/Saucer.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: assetgen --out DIR --icons DIR --font FILE --font-licence FILE [--verbose]\n"
    "Writes the game's meshes, animations, images and font under DIR, and its icons under the icons DIR.\n";

struct Options {
    std::string out, icons, font, licence;
    bool verbose = false;
};

// Returns false so that callers can report and give up in one expression, as in "done ||
// fail(message)".
bool fail(const std::string& message) {
    std::cerr << "assetgen: " << message << "\n";
    return false;
}

bool makeDir(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Judged by ec, not by the return value of create_directories, which is also false when the
    // directory already exists.
    return !ec || fail(dir.string() + ": cannot be created: " + ec.message());
}

bool writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    return rvformat::writeFile(path.string(), bytes) || fail(path.string() + ": cannot be written");
}

bool writePng(const Image& img, const fs::path& path, bool alpha) {
    std::string error;
    return img.writePng(path.string(), alpha, error) || fail(error);
}

bool copyFile(const std::string& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return fail(from + ": cannot be read");
    // The source is read completely before the target is opened and truncated, so an unreadable
    // source leaves an existing target untouched.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing first brings out write errors still held in the buffer, such as a full disk; the
    // destructor would swallow them.
    return static_cast<bool>(out.flush()) || fail(to.string() + ": cannot be written");
}

// Counts a face of n corners as n - 2 triangles, so a quad gives 2. Faces with fewer than 3
// corners count as 0; without that test the unsigned subtraction would wrap round.
std::size_t triangles(const rvformat::MeshData& m) {
    std::size_t n = 0;
    for (const auto& s : m.surfaces)
        for (const auto& f : s.faces) n += f.indices.size() >= 3 ? f.indices.size() - 2 : 0;
    return n;
}

// Writes the mesh, its texture and then any animations, stopping at the first failure. Files
// already written stay in place. The texture goes into images/ under textureFile, so that name has
// to match the one the mesh's surface was given.
bool writeModel(const ModelAssets& model, const fs::path& out, bool verbose) {
    const std::vector<std::uint8_t> mesh = rvformat::encodeMesh(model.mesh);
    if (!writeBytes(out / "mesh" / model.meshFile, mesh)) return false;
    if (!writePng(model.texture, out / "images" / model.textureFile, false)) return false;
    std::size_t vertices = 0;
    for (const auto& s : model.mesh.surfaces) vertices += s.vertices.size();
    if (verbose)
        std::cout << model.meshFile << ": " << triangles(model.mesh) << " triangles, " << vertices << " vertices, "
                  << model.mesh.influences.size() << " influences, " << mesh.size() << " bytes\n";
    for (const auto& [file, anim] : model.animations) {
        const std::vector<std::uint8_t> bytes = rvformat::encodeAnim(anim);
        if (!writeBytes(out / "mesh" / file, bytes)) return false;
        if (verbose)
            std::cout << file << ": " << anim.frames.size() << " keyframes, " << anim.numBones << " bones, " << bytes.size()
                      << " bytes\n";
    }
    return true;
}

// Makes every asset in turn and stops at the first failure, which has already been reported by
// then; earlier output is not removed.
bool run(const Options& o) {
    const fs::path out(o.out), icons(o.icons);
    // The directories come first because the writers below open files in them and do not create
    // them.
    for (const char* sub : {"mesh", "images", "data"})
        if (!makeDir(out / sub)) return false;

    if (!writeModel(duke::build(), out, o.verbose)) return false;
    if (!writeModel(saucer::build(), out, o.verbose)) return false;
    if (!writeModel(arena::build(), out, o.verbose)) return false;

    if (!writePng(pictures::space(), out / "images" / "Space.png", false)) return false;
    {
        std::string error;
        if (!pictures::beam().writeTga((out / "images" / "Beam.tga").string(), error)) return fail(error);
    }
    Lettering lettering;
    std::string error;
    // The font must be open before render() can draw the title. This also means a font that cannot
    // be opened ends the run before it is copied into data/.
    if (!lettering.open(o.font, error)) return fail(error);
    const Image title = lettering.render("Velmorak", 150, 2);
    if (!writePng(pictures::menuBackground(title), out / "images" / "MainMenuBackground.png", false)) return false;

    if (!copyFile(o.font, out / "data" / "WAR2.TTF")) return false;
    if (!copyFile(o.licence, out / "data" / "WAR2.LICENSE")) return false;

    // Each size is drawn by its own call to icon() rather than scaled from a larger one. Size 48
    // goes to hicolor/48x48/apps/velmorak.png under the icons directory.
    for (int size : {16, 32, 48, 64, 128, 256}) {
        const std::string n = std::to_string(size);
        const fs::path dir = icons / "hicolor" / (n + "x" + n) / "apps";
        // The order matters: || skips the drawing and writing when the directory could not be
        // made.
        if (!makeDir(dir) || !writePng(pictures::icon(size), dir / "velmorak.png", true)) return false;
    }
    return true;
}

}  // namespace

// Exits with 0 on success or after --help, 1 when an asset could not be made or written, and 2 for
// a mistake on the command line. Nothing is written until all the arguments have been read and
// checked.
int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves i past it, so the loop does not read it as
        // an option. It is taken as it stands, even if it begins with dashes. A repeated option
        // overwrites the earlier value.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::cerr << "assetgen: " << arg << " needs a value\n" << kUsage;
                return false;
            }
            into = argv[++i];
            return true;
        };
        // Ends at once, so the required options may be absent and later arguments are not looked
        // at.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--out") {
            if (!value(o.out)) return 2;
        } else if (arg == "--icons") {
            if (!value(o.icons)) return 2;
        } else if (arg == "--font") {
            if (!value(o.font)) return 2;
        } else if (arg == "--font-licence") {
            if (!value(o.licence)) return 2;
        } else {
            std::cerr << "assetgen: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
    }
    // An option given an empty string counts as missing too.
    if (o.out.empty() || o.icons.empty() || o.font.empty() || o.licence.empty()) {
        std::cerr << "assetgen: --out, --icons, --font and --font-licence are all needed\n" << kUsage;
        return 2;
    }
    return run(o) ? 0 : 1;
}
