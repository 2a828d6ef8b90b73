#ifndef VELMORAK_TOOLS_RVCONVERT_MODELFOLDER_H
#define VELMORAK_TOOLS_RVCONVERT_MODELFOLDER_H

// The folder a model file sits in, as the bound of what may be read for it.
// A model is outside input: the files it names (buffers, material
// libraries, images) may point anywhere ("../../etc/shadow", "/etc/shadow",
// a link beside it that leads out). A path is inside when, written out from
// the working folder and with its "." and ".." taken away, it stays in the
// model's folder, and its real path (links resolved) does too.

#include <string>

namespace rvconvert {

class ModelFolder {
public:
    explicit ModelFolder(const std::string& modelPath);

    // Whether the folder could be found at all (the model exists).
    bool known() const { return !_real.empty(); }

    enum class Place { Inside, Outside, Missing };

    // Where a path, as the importer or the model writes it (relative to the
    // working folder), leads; when Inside, real is its real path, to be
    // opened in its place.
    Place locate(const std::string& path, std::string& real) const;

    // Whether a lexically normal absolute path is strictly below the folder
    // given (an absolute, lexically normal path).
    static bool below(const std::string& folder, const std::string& path);

private:
    std::string _written;  // the folder, absolute, as the model's path names it
    std::string _real;     // the folder's real path; "" when the model cannot be found
};

}  // namespace rvconvert

#endif
