#include <k7z/io.h>

#include "runtime/file_io.h"

void K7Z_HAH(IoInterface* io) {
  if (io) k7z::installIoInterface(io);
}

void K7Z_HAI() { k7z::removeIoInterface(); }
