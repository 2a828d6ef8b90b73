// rvinfo: prints what a .rvm mesh or .rva animation holds and every problem
// in it that the game's readers would silently work around.
//
//   rvinfo [--quiet] [--skeleton FILE.rva] FILE...
//   rvinfo [--quiet] --character MESH.rvm...
//
// Animations are read first; meshes are then checked against their bone
// count (or that of --skeleton). With --character, each mesh is checked
// with the four clips the game loads beside it. Exit code 0: no problem;
// 1: problems found (for a character, also a part that cannot be read);
// 2: bad options or a file that cannot be read.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/rvinfo/AnimChecker.h"
#include "tools/rvinfo/CharacterChecker.h"
#include "tools/rvinfo/MeshChecker.h"
#include "tools/options/OptionParser.h"

namespace {

// Built on the first call and then shared, so that main() and usageError() work from the same
// option table.
const rvoptions::OptionParser& parser() {
    static const rvoptions::OptionParser instance(
        "rvinfo", "[OPTION]... FILE...",
        "Shows the counts, bounds, influences, keyframes and bones of .rvm meshes and\n"
        ".rva animations, and every problem found in them.",
        {
            {"character", 'c', nullptr,
             "check each FILE, a mesh NAME.rvm, with the four\n"
             "clips the game loads beside it: NAME_Still.rva,\n"
             "NAME_Walk.rva, NAME_Dance.rva and NAME_Cry.rva;\n"
             "each must be there and sound, and hold every bone\n"
             "the mesh's influences name"},
            {"skeleton", 0, "FILE.rva",
             "check the meshes' bones against this animation's\n"
             "skeleton (default: the animations among the files)"},
            {"quiet", 'q', nullptr, "print only the problems and warnings"},
        },
        "Exit status: 0 no problem, 1 problems found (for --character, also a part\n"
        "that is missing), 2 bad options or a file that cannot be read.\n"
        "\n"
        "Example, the game's character with its four clips:\n"
        "  rvinfo --character mesh/Duke.rvm\n");
    return instance;
}

// Matches CharacterChecker::ReadFile, so checkCharacters() can pass it on as it is. On failure why
// holds the reason, ready to be printed after the path.
bool readAll(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
    // Binary mode keeps the platform from translating line endings, which would change the bytes
    // and the counts made from them.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "read error";
        return false;
    }
    return true;
}

// The first two bytes decide before the name does, so a mesh named .rva by mistake is still
// checked as a mesh. The suffix settles the rest: an empty file named x.rva goes to the animation
// checker, which can then report on it, and anything else counts as a mesh.
bool isAnimation(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0x00) return true;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0x00) return false;
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".rva") == 0;
}

// Warnings and problems carry the path on every line, so they still make sense in quiet mode,
// where the heading, the figures and the notes are left out.
void print(const std::string& path, const char* kind, const Report& r, bool quiet) {
    if (!quiet) {
        std::cout << path << ": " << kind << "\n";
        for (const auto& [name, value] : r.figures()) std::cout << "  " << name << ": " << value << "\n";
        for (const std::string& n : r.notes()) std::cout << "  note: " << n << "\n";
    }
    for (const std::string& w : r.warnings()) std::cout << path << ": warning: " << w << "\n";
    for (const std::string& p : r.problemLines()) std::cout << path << ": problem: " << p << "\n";
    // Warnings do not count against clean(), so in quiet mode a file with warnings alone gets no
    // closing line.
    if (!quiet || !r.clean())
        std::cout << path << ": " << (r.clean() ? "no problems" : std::to_string(r.problemCount()) + " problem(s)") << "\n";
}

// Returns the exit code as well, so that main() can print the message and leave in one statement.
int usageError(const std::string& message) {
    std::cerr << parser().usageErrorText(message);
    return 2;
}

// Each mesh with its clips; true when every part of every character is sound.
bool checkCharacters(const std::vector<std::string>& meshes, bool quiet) {
    bool sound = true;
    for (const std::string& mesh : meshes) {
        Report summary;
        const std::vector<CharacterChecker::Part> parts = CharacterChecker::inspect(mesh, readAll, summary);
        std::size_t problems = 0;
        for (const CharacterChecker::Part& part : parts) {
            print(part.path, part.animation ? "animation" : "mesh", part.report, quiet);
            // A part that cannot be read carries a problem in its own report, so it counts here
            // like any fault found in a file.
            problems += part.report.problemCount();
        }
        // CharacterChecker::inspect() puts nothing but notes into summary, so there are no
        // warnings or problems to print from it.
        if (!quiet)
            for (const std::string& n : summary.notes()) std::cout << mesh << ": character: note: " << n << "\n";
        if (!quiet || problems > 0)
            std::cout << mesh << ": character: "
                      << (problems == 0 ? "the mesh and its " + std::to_string(CharacterChecker::clipNames().size()) +
                                              " clips are ready for the game"
                                        : std::to_string(problems) + " problem(s) in its files")
                      << "\n";
        // The result is only remembered, so the characters after a faulty one are still checked
        // and printed.
        sound = sound && problems == 0;
    }
    return sound;
}

}  // namespace

