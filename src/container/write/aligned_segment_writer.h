#pragma once

#include <array>
#include <optional>
#include <vector>

#include "container/format/k7z_format.h"
#include "container/write/segment_writer.h"

namespace k7z {

class FieldWriter;

// Segments from version 5 on, whose atoms start at multiples of 4096.
class AlignedSegmentWriter final : public SegmentWriter {
 public:
  AlignedSegmentWriter(const ClipFormat& format, ClipProgress& progress, SegmentIdentity identity);

  CreateResult prepare(const FrameAtoms& model) override;
  CreateResult create(const FrameAtoms& model) override;
  WriteResult writeVideoFrame(const FrameAtoms& frame) override;
  WriteResult writeTrackItem(ByteSpan atom, size_t track) override;

 private:
  // Counted from the start of an atom.
  static constexpr size_t kPrefixEnd = kAtomHeadSize + kCommonPrefixSize;
  static constexpr size_t kNumberOffset = kPrefixEnd + 8;
  static constexpr size_t kMarkerSize = 16;

  // A frame as it will be stored: a new beginning, and the caller's picture.
  struct StampedFrame {
    uint64_t size() const { return head.size() + picture.size(); }
    ByteSpan block() const { return ByteSpan(head).subspan(kFixedHeadSize, blockLength); }

    std::vector<uint8_t> head;
    ByteSpan picture;
    size_t blockLength = 0;
    int64_t blockGrowth = 0;
    std::array<uint32_t, 6> indexSizes{};
  };
  // Stream A, then stream B if there is one.
  using StampedFrames = std::vector<StampedFrame>;

  // aligned_segment_writer.cpp
  WriteResult appendAudioBlock(MutableByteSpan head, ByteSpan samples) override;
  void stampPrefix(MutableByteSpan head, uint64_t sizeWord, uint32_t type, bool keepsFlagBit) const;
  std::optional<StampedFrames> stampFrames(const FrameAtoms& frame) const;
  std::optional<StampedFrame> stampPicture(ByteSpan atom, const FrameAtoms& frame) const;
  StampedFrame stampDroppedFrame(ByteSpan atom) const;
  uint64_t sizeLimit() const;
  uint64_t roomForMarkers(size_t newCount) const;
  bool hasRoomFor(const StampedFrames& frames, size_t markerCount) const;
  // Which stream is the file's n-th, from 0; and the reverse.
  size_t swapped(size_t n) const { return video_.size() == 2 && format_.version < kVersion509 ? 1 - n : n; }

  // aligned_segment_layout.cpp
  bool finalize() override;
  std::vector<ExtraTrack> describedTracks() const;
  std::optional<std::vector<uint8_t>> buildHeader(const StampedFrames& frames) const;
  bool keepsStreamOrder(ByteSpan header) const;
  bool appendPixelMap();
  FieldWriter startAtom(std::vector<uint8_t>& atom, size_t size, uint32_t type) const;
  bool appendMarkerItem();
  std::optional<uint64_t> appendIndex(uint32_t type, const IndexList& list, uint16_t innerHeaderSize);

  std::vector<IndexList> video_;  // stream A, then stream B if there is one
  std::array<IndexList, kMaxExtraTracks> tracks_;
  std::vector<uint8_t> header_;                      // once prepared, until it is written
  std::array<uint8_t, kCommonPrefixSize> prefix_{};  // the header's, which indexes and trailer repeat
  int64_t blockGrowth_ = 0;                          // by the colour-science set; alike in every frame
  std::vector<uint8_t> lastBlock_;
  std::vector<ClipMarker> pendingMarkers_;
  uint64_t audioSpan_ = 0;  // the longest stretch of the file that holds two audio blocks
  bool lastWasFrame_ = false;
};

}  // namespace k7z
