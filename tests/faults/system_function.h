// The C library's own function of a name that this program also defines, to wrap it.
#pragma once

#include <dlfcn.h>

namespace k7z::test {

template <class Function>
Function* systemFunction(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

}  // namespace k7z::test
