#ifndef VELMORAK_SKELETAL_USERFUNCTION_H
#define VELMORAK_SKELETAL_USERFUNCTION_H

#include <string>

namespace rv {

// The application's hook for turning a surface's texture name into something
// it can draw with. The mesh reader calls it once per surface, in file order,
// right after the surface's texture name has been read, with a reference to
// that surface's userData; what the hook stores there stays with the surface
// and is never read or freed by the library. The library never owns or
// deletes the object. (No virtual destructor on purpose: the call operator is
// the only slot.)
class UserFunction {
public:
    virtual void operator()(std::string filename, void*& userdata);
};

}  // namespace rv

#endif
