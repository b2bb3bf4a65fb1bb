// The atoms of a K7Z segment file and the constants of their layouts, for readers and writers alike.
// All integers are big-endian. An atom is a size word (head included), a type and a payload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/atom_cursor.h"
#include "runtime/numbers.h"

namespace k7z {

// Header versions are major << 8 | minor. These are the ones at which a layout changes.
inline constexpr uint16_t kVersion205 = 0x205;  // the oldest: no audio, and an index of fixed size
inline constexpr uint16_t kVersion4 = 0x400;    // frames lose their JPEG 2000 boxes and main header
inline constexpr uint16_t kVersion5 = 0x500;    // ZAV2 headers, aligned atoms, streams and extra tracks
inline constexpr uint16_t kVersion509 = 0x509;  // two streams are no longer labelled the wrong way round
inline constexpr uint16_t kVersion6 = 0x600;    // other codecs; the codec version moves to byte 7
inline constexpr uint16_t kVersion601 = 0x601;  // track indexes state their items' inner-header size

inline constexpr uint16_t kHeaderKindZ1 = 0x5A31;  // before version 5; also the model code of the first camera
inline constexpr uint16_t kHeaderKindZ2 = 0x5A32;

inline constexpr size_t kAtomHeadSize = 8;
inline constexpr uint32_t kDroppedFrameFlag = 0x80000000;  // in size words and index entries
inline constexpr uint32_t kLegacySizeMask = 0xFFFFFF;      // of frames and audio blocks before version 5

// From version 5 on every atom starts at a multiple of this, and positions are stored in this unit.
inline constexpr int kAlignmentExponent = 12;
inline constexpr uint64_t kAtomAlignment = uint64_t{1} << kAlignmentExponent;
// Before that, ZPAD atoms bring frames and audio blocks to a multiple of this.
inline constexpr uint64_t kLegacyAtomAlignment = 512;

// From version 5 on every payload begins with the same bytes: version, "Z2", camera model and two ids.
inline constexpr size_t kCommonPrefixSize = 56;
// Parameter blocks, compact frame headers and the inner headers of track items are padded to a multiple of this.
inline constexpr size_t kBlockAlignment = 32;
// Where a frame or track item of version 5 or later has the 16-bit length of its parameter block or inner header,
// which follows directly. Counted from the start of the payload.
inline constexpr size_t kBlockLengthOffset = 86;
inline constexpr size_t kBlockOffset = kBlockLengthOffset + 2;
// The same from the start of the atom. A track item of just this size is empty.
inline constexpr size_t kFixedHeadSize = kAtomHeadSize + kBlockOffset;

// Whether a frame of this indexed size holds a picture. Any other counts as dropped.
constexpr bool holdsPicture(uint64_t frameSize) { return frameSize > 512 && frameSize < kDroppedFrameFlag; }

inline constexpr size_t kVideoDescriptorSize = 24;
inline constexpr size_t kAudioDescriptorSize = 20;
inline constexpr size_t kTrackDescriptorSize = 16;

// An extra track's type. Its four-character code says more.
enum TrackKind : uint32_t { kMotionTrack = 1, kDataTrack = 4, kMarkerTrack = 5 };
inline constexpr uint32_t kMarkerTrackCode = fourCC("ZAVT");

inline constexpr uint32_t kAudioSampleRate = 48000;
inline constexpr size_t kAudioWordSize = 4;

// From the start of an audio atom to its samples.
constexpr size_t audioBlockHeaderSize(uint16_t version) {
  return version >= kVersion5 ? 128 : version >= kVersion4 ? 36 : 32;
}

// The flags byte of a video stream's descriptor and of its frames.
enum VideoFlags : uint8_t {
  kVideoExposureBits = 0x03,  // 3: one of two exposures; 2: exposure mode 1
  kVideoHasPixelMap = 0x04,
  kVideoPrimaryStream = 0x10,
  kVideoCodecBits = 0xA0,  // see codecKindForHeader
};

// Each type with the payload size that a reader requires of it. A type that ends in a blank is a family: in the file
// the number of the stream or track, as a byte, takes the blank's place.
namespace atoms {

inline constexpr AtomTemplate kLegacyHeader{fourCC("ZAV1"), 316};
inline constexpr AtomTemplate kHeader{fourCC("ZAV2"), 60};
inline constexpr AtomTemplate kPixelMap{fourCC("ZVIM"), 128};
inline constexpr AtomTemplate kOtherPixelMap{fourCC("ZVP1"), 128};

inline constexpr AtomTemplate kLegacyVideo{fourCC("ZAVV"), 504};
inline constexpr AtomTemplate kLegacyAudio{fourCC("ZAVA"), 32};
inline constexpr AtomTemplate kPadding{fourCC("ZPAD"), 0};
inline constexpr AtomTemplate kVideo{fourCC("ZVI "), 56};
inline constexpr AtomTemplate kAudio{fourCC("ZVA "), 60};
inline constexpr AtomTemplate kTrackItem{fourCC("ZVX "), 0};

inline constexpr AtomTemplate kVersion205Index{fourCC("ZAVI"), 8196};
inline constexpr AtomTemplate kVideoOffsets{fourCC("ZVVO"), 504};
inline constexpr AtomTemplate kVideoSizes{fourCC("ZVVS"), 504};
inline constexpr AtomTemplate kAudioOffsets{fourCC("ZVAO"), 504};
inline constexpr AtomTemplate kAudioSizes{fourCC("ZVAS"), 504};
inline constexpr AtomTemplate kVideoIndex{fourCC("ZII "), 60};
inline constexpr AtomTemplate kAudioIndex{fourCC("ZIA "), 60};
inline constexpr AtomTemplate kTrackIndex{fourCC("ZIX "), 60};

// A trailer's type says why the segment ends there. Its size depends on the version.
inline constexpr uint32_t kTrailerOfFullSegment = fourCC("ZAOF");
inline constexpr uint32_t kTrailerOfOnlySegment = fourCC("ZAOB");
inline constexpr uint32_t kTrailerOfLastSegment = fourCC("ZAOC");
inline constexpr uint32_t kLegacyTrailerOfLastSegment = fourCC("ZAOS");
inline constexpr size_t kVersion205TrailerSize = 16;
inline constexpr size_t kLegacyTrailerSize = 48;
inline constexpr size_t kMinimumTrailerSize = 72;

}  // namespace atoms

inline constexpr size_t kVersion205IndexEntries = 2048;

constexpr uint32_t numberedType(const AtomTemplate& family, uint8_t number) { return (family.type & ~0xFFu) | number; }

inline bool isPixelMapAtom(const AtomCursor& cursor) {
  return cursor.isAtomAtLeast(atoms::kPixelMap) || cursor.isAtomAtLeast(atoms::kOtherPixelMap);
}

// A pixel map, ZVIM, begins like a frame's family.
inline bool isVideoAtom(const AtomCursor& cursor) {
  return cursor.isAtomAtLeast(atoms::kLegacyVideo) || (cursor.isAtomFamily(atoms::kVideo) && !isPixelMapAtom(cursor));
}

// The old audio indexes, ZVAO and ZVAS, begin like an audio block's family.
inline bool isAudioAtom(const AtomCursor& cursor) {
  const bool index =
      cursor.currentType() == atoms::kAudioOffsets.type || cursor.currentType() == atoms::kAudioSizes.type;
  return cursor.isAtomAtLeast(atoms::kLegacyAudio) || (cursor.isAtomFamily(atoms::kAudio) && !index);
}

}  // namespace k7z
