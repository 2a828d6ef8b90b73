#ifndef VELMORAK_SKELETAL_MESHCACHER_H
#define VELMORAK_SKELETAL_MESHCACHER_H

#include <map>
#include <string>

#include "skeletal/Mesh.h"
#include "skeletal/UserFunction.h"

namespace rv {

// The process-wide mesh cache: each file is read once per exact file name
// (case-sensitive, no path normalisation) and the same Mesh is handed to every
// model that asks for it. The cache owns its meshes.
//
// instance() counts its calls; the first one (or the first after the count
// fell back to 0) creates an empty cache. release() balances one instance()
// and destroys the cache, with every mesh in it, when the count reaches 0.
class MeshCacher {
public:
    static MeshCacher* instance();
    // Static, so that it can be called (and does nothing) when there is no cache.
    static void release();

    // The cached mesh for filename, or a freshly read one (fp is then given to
    // the reader; on a hit it is ignored). A file that cannot be opened throws
    // the int 1 and caches nothing; a malformed one is cached empty.
    Mesh* GetMesh(std::string filename, UserFunction* fp);

private:
    MeshCacher();
    ~MeshCacher();
    MeshCacher(const MeshCacher&) = delete;
    MeshCacher& operator=(const MeshCacher&) = delete;

    std::map<std::string, Mesh*> cache;
    static MeshCacher* inst;
};

}  // namespace rv

#endif
