#include "skeletal/AnimCacher.h"

namespace rv {

namespace {
unsigned int animInstCount = 0;  // instance() calls not yet balanced by release()
}

AnimCacher* AnimCacher::inst = nullptr;

AnimCacher::AnimCacher() {}

AnimCacher::~AnimCacher() {
    for (auto& entry : cache) delete entry.second;
}

AnimCacher* AnimCacher::instance() {
    ++animInstCount;
    if (animInstCount == 1) inst = new AnimCacher();
    return inst;
}

void AnimCacher::release() {
    if (!inst) return;
    --animInstCount;
    if (animInstCount == 0) {
        delete inst;
        inst = nullptr;
    }
}

Anim* AnimCacher::GetAnim(std::string filename) {
    auto found = cache.find(filename);
    if (found != cache.end()) return found->second;
    Anim* anim = new Anim(filename);  // an unreadable file throws; nothing is stored
    cache[filename] = anim;
    return anim;
}

}  // namespace rv
