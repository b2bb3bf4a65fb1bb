#pragma once

#include <dlfcn.h>

// An export of the copy of the library whose dlopen handle is in `library_`.
#define EXPORT(name) reinterpret_cast<decltype(&name)>(dlsym(library_, #name))
