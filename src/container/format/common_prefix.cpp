/*
 * Decodes the fixed prefix of a payload and answers two independent questions about it: whether
 * its constants are right, and whether its codec version is too new.
 */
#include "container/format/common_prefix.h"

#include "container/format/k7z_format.h"
#include "runtime/feature_flags.h"

namespace k7z {

bool isUnsupportedCodecVersion(uint8_t codecVersion) {
  constexpr int32_t kDefaultLimit = 15;
  // Bits 3 to 6 give a family, the low three bits a number within it: 0x8A is family 1, number 2,
  // and passes; 0x8B and 0x90 are refused.
  if (codecVersion & 0x80) {
    const int family = codecVersion >> 3 & 15;
    return family > 1 || (family == 1 && (codecVersion & 7) > 2);
  }
  const int32_t limit = getFeatureFlag(FLAG_MAX_CODEC_PROFILE);
  return codecVersion > (limit < 0 ? kDefaultLimit : limit);
}

CommonPrefix CommonPrefix::read(ByteBuffer& in) {
  CommonPrefix prefix{.versionMajor = in.readUInt8(),
                      .versionMinor = in.readUInt8(),
                      .headerKind = in.readUInt16(),
                      .cameraModel = in.readUInt8(),
                      .recordByte = in.readUInt8(),
                      .alignmentExponent = in.readUInt8(),
                      .codecVersion = in.readUInt8()};
  in.readBytes(prefix.clipId);
  in.readBytes(prefix.fileId);
  // Version 5 has the segment number here, and then the codec version.
  const ByteSpan tail = in.readSpan(16);
  // Replaces the value from byte 7 with payload byte 42, which is 8 + 32 + 2.
  if (prefix.versionMajor == 5) prefix.codecVersion = tail[2];
  return prefix;
}

bool CommonPrefix::isWellFormed() const {
  return (versionMajor == 5 || versionMajor == 6) && headerKind == kHeaderKindZ2 &&
         alignmentExponent == kAlignmentExponent;
}

bool hasCommonPrefix(ByteSpan payload) {
  ByteBuffer in = ByteBuffer::wrap(payload);
  // The size test comes first because read throws on a short payload.
  return payload.size() >= kCommonPrefixSize && CommonPrefix::read(in).isWellFormed();
}

}  // namespace k7z
