// Whatever the builder writes comes back, in every version, by the indexes and by a scan.
#include "clip_fixture.h"
#include "container/format/k7z_format.h"

namespace k7z::test {
namespace {

// One parameter of the suite. The defaults describe a plain single-stream JPEG 2000 clip, so a row
// names just what differs from that.
struct Layout {
  uint16_t version;
  PictureCodec codec = PictureCodec::Jpeg2000;
  bool twoStreams = false;
  bool swapped = false;
};

constexpr Layout kLayouts[] = {
    {0x205},
    {0x300},
    {0x401},
    {0x500},
    {0x503, PictureCodec::Jpeg2000, true, false},
    {0x508, PictureCodec::Jpeg2000, true, true},
    {0x509, PictureCodec::Jpeg2000, true, false},
    {0x50B, PictureCodec::Jpeg2000, true, true},
    {0x600, PictureCodec::Wavelet},
    {0x601, PictureCodec::Jpeg2000},
    {0x601, PictureCodec::Wavelet, true},
    {0x602, PictureCodec::Dct},
    {0x602, PictureCodec::Kind4},
};

// At three frames per segment, seven frames give files of 3, 3 and 1, so the last file is a short
// one.
constexpr size_t kFrameCount = 7;

// The content grows with the version: audio above 0x205, and a pixel map and two extra tracks from
// 0x500. The tests read clip.audio, clip.pixelMap and clip.tracks back to know what to expect.
ClipDescription fullClip(const Layout& layout) {
  ClipDescription clip = noiseClip(layout.version, kFrameCount, layout.codec);
  clip.framesPerSegment = 3;
  if (layout.twoStreams) clip.secondPictures = {noisePicture(layout.codec, 90, 900), noisePicture(layout.codec, 91)};
  clip.streamsSwapped = layout.swapped;
  if (layout.version > 0x205) clip.audio = ClipAudio{};
  if (layout.version < 0x500) return clip;

  clip.pixelMap = ClipPixelMap{.points = {{3, 4}, {60, 31}}, .originX = 16};
  // Item sizes run from 1 to 5000 bytes, so neither a fixed size nor a fixed step between items
  // would read them back.
  clip.tracks = {{.items = {Bytes(5, 1), Bytes(5000, 2), Bytes(1, 3), Bytes(77, 4)}},
                 {.type = 1, .code = "ZAVI", .items = {Bytes(32, 5), Bytes(48, 6)}, .innerHeader = Bytes(40, 9)}};
  return clip;
}

class RoundTrip : public ClipTest, public testing::WithParamInterface<std::tuple<Layout, bool>> {};

TEST_P(RoundTrip, GivesBackFramesAudioAndItems) {
  const auto [layout, scan] = GetParam();
  // Mode 1 scans and mode 2 uses the indexes. It has to be set before open(), which finds the
  // frames.
  const ScopedFlag indexMode(FLAG_INDEX_MODE, scan ? 1 : 2);
  const ClipDescription clip = fullClip(layout);
  const std::vector<BuiltSegment> segments = put(clip);
  // The second segment is opened on purpose: the original file name and the frame count must still
  // be those of the whole clip, starting with segments[0].
  ASSERT_EQ(open(segments[1].fileName), OPEN_OK);

  EXPECT_EQ(set.kind(), CLIP_KIND_K7Z);
  EXPECT_EQ(info.headerVersion, layout.version);
  EXPECT_EQ(info.recording.codecKind, static_cast<uint32_t>(layout.codec));
  EXPECT_EQ(store.getInt("image_width"), 64u);
  EXPECT_EQ(store.getString("original_filename"), segments[0].fileName);
  EXPECT_EQ(store.getFloat("white_balance_kelvin"), 5600);
  // Two streams give mode 3 from version 0x601 and mode 2 before it; a single stream gives 0.
  EXPECT_EQ(store.getInt("hdr_mode"), !layout.twoStreams ? 0u : layout.version >= 0x601 ? 3u : 2u);
  EXPECT_EQ(store.getInt("dropped_frame_count"), 0u);

  ASSERT_EQ(set.videoFrameCount(), kFrameCount);
  for (size_t frame = 0; frame < kFrameCount; ++frame) {
    SCOPED_TRACE(frame);
    // The file set counts frames from 1, the builder from 0.
    EXPECT_EQ(rawFrame(frame + 1), payloadOf(frameAtom(clip, frame)));
    EXPECT_EQ(rawFrame(frame + 1, VideoStream::B), layout.twoStreams ? payloadOf(frameAtom(clip, frame, 1)) : Bytes());
    EXPECT_FALSE(codecInput(frame + 1).empty());
    // Frame 4 of the loop is segments[1].frames[1]. frameLocation also counts from 0 within its
    // segment, unlike rawFrame.
    const AtomPlace place = segments[frame / 3].frames[frame % 3];
    EXPECT_EQ(set.frameLocation(frame / 3, VideoStream::A, frame % 3), (FileRange{place.offset, place.size}));

    MetadataStore frameStore;
    ASSERT_TRUE(set.readFrameMetadata(frame + 1, frameStore));
    // Appending one digit is enough because the frame index stays below 10.
    EXPECT_EQ(frameStore.getString("frame_edge_timecode"), "01:00:00:0" + std::to_string(frame));
    EXPECT_EQ(set.edgeTimecode(frame + 1), "01:00:00:0" + std::to_string(frame));
  }
  // Frame number 0 and the number after the last one both give empty bytes, not a neighbouring
  // frame.
  EXPECT_TRUE(rawFrame(0).empty());
  EXPECT_TRUE(rawFrame(kFrameCount + 1).empty());

  // Each frame brings 2002 samples, so seven frames make 14014.
  const uint64_t sampleCount = clip.audio ? 2002 * kFrameCount : 0;
  EXPECT_EQ(set.totalAudioSamples(), sampleCount);
  EXPECT_EQ(store.getInt("channel_mask"), clip.audio ? 3u : 0u);
  // Ten samples more than exist are requested; the count that comes back must stop at the end of
  // the clip.
  expectAudio(0, sampleCount + 10, sampleCount);
  Bytes buffer(set.readBufferSize());
  for (size_t block = 0; block < set.audioBlockCount(); ++block) {
    const Bytes atom = audioAtom(clip, block);
    // The read is an argument of the Bytes constructor, so the buffer is filled before its bytes
    // are copied, and the returned size cuts off what an earlier block left behind.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + set.readRawAudioBlock(block + 1, buffer)), payloadOf(atom));
    // The same block without its header, whose length depends on the version.
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + set.readAudioBlock(block + 1, buffer)),
              Bytes(atom.begin() + audioBlockHeaderSize(layout.version), atom.end()));
  }

