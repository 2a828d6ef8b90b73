/*
 * Cuts paths and file names into parts, and tests or changes names against one set of ASCII
 * characters, shared by isSafe() and madeSafe().
 */
#include "tools/rvconvert/FileNames.h"

namespace rvconvert {

namespace {

bool allowed(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == '-' || ch == '.';
}

}  // namespace

std::string FileNames::baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileNames::withoutExtension(const std::string& name) {
    // "hero.v2.glb" becomes "hero.v2"; ".glb" stays whole, as its stem would be empty.
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool FileNames::isSafe(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char ch : name)
        if (!allowed(ch)) return false;
    return true;
}

std::string FileNames::madeSafe(std::string name) {
    // Works byte by byte, so a two-byte UTF-8 letter becomes "__".
    for (char& ch : name)
        if (!allowed(ch)) ch = '_';
    return name;
}

}  // namespace rvconvert
