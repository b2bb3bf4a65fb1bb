/*
 * Makes a UUID as bytes and as 36 characters of text.
 */
#include "runtime/uuid.h"

#include <uuid/uuid.h>

namespace k7z {

UuidValue newUuid() {
  UuidBytes bytes;
  uuid_generate(bytes.data());
  char text[37];
  uuid_unparse(bytes.data(), text);
  return {bytes, text};
}

}  // namespace k7z
