#include "skeletal/MeshCacher.h"

namespace rv {

namespace {
unsigned int meshInstCount = 0;  // instance() calls not yet balanced by release()
}

MeshCacher* MeshCacher::inst = nullptr;

MeshCacher::MeshCacher() {}

MeshCacher::~MeshCacher() {
    for (auto& entry : cache) delete entry.second;
}

MeshCacher* MeshCacher::instance() {
    ++meshInstCount;
    if (meshInstCount == 1) inst = new MeshCacher();
    return inst;
}

void MeshCacher::release() {
    if (!inst) return;
    --meshInstCount;
    if (meshInstCount == 0) {
        delete inst;
        inst = nullptr;
    }
}

Mesh* MeshCacher::GetMesh(std::string filename, UserFunction* fp) {
    auto found = cache.find(filename);
    if (found != cache.end()) return found->second;
    Mesh* mesh = new Mesh(filename, fp);  // an unreadable file throws; nothing is stored
    cache[filename] = mesh;
    return mesh;
}

}  // namespace rv
