#include "container/format/audio_header_atom.h"

#include <bit>

#include "container/format/clip_header_atom.h"
#include "container/format/common_prefix.h"
#include "container/format/k7z_format.h"

namespace k7z {
namespace {

constexpr int kMaxChannels = 8;

std::optional<AudioHeaderAtom> parseLegacyHeader(ByteBuffer& in) {
  AudioHeaderAtom header;
  in.skip(4);
  header.sampleRate = in.readUInt32();
  in.skip(8);
  header.channelBits = in.readUInt8();
  header.sampleSize = in.readUInt8();
  const uint8_t version = in.readUInt8();
  if (version != 3 && version != 4) return std::nullopt;

  for (int channel = 0; channel < kMaxChannels; ++channel)
    header.channelMask |= (header.channelBits >> channel & 1u) << 4 * channel;
  return header;
}

std::optional<AudioHeaderAtom> parseHeader(ByteBuffer& in, int32_t firmwareBuild, uint32_t channelCount) {
  const CommonPrefix prefix = CommonPrefix::read(in);
  if ((prefix.versionMajor != 5 && prefix.versionMajor != 6) || prefix.headerKind != kHeaderKindZ2) return std::nullopt;

  AudioHeaderAtom header;
  in.skip(20);
  header.channelMask = in.readUInt32();
  header.sampleRate = in.readUInt32();
  header.sampleSize = in.readUInt8();
  if (prefix.versionMajor == 5) header.channelMask = repairChannelMask(header.channelMask, firmwareBuild);

  for (int channel = 0; channel < kMaxChannels; ++channel)
    if (header.channelMask >> 4 * channel & 0xF) header.channelBits |= 1 << channel;
  // A clip whose channel count had to be doubled has more channels than its masks name.
  for (int channel = 0; channel < kMaxChannels; ++channel)
    if (static_cast<uint32_t>(std::popcount(header.channelBits)) < channelCount) header.channelBits |= 1 << channel;
  return header;
}

}  // namespace

std::optional<AudioHeaderAtom> AudioHeaderAtom::fromBuffer(ByteSpan payload, uint16_t headerVersion,
                                                           int32_t firmwareBuild, uint32_t channelCount) try {
  ByteBuffer in = ByteBuffer::wrap(payload);
  const int major = headerVersion >> 8;
  if (major == 3 || major == 4) return parseLegacyHeader(in);
  if (major == 5 || major == 6) return parseHeader(in, firmwareBuild, channelCount);
  return std::nullopt;
} catch (const BufferUnderrun&) {
  return std::nullopt;
}

}  // namespace k7z
