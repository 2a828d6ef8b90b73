#ifndef VELMORAK_TOOLS_RVCONVERT_OUTPUTSET_H
#define VELMORAK_TOOLS_RVCONVERT_OUTPUTSET_H

// The files one conversion writes, written all or nothing.
//
// Every destination folder is made and locked first (an exclusive flock on
// ".rvconvert.lock" in it, taken in order of the folders' names), so that
// two runs into one folder take turns: the second sees what the first
// wrote. Then, under the lock:
//  1. check: the model being read is never replaced, and a file that is
//     already there is replaced only when asked to (force); otherwise the
//     run stops naming every file in the way;
//  2. stage: each file is written into a staging folder beside its
//     destination (on the same file system, so that putting it in place is
//     a rename);
//  3. place: only when all of them are staged are they moved into place.
// A failure on the way removes what this run made, puts back what it was
// replacing, and leaves no staging folder, lock file or new folder behind.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rvconvert {

class OutputSet {
public:
    // A file to write; the same path twice is an error at commit.
    void add(const std::string& path, std::vector<std::uint8_t> bytes);

    // Locks, checks, stages and puts every file in place. False with one
    // line in error (naming the files concerned) when nothing was written.
    bool commit(const std::string& inputPath, bool force, std::string& error);

    // The destinations, in the order they were added.
    std::vector<std::string> paths() const;

private:
    struct File {
        std::string path;
        std::vector<std::uint8_t> bytes;
        bool replaces = false;  // a file is there already
        std::string staged;     // its staged copy, until it is in place
        std::string backup;     // a link to the file it replaces, until all are in place
    };

    bool check(const std::string& inputPath, bool force, std::string& error);
    bool stage(std::string& error);
    bool place(std::string& error);
    bool lockFolders(std::string& error);
    void cleanUp(bool failed);

    std::vector<File> _files;
    std::vector<std::string> _madeFolders;            // folders this run made, outermost first
    std::map<std::string, std::string> _stagingOf;    // destination folder -> its staging folder
    std::map<std::string, int> _locks;                // destination folder -> its locked lock file
};

}  // namespace rvconvert

#endif
