#ifndef VELMORAK_TESTS_SCRATCHDIR_H
#define VELMORAK_TESTS_SCRATCHDIR_H

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object ends. enter() makes it the working folder as well
// (the game reads its assets relative to that); the previous working folder
// comes back at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return _path; }
    // The full name of a file or folder in it.
    std::string operator/(const std::string& relative) const { return _path + "/" + relative; }

    // Makes it the working folder until the object ends; once is enough.
    void enter();

    // Creates the folders of a relative path (like mkdir -p).
    void makeDirs(const std::string& relative) const;

    // Writes bytes to a relative path, making its folders, and returns the
    // file's full name; throws when the file cannot be written.
    std::string write(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;

    // Copies a font shipped with the system to data/WAR2.TTF; false if none.
    bool installFont() const;

private:
    std::string _path;
    std::string _previous;  // the working folder before enter(), empty before
};

#endif
