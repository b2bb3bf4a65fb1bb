/*
 * Builds clips, stores them in memory and opens them through the installed io interface, so that
 * tests can check what a ClipFileSet reads back. A test puts or opens a description, and the
 * outcome lands in the shared set, info and store. The reading helpers and expectAudio work on
 * that set, so a successful open has to come first. A feature flag changed through ScopedFlag
 * returns to its earlier value.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "container/clip_file_set.h"
#include "metadata/metadata_store.h"
#include "runtime/feature_flags.h"
#include "runtime/file_io.h"
#include "support/bytes.h"
#include "support/clip_builder.h"
#include "support/memory_files.h"

namespace k7z::test {

// A clip of noise frames that all differ, in size too.
inline ClipDescription noiseClip(uint16_t version, size_t frameCount, PictureCodec codec = PictureCodec::Jpeg2000) {
  ClipDescription clip{.version = version};
  for (uint32_t frame = 0; frame < frameCount; ++frame)
    clip.pictures.push_back(noisePicture(codec, frame, 300 + 7 * frame));
  return clip;
}

inline Bytes payloadOf(const Bytes& atom) { return {atom.begin() + 8, atom.end()}; }

// The position of the last atom of a type, found by its spelling.
inline size_t findAtom(const Bytes& file, std::string_view type) {
  // The size word precedes the type, so the atom begins four bytes earlier.
  return std::string_view(reinterpret_cast<const char*>(file.data()), file.size()).rfind(type) - 4;
}

class ScopedFlag {
 public:
  ScopedFlag(FeatureFlag flag, int32_t value) : flag_(flag), before_(getFeatureFlag(flag)) {
    setFeatureFlag(flag, value);
  }
  // Runs on the early return of a failed ASSERT too.
  ~ScopedFlag() { setFeatureFlag(flag_, before_); }

 private:
  FeatureFlag flag_;
  int32_t before_;
};

// A ClipFileSet over files in memory.
class ClipTest : public testing::Test {
 protected:
  ClipTest() { installIoInterface(&files); }
  ~ClipTest() override {
    set.reset();
    removeIoInterface();
  }

  std::vector<BuiltSegment> put(const ClipDescription& clip) {
    set.reset();
    std::vector<BuiltSegment> segments = buildClip(clip);
    for (const BuiltSegment& segment : segments) {
      const std::span bytes(segment.bytes);
      // The built bytes leave the hole out: with holeOffset 100 and holeSize 50, built byte 100
      // goes to file position 150.
      files.put(segment.fileName, bytes.first(segment.holeOffset));
      files.putAt(segment.fileName, segment.holeOffset + clip.holeSize, bytes.subspan(segment.holeOffset));
    }
    return segments;
  }

  OpenResult open(const std::string& path, const MovieOpener& movieOpener = {}) {
    info = {};
    store = {};
    return set.open(path, info, store, movieOpener);
  }
  OpenResult open(const ClipDescription& clip) { return open(put(clip)[0].fileName); }
  OpenResult openBytes(std::span<const uint8_t> file) {
    set.reset();
    files.put("single.K7Z", file);
    return open("single.K7Z");
  }

  Bytes rawFrame(uint64_t n, VideoStream stream = VideoStream::A) {
    Bytes frame(set.videoBufferSize());
    frame.resize(set.readRawFrame(stream, n, frame));
    return frame;
  }

  Bytes codecInput(uint64_t n, VideoStream stream = VideoStream::A) {
    ClipInfo frameInfo;
    const std::span<const uint8_t> input = set.readCodestreamToScratch(stream, n, frameInfo, nullptr);
    // Copied out of the span, so the result outlives the next read.
    return {input.begin(), input.end()};
  }

  // Asks for `count` samples and expects `expectedCount` of those that the builder wrote.
  void expectAudio(uint64_t position, uint64_t count, uint64_t expectedCount, uint32_t channels = 2) {
    Bytes samples(count * channels * 4);
    ASSERT_EQ(set.readAudioSamples(position, count, samples, channels), expectedCount) << "from " << position;
    // Starts as zeros, so samples past expectedCount must come back as zero. With two channels,
    // word 5 from position 100 is channel 1 of sample 102, at byte 20.
    Bytes expected(samples.size());
    for (uint64_t word = 0; word < expectedCount * channels; ++word)
      setWord(expected, 4 * word, clipAudioWord(position + word / channels, word % channels));
    EXPECT_TRUE(samples == expected) << count << " samples from " << position;
  }

  // Declared before the set, and so destroyed after it.
  MemoryFiles files;
  ClipFileSet set;
  ClipInfo info;
  MetadataStore store;
};

}  // namespace k7z::test
