#ifndef VELMORAK_TOOLS_RVCONVERT_CONVERTOPTIONS_H
#define VELMORAK_TOOLS_RVCONVERT_CONVERTOPTIONS_H

// What one run of rvconvert is asked to do, as read from its command line.

#include <string>
#include <utility>
#include <vector>

namespace rvconvert {

// One of the six axis directions; used for the model's up and facing axes.
enum class Axis { PosX, NegX, PosY, NegY, PosZ, NegZ };

// A clip chosen on the command line: its number (as --list shows it) or its
// name in the source file, and the name it gets in the output file name
// (<mesh stem>_<target>.rva).
struct ClipChoice {
    std::string source;  // all digits: the clip's number; otherwise its name
    std::string target;  // empty: the clip's default name, as --list shows it
};

struct ConvertOptions {
    std::string input;                // the model file to read
    std::string output;               // the .rvm to write; empty: <input stem>.rvm
    std::string imageDir;             // where textures go; empty: images/ beside the output
    bool list = false;                // only list the clips
    bool staticModel = false;         // drop the skin and the clips
    bool force = false;               // overwrite files that are already there
    bool floor = true;                // lift the model so that its lowest point is at y = 0
    double height = 0.0;              // scale to this height in world units; 0: no height scaling
    double scale = 1.0;               // uniform scale factor (when no height is asked for)
    Axis up = Axis::PosY;             // the source's up axis, turned to +Y
    Axis facing = Axis::PosZ;         // the way the source model faces, turned to +Z
    std::vector<ClipChoice> clips;    // chosen clips; empty: every clip under its own name
    std::vector<std::string> clipsFrom;  // files whose clips join the model's, in order
    std::vector<std::string> keepBones;  // bones never merged into their parents
    bool skinIgnoresMeshNode = false;    // set from the file, not the command line: glTF
};

}  // namespace rvconvert

#endif
