/* Compiling this file is the test: the public header, layout assertions included, is valid C99. */
#include <k7z/k7z.h>
