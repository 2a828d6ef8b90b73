/*
 * Turns a name written in a model into the real path of a file under the model's folder, or into
 * "". find() wraps lookUp(), which first tries the name as a path and then falls back on a
 * base-name index, which indexFolder() fills at the first such fallback and later lookups reuse.
 * Both routes end in regularInside(), so a path is returned only after its links are resolved and
 * checked against _root. The constructor fixes _root; while it is empty, nothing is found.
 */
#include "tools/rvconvert/ImageFinder.h"

#include "tools/rvconvert/FileNames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace rvconvert {

namespace {

// Bounds on the search by base name, for a model that sits in a large tree
// (a home folder, say).
constexpr int kMaxDepth = 8;
// Counts folders as well as files. A larger tree is indexed only in part, and which part depends
// on the order in which the system lists it.
constexpr std::size_t kMaxEntries = 50000;

// glTF names its files as URIs: "my%20skin.png".
std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' without two hex digits after it stays as it is, as in "50%.png". In
        // "my%20skin.png" the '%' is at 2, "20" becomes a space, and i moves to the second digit
        // for the loop to step past.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

// The best of several paths for one name: the shallowest, then the first by path.
std::string best(const std::multimap<std::string, std::string>& index, const std::string& key) {
    std::string chosen;
    // The indexed paths all start with _root, so counting slashes ranks them by depth: "/m/a.png"
    // comes before "/m/tex/a.png".
    auto depth = [](const std::string& p) { return std::count(p.begin(), p.end(), '/'); };
    for (auto [it, end] = index.equal_range(key); it != end; ++it)
        if (chosen.empty() || depth(it->second) < depth(chosen) ||
            (depth(it->second) == depth(chosen) && it->second < chosen))
            chosen = it->second;
    return chosen;
}

}  // namespace

ImageFinder::ImageFinder(const std::string& modelPath) {
    std::error_code error;
    const fs::path model = fs::canonical(modelPath, error);
    // canonical() gives an error for a model that does not exist, and _root then stays empty.
    if (!error) _root = model.parent_path().string();
}

bool ImageFinder::inside(const std::string& realPath) const {
    if (_root.empty()) return false;
    // This root already ends in its slash, so the test below, which wants a slash after the
    // prefix, would refuse everything under it.
    if (_root == "/") return realPath.size() > 1 && realPath[0] == '/';
    // The slash after the prefix keeps "/m/car2/a.png" out of "/m/car". The folder itself does not
    // count as inside.
    return realPath.size() > _root.size() + 1 && realPath.compare(0, _root.size(), _root) == 0 &&
           realPath[_root.size()] == '/';
}

std::string ImageFinder::regularInside(const std::string& path) const {
    std::error_code error;
    const fs::path real = fs::canonical(path, error);
    if (error || !inside(real.string()) || !fs::is_regular_file(real, error)) return "";
    return real.string();
}

void ImageFinder::indexFolder() {
    // Set before the walk, so a folder that cannot be read is not tried again at each lookup.
    _indexed = true;
    if (_root.empty()) return;
    std::error_code error;
    fs::recursive_directory_iterator it(_root, fs::directory_options::skip_permission_denied, error), end;
    std::size_t entries = 0;
    for (; !error && it != end && entries < kMaxEntries; it.increment(error), ++entries) {
        // depth() is 0 for entries directly in _root, so files up to eight folders down are
        // indexed.
        if (it.depth() >= kMaxDepth) it.disable_recursion_pending();
        std::error_code statError;
        if (!it->is_regular_file(statError)) continue;  // follows a link; regularInside checks where to
        const std::string path = it->path().string();
        const std::string name = it->path().filename().string();
        _byName.emplace(name, path);
        _byLowerName.emplace(lower(name), path);
    }
}

std::string ImageFinder::find(const std::string& named, bool* outside) {
    bool out = false;
    const std::string found = lookUp(named, out);
    // lookUp() may note a way out and still find the file by its base name, so the flag is passed
    // on only when nothing was found.
    if (outside) *outside = found.empty() && out;
    return found;
}

std::string ImageFinder::lookUp(const std::string& named, bool& outside) {
    if (_root.empty() || named.empty()) return "";
    std::string path = named;
    if (path.compare(0, 7, "file://") == 0) path = path.substr(7);
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string decoded = percentDecoded(path);

    // The undecoded form goes first, so that a file whose name really holds "%20" can be found.
    for (const std::string& written : {path, decoded}) {
        if (written.empty()) continue;
        const fs::path candidate = written[0] == '/' ? fs::path(written) : fs::path(_root) / written;
        // Folds ".." in the text alone, before the disk is touched: under "/m/car", "tex/../a.png"
        // gives "/m/car/a.png", but "../a.png" gives "/m/a.png", which is refused.
        const std::string normal = candidate.lexically_normal().string();
        if (!inside(normal)) {  // a path out of the folder is not followed
            outside = true;
            continue;
        }
        const std::string found = regularInside(normal);
        if (!found.empty()) return found;
        std::error_code error;
        // regularInside() returns "" for a missing file and a link out alike. Resolving again
        // tells them apart, since a missing file gives an error here.
        const fs::path real = fs::canonical(normal, error);
        if (!error && !inside(real.string())) outside = true;  // a link out
    }

    if (!_indexed) indexFolder();
    for (const std::string& written : {path, decoded}) {
        const std::string name = FileNames::baseName(written);
        if (name.empty() || name == "." || name == "..") continue;
        for (const auto* index : {&_byName, &_byLowerName}) {
            const std::string key = index == &_byName ? name : lower(name);
            // Several files may carry the name; take the best that is really inside.
            std::multimap<std::string, std::string> candidates;
            // A copy, so that refused paths can be struck out while the index stays whole for
            // later lookups. Each round removes one, so the loop ends.
            for (auto [it, end] = index->equal_range(key); it != end; ++it) candidates.insert(*it);
            while (!candidates.empty()) {
                const std::string chosen = best(candidates, key);
                const std::string found = regularInside(chosen);
                if (!found.empty()) return found;
                outside = true;  // a file of that name, but a link out
                for (auto it = candidates.begin(); it != candidates.end(); ++it)
                    if (it->second == chosen) {
                        candidates.erase(it);
                        break;
                    }
            }
        }
    }
    return "";
}

}  // namespace rvconvert