// Reads the options, then goes one of two ways: characters are handed to checkCharacters(), while
// plain files are all loaded first, then the animations are checked, then the meshes against the
// bone count the animations gave.
int main(int argc, char** argv) {
    std::vector<rvoptions::Given> given;
    std::vector<std::string> files;
    int status = 0;
    // readArgs() answering false ends the run here, with the exit code it left in status.
    if (!parser().readArgs(argc, argv, given, files, status)) return status;
    bool quiet = false, character = false;
    std::string skeleton;
    for (const rvoptions::Given& option : given) {
        if (option.name == "quiet") quiet = true;
        else if (option.name == "character") character = true;
        else if (option.name == "skeleton") skeleton = option.value;
    }
    if (files.empty()) return usageError("no files given");
    if (character && !skeleton.empty())
        return usageError("options '--character' and '--skeleton' exclude each other: a character's clips are its skeleton");
    if (character) {
        // All the names are tested before the first character is checked, so a wrong one ends the
        // run without partial output.
        for (const std::string& f : files)
            if (f.size() < 4 || f.compare(f.size() - 4, 4, ".rvm") != 0)
                return usageError("'" + f + "' is not a mesh (.rvm); --character finds the clips beside it");
        return checkCharacters(files, quiet) ? 0 : 1;
    }

    // A loaded file with its type already decided, so both passes below work from memory and do
    // not open the file again.
    struct Input {
        std::string path;
        std::vector<std::uint8_t> bytes;
        bool animation;
    };
    std::vector<Input> inputs;
    for (const std::string& f : files) {
        Input in{f, {}, false};
        std::string why;
        if (!readAll(f, in.bytes, why)) {
            std::cerr << "rvinfo: " << f << ": cannot be read: " << why << "\n";
            // Leaves before any report is printed: one unreadable file among several gives exit
            // code 2 and no results for the others.
            return 2;
        }
        in.animation = isAnimation(f, in.bytes);
        inputs.push_back(std::move(in));
    }

    bool problems = false;
    // -1 means that no skeleton is known, and MeshChecker then skips its skeleton test.
    long bones = -1;
    if (!skeleton.empty()) {
        std::vector<std::uint8_t> bytes;
        std::string why;
        if (!readAll(skeleton, bytes, why)) {
            std::cerr << "rvinfo: " << skeleton << ": cannot be read: " << why << "\n";
            return 2;
        }
        std::uint32_t b = 0;
        // Only the bone count is used from this inspection. The report is not printed and does not
        // affect the exit code, unless the file is also given among the inputs.
        const Report r = AnimChecker::inspect(bytes, b);
        // A skeleton asked for by name but without bones is an error, since going on would leave
        // the meshes unchecked against it.
        if (b == 0) {
            std::cerr << "rvinfo: " << skeleton << ": no skeleton in it\n";
            return 2;
        }
        bones = b;
    }
    // Animations go first whatever their place on the command line, so "rvinfo a.rvm b.rva" still
    // checks the mesh against the bones of b.rva.
    for (const Input& in : inputs) {
        if (!in.animation) continue;
        std::uint32_t b = 0;
        const Report r = AnimChecker::inspect(in.bytes, b);
        print(in.path, "animation", r, quiet);
        problems = problems || !r.clean();
        // A skeleton given by option takes precedence, so the animations among the files then
        // leave bones alone.
        if (skeleton.empty() && b > 0) {
            if (!quiet && bones >= 0 && bones != static_cast<long>(b))
                std::cout << in.path << ": note: " << b << " bones where an earlier animation has " << bones << "\n";
            // Keeps the smallest count: animations of 60 and 49 bones leave 49, so a mesh naming
            // bone 55 is reported although the first one has it.
            if (bones < 0 || static_cast<long>(b) < bones) bones = b;
        }
    }
    for (const Input& in : inputs) {
        if (in.animation) continue;
        // boneSlots keeps its default of -1 here, so the limit on the game's slots is tested only
        // with --character.
        const Report r = MeshChecker::inspect(in.bytes, bones);
        print(in.path, "mesh", r, quiet);
        problems = problems || !r.clean();
    }
    // Warnings and notes leave the exit code at 0; only problems make it 1.
    return problems ? 1 : 0;
}
