// rvinfo: prints what a .rvm mesh or .rva animation holds and every problem
// in it that the game's readers would silently work around.
//
//   rvinfo [--quiet] [--skeleton FILE.rva] FILE...
//
// Animations are read first; meshes are then checked against their bone
// count (or that of --skeleton). Exit code 0: no problem; 1: problems
// found; 2: bad options or a file that cannot be read.

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "AnimChecker.h"
#include "MeshChecker.h"

namespace {

const char* kUsage =
    "usage: rvinfo [--quiet] [--skeleton FILE.rva] FILE...\n"
    "Shows the counts, bounds, influences, keyframes and bones of .rvm meshes and\n"
    ".rva animations, and every problem found in them.\n"
    "\n"
    "  --skeleton FILE.rva  check the meshes' bones against this animation's skeleton\n"
    "                       (default: the animations given among the files)\n"
    "  --quiet              print only the problems\n"
    "  --help               show this text\n"
    "\n"
    "Exit code: 0 no problem, 1 problems found, 2 bad options or unreadable file.\n";

bool readAll(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool isAnimation(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0x00) return true;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0x00) return false;
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".rva") == 0;
}

void print(const std::string& path, const char* kind, const Report& r, bool quiet) {
    if (!quiet) {
        std::cout << path << ": " << kind << "\n";
        for (const auto& [name, value] : r.figures()) std::cout << "  " << name << ": " << value << "\n";
        for (const std::string& n : r.notes()) std::cout << "  note: " << n << "\n";
    }
    for (const std::string& p : r.problemLines()) std::cout << path << ": problem: " << p << "\n";
    if (!quiet || !r.clean())
        std::cout << path << ": " << (r.clean() ? "no problems" : std::to_string(r.problemCount()) + " problem(s)") << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    std::string skeleton;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--quiet" || arg == "-q") {
            quiet = true;
        } else if (arg == "--skeleton") {
            if (i + 1 >= argc) {
                std::cerr << "rvinfo: --skeleton needs a file\n" << kUsage;
                return 2;
            }
            skeleton = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "rvinfo: unknown option " << arg << "\n" << kUsage;
            return 2;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        std::cerr << "rvinfo: no files given\n" << kUsage;
        return 2;
    }

    struct Input {
        std::string path;
        std::vector<std::uint8_t> bytes;
        bool animation;
    };
    std::vector<Input> inputs;
    for (const std::string& f : files) {
        Input in{f, {}, false};
        if (!readAll(f, in.bytes)) {
            std::cerr << "rvinfo: " << f << ": cannot be read\n";
            return 2;
        }
        in.animation = isAnimation(f, in.bytes);
        inputs.push_back(std::move(in));
    }

    bool problems = false;
    long bones = -1;
    if (!skeleton.empty()) {
        std::vector<std::uint8_t> bytes;
        if (!readAll(skeleton, bytes)) {
            std::cerr << "rvinfo: " << skeleton << ": cannot be read\n";
            return 2;
        }
        std::uint32_t b = 0;
        const Report r = AnimChecker::inspect(bytes, b);
        if (b == 0) {
            std::cerr << "rvinfo: " << skeleton << ": no skeleton in it\n";
            return 2;
        }
        bones = b;
    }
    for (const Input& in : inputs) {
        if (!in.animation) continue;
        std::uint32_t b = 0;
        const Report r = AnimChecker::inspect(in.bytes, b);
        print(in.path, "animation", r, quiet);
        problems = problems || !r.clean();
        if (skeleton.empty() && b > 0) {
            if (!quiet && bones >= 0 && bones != static_cast<long>(b))
                std::cout << in.path << ": note: " << b << " bones where an earlier animation has " << bones << "\n";
            if (bones < 0 || static_cast<long>(b) < bones) bones = b;
        }
    }
    for (const Input& in : inputs) {
        if (in.animation) continue;
        const Report r = MeshChecker::inspect(in.bytes, bones);
        print(in.path, "mesh", r, quiet);
        problems = problems || !r.clean();
    }
    return problems ? 1 : 0;
}
