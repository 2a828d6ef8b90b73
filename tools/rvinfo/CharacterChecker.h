#ifndef VELMORAK_RVINFO_CHARACTERCHECKER_H
#define VELMORAK_RVINFO_CHARACTERCHECKER_H

// Checks a character as the game loads it: the mesh NAME.rvm and the four
// clips beside it, NAME_Still.rva, NAME_Walk.rva, NAME_Dance.rva and
// NAME_Cry.rva (the game's player is "mesh/Duke.rvm"). The game stops when
// one of them cannot be read, and a bone that a clip lacks, or that lies
// beyond the 49 the game switches from clip to clip, does not move as the
// clip says. So every part must be there and readable, every file clean
// (MeshChecker, AnimChecker), and every bone the mesh's influences name
// must be in each clip's skeleton and within the 49.
//
// The parts come back in the order the game reads them: the clips, then
// the mesh, which is checked against the smallest of the clips' skeletons.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/rvinfo/Report.h"

class CharacterChecker {
public:
    // Reads a whole file; false when it cannot, with the reason in why.
    using ReadFile = std::function<bool(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why)>;

    struct Part {
        std::string path;
        bool animation = false;
        Report report;
    };

    // The clips the game loads for its player, in the order it loads them.
    static const std::vector<std::string>& clipNames();
    // The character's files: each clip's path beside the mesh, then the mesh.
    static std::vector<std::string> partPaths(const std::string& meshPath);
    // Checks every part. summary gets what concerns the character as a
    // whole (its name, its skeletons), without the parts' own problems.
    static std::vector<Part> inspect(const std::string& meshPath, const ReadFile& read, Report& summary);
};

#endif
