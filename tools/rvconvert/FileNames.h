#ifndef VELMORAK_TOOLS_RVCONVERT_FILENAMES_H
#define VELMORAK_TOOLS_RVCONVERT_FILENAMES_H

// The names of files as rvconvert reads and makes them. The names it makes
// (clips, textures, colour images) hold letters, digits, '_', '-' and '.'
// only, so that no name from a model can reach outside the output folders
// or trip a shell.

#include <string>

namespace rvconvert {

class FileNames {
public:
    // The part after the last '/' or '\' (models made on Windows name their files so).
    static std::string baseName(const std::string& path);
    // The name without its last extension; a name that begins with its only dot keeps it.
    static std::string withoutExtension(const std::string& name);
    // Whether a name can be used in an output file name: letters, digits, '_', '-', '.', and not "." or "..".
    static bool isSafe(const std::string& name);
    // The name with every other character replaced by '_'.
    static std::string madeSafe(std::string name);
};

}  // namespace rvconvert

#endif
