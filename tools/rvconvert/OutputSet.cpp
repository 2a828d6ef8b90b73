#include "tools/rvconvert/OutputSet.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/rvformat/RvFormat.h"

namespace rvconvert {

namespace {

const char* const kLockName = ".rvconvert.lock";

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string inFolder(const std::string& folder, const std::string& name) {
    return (folder == "/" ? "" : folder) + "/" + name;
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

// An exclusive lock on the lock file in a folder: -1 when it cannot be had.
// A run that finishes removes its lock file while it still holds it, so a
// lock taken on a file that is no longer the one at the path is let go and
// taken again on the new one.
int lockFolder(const std::string& folder) {
    const std::string path = inFolder(folder, kLockName);
    for (;;) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return -1;
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat held, now;
        if (locked == 0 && fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
            held.st_ino == now.st_ino)
            return fd;
        const int saved = errno;
        close(fd);
        if (locked != 0) {
            errno = saved;
            return -1;
        }
    }
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
    return out;
}

}  // namespace

void OutputSet::add(const std::string& path, std::vector<std::uint8_t> bytes) {
    File file;
    file.path = path;
    file.bytes = std::move(bytes);
    _files.push_back(std::move(file));
}

std::vector<std::string> OutputSet::paths() const {
    std::vector<std::string> out;
    for (const File& file : _files) out.push_back(file.path);
    return out;
}

bool OutputSet::commit(const std::string& inputPath, bool force, std::string& error) {
    const bool done = lockFolders(error) && check(inputPath, force, error) && stage(error) && place(error);
    cleanUp(!done);
    return done;
}

bool OutputSet::lockFolders(std::string& error) {
    std::set<std::string> folders;  // in order of their names, so that runs never wait on each other in a ring
    for (const File& file : _files) folders.insert(folderOf(file.path));
    for (const std::string& folder : folders) {
        int fd = -1;
        // A run that failed takes away the folders it made, perhaps the one
        // this run was waiting in: it is made again.
        for (int attempt = 0; fd < 0 && attempt < 3; ++attempt) {
            if (!makeFolders(folder, _madeFolders)) {
                error = folder + ": cannot make the folder: " + lastError() + "; nothing written";
                return false;
            }
            fd = lockFolder(folder);
            if (fd < 0 && errno != ENOENT) break;
        }
        if (fd < 0) {
            error = folder + ": cannot write there: " + lastError() + "; nothing written";
            return false;
        }
        _locks.emplace(folder, fd);
    }
    return true;
}

bool OutputSet::check(const std::string& inputPath, bool force, std::string& error) {
    struct stat input{};
    const bool haveInput = stat(inputPath.c_str(), &input) == 0;
    std::set<std::string> seen;
    std::vector<std::string> inTheWay;
    for (File& file : _files) {
        if (!seen.insert(file.path).second) {
            error = file.path + ": would be written twice by this run; nothing written";
            return false;
        }
        struct stat info;
        if (lstat(file.path.c_str(), &info) != 0) continue;
        struct stat target{};
        if (haveInput && stat(file.path.c_str(), &target) == 0 && target.st_dev == input.st_dev &&
            target.st_ino == input.st_ino) {
            error = file.path + ": is the model being converted; nothing written (choose another output)";
            return false;
        }
        if (S_ISDIR(info.st_mode)) {
            error = file.path + ": is a folder; nothing written";
            return false;
        }
        file.replaces = true;
        inTheWay.push_back(file.path);
    }
    if (!inTheWay.empty() && !force) {
        error = joined(inTheWay) + ": already there; nothing written (--force replaces " +
                (inTheWay.size() == 1 ? "it" : "them") + ")";
        return false;
    }
    return true;
}

bool OutputSet::stage(std::string& error) {
    for (std::size_t i = 0; i < _files.size(); ++i) {
        File& file = _files[i];
        const std::string folder = folderOf(file.path);
        auto found = _stagingOf.find(folder);
        if (found == _stagingOf.end()) {
            std::string pattern = inFolder(folder, ".rvconvert-XXXXXX");
            if (!mkdtemp(pattern.data())) {
                error = folder + ": cannot write there: " + lastError() + "; nothing written";
                return false;
            }
            found = _stagingOf.emplace(folder, pattern).first;
        }
        file.staged = found->second + "/new-" + std::to_string(i);
        if (!rvformat::writeFile(file.staged, file.bytes)) {
            error = file.path + ": cannot write: " + lastError() + "; nothing written";
            return false;
        }
        if (file.replaces) {
            // Kept until every file is in place, to be put back on a failure.
            file.backup = found->second + "/old-" + std::to_string(i);
            if (link(file.path.c_str(), file.backup.c_str()) != 0) file.backup.clear();
        }
    }
    return true;
}

bool OutputSet::place(std::string& error) {
    for (std::size_t i = 0; i < _files.size(); ++i) {
        if (std::rename(_files[i].staged.c_str(), _files[i].path.c_str()) == 0) {
            _files[i].staged.clear();
            continue;
        }
        error = _files[i].path + ": cannot put it in place: " + lastError() + "; nothing written";
        for (std::size_t k = 0; k < i; ++k) {  // undo the ones already moved
            File& moved = _files[k];
            if (!moved.backup.empty() && std::rename(moved.backup.c_str(), moved.path.c_str()) == 0)
                moved.backup.clear();
            else if (!moved.replaces)
                std::remove(moved.path.c_str());
        }
        return false;
    }
    return true;
}

void OutputSet::cleanUp(bool failed) {
    for (File& file : _files) {
        if (!file.staged.empty()) std::remove(file.staged.c_str());
        if (!file.backup.empty()) std::remove(file.backup.c_str());
        file.staged.clear();
        file.backup.clear();
    }
    for (const auto& entry : _stagingOf) rmdir(entry.second.c_str());
    _stagingOf.clear();
    // The lock files go while they are still held (see lockFolder).
    for (const auto& [folder, fd] : _locks) {
        unlink(inFolder(folder, kLockName).c_str());
        close(fd);
    }
    _locks.clear();
    if (failed)
        for (auto it = _madeFolders.rbegin(); it != _madeFolders.rend(); ++it) rmdir(it->c_str());
    _madeFolders.clear();
}

}  // namespace rvconvert
