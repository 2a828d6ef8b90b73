#ifndef VELMORAK_TOOLS_RVCONVERT_GLTFCHECK_H
#define VELMORAK_TOOLS_RVCONVERT_GLTFCHECK_H

// A look at a glTF 2.0 file before the importer reads it. The importer says
// only "No suitable reader found" for a JSON syntax error or a GLB chunk
// whose length is wrong, and crashes on a skin without inverse bind
// matrices (which glTF allows: they are then the identity). This check names
// the JSON error with its line and the bad GLB field, and gives such skins
// identity matrices explicitly, in a fixed copy of the file to import.

#include <cstdint>
#include <string>
#include <vector>

namespace rvconvert {

class GltfCheck {
public:
    // Whether a file is glTF: its name ends in ".gltf" or ".glb", or it
    // begins with the GLB signature.
    static bool isGltf(const std::string& path);

    // False with one line in error when the file is broken. When it must be
    // changed to import, fixed holds the whole changed file (else it is empty).
    static bool check(const std::vector<std::uint8_t>& bytes, std::string& error, std::vector<std::uint8_t>& fixed);
    // The same for a file; of a GLB file only the headers and the JSON
    // chunk are read, unless it must be fixed.
    static bool checkFile(const std::string& path, std::string& error, std::vector<std::uint8_t>& fixed);
};

}  // namespace rvconvert

#endif
