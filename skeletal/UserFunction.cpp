/*
 * The default hook does nothing and leaves userdata as it was.
 */
#include "skeletal/UserFunction.h"

namespace rv {

void UserFunction::operator()(std::string, void*&) {}

}  // namespace rv
