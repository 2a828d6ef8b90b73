/*
 * Derives a character's file list from its mesh path, then reads and checks the files in one pass.
 * The clips come first because the mesh check needs the smallest bone count found among them.
 * Findings about one file go into that part's report, while disagreements between files go into
 * the shared summary.
 */
#include "tools/rvinfo/CharacterChecker.h"

#include "tools/rvinfo/AnimChecker.h"
#include "skeletal/FileFormats.h"
#include "tools/rvinfo/MeshChecker.h"

const std::vector<std::string>& CharacterChecker::clipNames() {
    static const std::vector<std::string> names = {"Still", "Walk", "Dance", "Cry"};
    return names;
}

std::vector<std::string> CharacterChecker::partPaths(const std::string& meshPath) {
    std::string stem = meshPath;
    // "mesh/Duke.rvm" gives the stem "mesh/Duke" and so "mesh/Duke_Walk.rva"; a path without the
    // suffix is used whole as the stem.
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".rvm") == 0) stem.resize(stem.size() - 4);
    std::vector<std::string> paths;
    for (const std::string& clip : clipNames()) paths.push_back(stem + "_" + clip + ".rva");
    // inspect() takes the last path as the mesh, so nothing may be added after it.
    paths.push_back(meshPath);
    return paths;
}

std::vector<CharacterChecker::Part> CharacterChecker::inspect(const std::string& meshPath, const ReadFile& read,
                                                              Report& summary) {
    const std::vector<std::string> paths = partPaths(meshPath);
    std::vector<Part> parts;
    // Stays -1 when no clip yields a skeleton, which turns off the mesh's skeleton check.
    long bones = -1;
    std::string smallest;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Part part;
        part.path = paths[i];
        part.animation = i + 1 < paths.size();
        std::vector<std::uint8_t> bytes;
        std::string why;
        if (!read(part.path, bytes, why)) {
            part.report.problem("cannot be read", why + "; the game cannot load the character without it");
        } else if (part.animation) {
            std::uint32_t b = 0;
            part.report = AnimChecker::inspect(bytes, b);
            if (b > 0) {
                if (bones >= 0 && static_cast<long>(b) != bones)
                    summary.note(part.path + " has " + std::to_string(b) + " bones where " + smallest + " has " +
                                 std::to_string(bones));
                // Clips of 52, 49 and 50 bones leave 49 here, with a note for the second and the
                // third: a bone below the smallest count is in every skeleton that was read.
                if (bones < 0 || static_cast<long>(b) < bones) {
                    bones = b;
                    smallest = part.path;
                }
            }
        } else {
            part.report = MeshChecker::inspect(bytes, bones, rv::kBoneSlots);
            for (const auto& [figure, value] : part.report.figures())
                if (figure == "influences" && value == "0") summary.note("the mesh has no influences: no clip moves it");
        }
        parts.push_back(std::move(part));
    }
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
    std::string name = meshPath.substr(meshPath.rfind('/') + 1);
    if (name != "Duke.rvm")
        summary.note("the game's player is mesh/Duke.rvm; rename the files to play this one");
    return parts;
}
