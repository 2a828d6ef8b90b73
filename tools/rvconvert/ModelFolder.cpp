/*
 * Records the model's folder twice, as written and with links resolved, then sorts paths into
 * inside, outside or missing by comparing text first and the resolved path after.
 */
#include "tools/rvconvert/ModelFolder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace rvconvert {

ModelFolder::ModelFolder(const std::string& modelPath) {
    std::error_code error;
    const fs::path absolute = fs::absolute(modelPath, error);
    if (error) return;
    _written = absolute.lexically_normal().parent_path().string();
    const fs::path real = fs::canonical(absolute, error);
    if (!error) _real = real.parent_path().string();
}

// The slash after the prefix is checked too: "/a/b" holds "/a/b/c" but not "/a/bc", nor itself.
bool ModelFolder::below(const std::string& folder, const std::string& path) {
    if (folder == "/") return path.size() > 1 && path[0] == '/';
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

ModelFolder::Place ModelFolder::locate(const std::string& path, std::string& real) const {
    real.clear();
    if (!known() || path.empty()) return Place::Missing;
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error) return Place::Missing;
    const std::string written = absolute.lexically_normal().string();
    // Either spelling passes here, as a model reached through a link may have its files named by
    // the real folder; the resolved path still decides below.
    if (!below(_written, written) && !below(_real, written)) return Place::Outside;
    const fs::path resolved = fs::canonical(absolute, error);
    if (error) return fs::is_symlink(absolute, error) ? Place::Outside : Place::Missing;  // a dangling link
    if (!below(_real, resolved.string())) return Place::Outside;
    real = resolved.string();
    return Place::Inside;
}

}  // namespace rvconvert
