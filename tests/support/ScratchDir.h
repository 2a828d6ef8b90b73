#ifndef VELMORAK_TESTS_SCRATCHDIR_H
#define VELMORAK_TESTS_SCRATCHDIR_H

#include <string>

// A fresh temporary directory that becomes the working directory while the
// object lives (the game reads its assets relative to it). The previous
// working directory comes back and the directory is removed at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return _path; }

    // Creates the directories of relative path (like mkdir -p).
    void makeDirs(const std::string& relative) const;

    // Copies a font shipped with the system to data/WAR2.TTF; false if none.
    bool installFont() const;

private:
    std::string _path;
    std::string _previous;
};

#endif
