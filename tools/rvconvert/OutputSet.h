#ifndef VELMORAK_TOOLS_RVCONVERT_OUTPUTSET_H
#define VELMORAK_TOOLS_RVCONVERT_OUTPUTSET_H

// The files one conversion writes, written all or nothing.
//
// Before anything is written, every destination is checked: the model being
// read is never replaced, and a file that is already there is replaced only
// when asked to (force); otherwise the run stops naming every file in the
// way. Each file is then written into a staging folder beside its
// destination (on the same file system, so that putting it in place is a
// rename), and only when all of them are staged are they moved into place.
// A failure on the way removes what this run made, puts back what it was
// replacing, and leaves no staging folder behind.

#include <cstdint>
#include <string>
#include <vector>

namespace rvconvert {

class OutputSet {
public:
    // A file to write; the same path twice is an error at commit.
    void add(const std::string& path, std::vector<std::uint8_t> bytes);

    // Checks, stages and puts every file in place. False with one line in
    // error (naming the files concerned) when nothing could be written.
    bool commit(const std::string& inputPath, bool force, std::string& error);

    // The destinations, in the order they were added.
    std::vector<std::string> paths() const;

private:
    struct File {
        std::string path;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<File> _files;
};

}  // namespace rvconvert

#endif
