// The items of an ET3D data track are blocks of text records such as "21POS,1.5,ROT,2,0x32\r": a decimal length,
// name and value pairs, the XOR of all that precedes the last comma, and a carriage return.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace k7z {

// The pairs of every well-formed record ("POS,1.5,ROT,2"). Neither lengths nor checksums are verified.
std::vector<std::string> compactExternalTextRecords(std::span<const uint8_t> block);

// Rewrites the records in the first `length` bytes of `buffer` with their true lengths and checksums, and answers the
// new length: 0 when the block does not begin with a record. A block that is malformed, or would outgrow the
// buffer, is left as it is and `length` is answered.
size_t refreshExternalTextChecksums(std::span<uint8_t> buffer, size_t length);

}  // namespace k7z