  Bytes mapAtom = clip.pixelMap ? pixelMapAtom(clip) : Bytes();
  // The map comes back filled up with zeros to 4096 bytes, so the expected atom is padded
  // likewise; without a map the result must be empty.
  mapAtom.resize(clip.pixelMap ? 4096 : 0);
  EXPECT_EQ(set.readPixelMapAtom(), mapAtom);
  EXPECT_EQ(info.pixelMap.entryAt(1), clip.pixelMap ? std::optional(PixelMapPoint{60, 31, 0xFFFF}) : std::nullopt);
  EXPECT_EQ(info.headerRegionSize, clip.pixelMap ? 8192u : 324u);

  ASSERT_EQ(info.recording.extraTrackCount, clip.tracks.size());
  for (size_t track = 0; track < clip.tracks.size(); ++track) {
    const std::vector<Bytes>& items = clip.tracks[track].items;
    EXPECT_EQ(info.recording.trackValueA[track], clip.tracks[track].type);
    // The stated size is not the length of the items: the second track holds 32 and 48 bytes, yet
    // states 64 from version 0x601.
    EXPECT_EQ(info.recording.trackItemSize[track], track == 1 && layout.version >= 0x601 ? 64u : 0u);
    ASSERT_EQ(set.trackItemCount(track), items.size());
    for (size_t item = 0; item < items.size(); ++item) {
      EXPECT_EQ(set.trackItemSize(track, item + 1), trackItemAtom(clip, track, item).size());
      EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + set.readTrackItem(track, item + 1, buffer)), items[item]);
    }
    // An item number past the end reads nothing.
    EXPECT_EQ(set.readTrackItem(track, items.size() + 1, buffer), 0u);
    // A buffer one byte too small also gives 0, not a part of the item.
    EXPECT_EQ(set.readTrackItem(track, 1, std::span(buffer).first(items[0].size() - 1)), 0u);
  }
  // For a clip without tracks this asks for track 0, otherwise for the one after the last.
  EXPECT_EQ(set.trackItemCount(clip.tracks.size()), 0u);
}

// Thirteen layouts, each with indexes and with a scan, make 26 runs.
INSTANTIATE_TEST_SUITE_P(Versions, RoundTrip, testing::Combine(testing::ValuesIn(kLayouts), testing::Bool()));

// A recording that stops early leaves a last frame without its end. That frame must be dropped
// while the whole ones before it stay readable.
TEST_F(ClipTest, AFileCutInMidFrameOpensWithTheFramesBeforeTheCut) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.version);
    ClipDescription clip = fullClip(layout);
    // Zero keeps the clip in one file, so that the cut falls inside frame 4 of the first segment.
    clip.framesPerSegment = 0;
    const BuiltSegment file = buildClip(clip)[0];
    // The cut lies 600 bytes into the fifth frame, so four whole frames remain, with 4 * 2002 =
    // 8008 of the 10000 samples requested below.
    ASSERT_EQ(openBytes(std::span(file.bytes).first(file.frames[4].offset + 600)), OPEN_OK);
    ASSERT_EQ(set.videoFrameCount(), 4u);
    EXPECT_EQ(rawFrame(4), payloadOf(frameAtom(clip, 3)));
    if (clip.audio) expectAudio(0, 10000, 4 * 2002);
  }
}

}  // namespace
}  // namespace k7z::test
