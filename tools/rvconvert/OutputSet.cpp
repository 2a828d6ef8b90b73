#include "tools/rvconvert/OutputSet.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/rvformat/RvFormat.h"

namespace rvconvert {

namespace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string lastError() { return std::strerror(errno); }

// A folder and the folders above it; those it had to make are appended to
// made, outermost first.
bool makeFolders(const std::string& dir, std::vector<std::string>& made) {
    std::string partial;
    for (std::size_t i = 0; i <= dir.size(); ++i) {
        if ((i == dir.size() || dir[i] == '/') && !partial.empty() && partial != ".") {
            if (mkdir(partial.c_str(), 0777) == 0) made.push_back(partial);
            else if (errno != EEXIST) return false;
        }
        if (i < dir.size()) partial += dir[i];
    }
    struct stat info;
    if (stat(dir.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

}  // namespace

void OutputSet::add(const std::string& path, std::vector<std::uint8_t> bytes) {
    _files.push_back({path, std::move(bytes)});
}

std::vector<std::string> OutputSet::paths() const {
    std::vector<std::string> out;
    for (const File& file : _files) out.push_back(file.path);
    return out;
}

bool OutputSet::commit(const std::string& inputPath, bool force, std::string& error) {
    // 1. Check every destination before anything is made.
    struct stat input{};
    const bool haveInput = stat(inputPath.c_str(), &input) == 0;
    std::set<std::string> seen;
    std::vector<std::string> inTheWay;
    std::vector<bool> replaces(_files.size(), false);
    for (std::size_t i = 0; i < _files.size(); ++i) {
        const std::string& path = _files[i].path;
        if (!seen.insert(path).second) {
            error = path + ": would be written twice by this run; nothing written";
            return false;
        }
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        struct stat target{};
        if (haveInput && stat(path.c_str(), &target) == 0 && target.st_dev == input.st_dev &&
            target.st_ino == input.st_ino) {
            error = path + ": is the model being converted; nothing written (choose another output)";
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            error = path + ": is a folder; nothing written";
            return false;
        }
        replaces[i] = true;
        inTheWay.push_back(path);
    }
    if (!inTheWay.empty() && !force) {
        error = joined(inTheWay) + ": already there; nothing written (--force replaces " +
                (inTheWay.size() == 1 ? "it" : "them") + ")";
        return false;
    }

    // 2. Stage every file beside its destination.
    std::vector<std::string> madeFolders;
    std::map<std::string, std::string> stagingOf;  // destination folder -> its staging folder
    std::vector<std::string> staged(_files.size()), backups(_files.size());
    auto cleanUp = [&](bool failed) {
        for (std::size_t i = 0; i < _files.size(); ++i) {
            if (!staged[i].empty()) std::remove(staged[i].c_str());
            if (!backups[i].empty()) std::remove(backups[i].c_str());
        }
        for (const auto& entry : stagingOf) rmdir(entry.second.c_str());
        if (failed)
            for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) rmdir(it->c_str());
    };
    for (std::size_t i = 0; i < _files.size(); ++i) {
        const File& file = _files[i];
        const std::string folder = folderOf(file.path);
        auto found = stagingOf.find(folder);
        if (found == stagingOf.end()) {
            if (!makeFolders(folder, madeFolders)) {
                error = folder + ": cannot make the folder: " + lastError() + "; nothing written";
                cleanUp(true);
                return false;
            }
            std::string pattern = (folder == "/" ? "" : folder) + "/.rvconvert-XXXXXX";
            if (!mkdtemp(pattern.data())) {
                error = folder + ": cannot write there: " + lastError() + "; nothing written";
                cleanUp(true);
                return false;
            }
            found = stagingOf.emplace(folder, pattern).first;
        }
        staged[i] = found->second + "/new-" + std::to_string(i);
        if (!rvformat::writeFile(staged[i], file.bytes)) {
            error = file.path + ": cannot write: " + lastError() + "; nothing written";
            cleanUp(true);
            return false;
        }
        if (replaces[i]) {
            // Kept until every file is in place, to be put back on a failure.
            backups[i] = found->second + "/old-" + std::to_string(i);
            if (link(file.path.c_str(), backups[i].c_str()) != 0) backups[i].clear();
        }
    }

    // 3. Put them in place; on a failure, undo the ones already moved.
    for (std::size_t i = 0; i < _files.size(); ++i) {
        if (std::rename(staged[i].c_str(), _files[i].path.c_str()) == 0) {
            staged[i].clear();
            continue;
        }
        error = _files[i].path + ": cannot put it in place: " + lastError() + "; nothing written";
        for (std::size_t k = 0; k < i; ++k) {
            if (!backups[k].empty() && std::rename(backups[k].c_str(), _files[k].path.c_str()) == 0)
                backups[k].clear();
            else if (!replaces[k])
                std::remove(_files[k].path.c_str());
        }
        cleanUp(true);
        return false;
    }
    cleanUp(false);
    return true;
}

}  // namespace rvconvert
