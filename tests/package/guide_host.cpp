// The host around the snippets of docs/host-guide.md: check_install puts them all, in their order, into the function
// below and builds it against the installed library, so that a snippet that no longer compiles is found.
#include <k7z/k7z.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// What the snippets take from the host around them.
int32_t sendToCamera(void*, const void*, uint64_t) { return 0; }
size_t receiveFromCamera(void*, uint8_t*) { return 0; }

[[maybe_unused]] void followTheGuide(void* connection, uint8_t* packet, uint64_t frame, uint64_t firstSample,
                                     uint32_t width, uint32_t height) {
#include "guide_snippets.inc"
}

}  // namespace

int main() {}
