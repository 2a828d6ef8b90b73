#ifndef VELMORAK_TOOLS_RVCONVERT_IMAGEFINDER_H
#define VELMORAK_TOOLS_RVCONVERT_IMAGEFINDER_H

// Finds the image files that a model names, inside the model's own folder
// only. A model is outside input: its paths may point anywhere ("../../etc",
// "/etc/hostname"), or name a folder on the machine it was made on.
//
// A name is looked up by the path as written (relative to the model, with
// "file://", backslashes and %-escapes undone) when that stays inside the
// model's folder; otherwise, or when nothing is there, by its base name in
// the model's folder and its subfolders (the shallowest first, then by
// path; an exact match before one that differs only in case). Whatever is
// found must be a regular file whose real path, symbolic links resolved,
// is inside the model's folder.

#include <map>
#include <string>
#include <vector>

namespace rvconvert {

class ImageFinder {
public:
    explicit ImageFinder(const std::string& modelPath);

    // The real path of the image a model names, or "" when it is not in
    // the model's folder. When not, outside tells whether the name leads out
    // of the folder (by "..", an absolute path or a link) rather than to
    // nothing.
    std::string find(const std::string& named, bool* outside = nullptr);

private:
    std::string lookUp(const std::string& named, bool& outside);
    bool inside(const std::string& realPath) const;
    std::string regularInside(const std::string& path) const;
    void indexFolder();

    std::string _root;  // the model's folder, its real path; "" when it has none
    bool _indexed = false;
    std::multimap<std::string, std::string> _byName;       // base name -> paths under the folder
    std::multimap<std::string, std::string> _byLowerName;  // the same, by lower-case name
};

}  // namespace rvconvert

#endif
