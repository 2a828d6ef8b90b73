#ifndef VELMORAK_SKELETAL_ANIMCACHER_H
#define VELMORAK_SKELETAL_ANIMCACHER_H

#include <map>
#include <string>

#include "skeletal/Anim.h"

namespace rv {

// The process-wide animation cache, with the same rules as MeshCacher: one
// read per exact file name, shared by every player; instance() and release()
// count, and the cache (with every animation in it) goes when the count
// returns to 0.
class AnimCacher {
public:
    static AnimCacher* instance();
    // Static, so that it can be called (and does nothing) when there is no cache.
    static void release();

    // The cached animation for filename, or a freshly read one. A file that
    // cannot be opened throws the int 1 and caches nothing.
    Anim* GetAnim(std::string filename);

private:
    AnimCacher();
    ~AnimCacher();
    AnimCacher(const AnimCacher&) = delete;
    AnimCacher& operator=(const AnimCacher&) = delete;

    std::map<std::string, Anim*> cache;
    static AnimCacher* inst;
};

}  // namespace rv

#endif
