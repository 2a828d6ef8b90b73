#ifndef VELMORAK_TESTS_APP_ESCAPEDNAME_H
#define VELMORAK_TESTS_APP_ESCAPEDNAME_H

#include <string>

// A file name as the launcher's stand-in game (StandInGame.cpp) reports it
// on its one line per file, and as the launcher's test reads it back:
// newlines as \n and backslashes as \\, every other byte as it is.
inline std::string escapedName(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '\n') out += "\\n";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

#endif
