// Headers that no encoder here writes, made by editing streams whose pictures are known; and damage.
#include <gtest/gtest.h>
#include <openjpeg.h>

#include <bit>
#include <random>

#include "j2k_decoding.h"
#include "runtime/buffer_pool.h"
#include "runtime/endian.h"
#include "support/clip/byte_writer.h"
#include "support/j2k_encoder.h"
#include "support/openjpeg_peer.h"

namespace k7z::test {
namespace {

// Second bytes of the markers; findMarker and add supply the FF before them.
enum Marker : uint8_t {
  kSiz = 0x51,
  kCod = 0x52,
  kCoc = 0x53,
  kQcd = 0x5C,
  kQcc = 0x5D,
  kRgn = 0x5E,
  kPoc = 0x5F,
  kPpm = 0x60,
  kAtk = 0x79,
  kSot = 0x90
};

// A stream to edit. Offsets count from a segment's marker.
struct Stream {
  Bytes bytes;

  // Offset 0 is the FF, 2 the length field and 4 the first byte of the body. The marker must be
  // present, since findMarker answers a missing one with the stream's size.
  Bytes::iterator at(Marker marker, size_t offset) {
    return bytes.begin() + std::ptrdiff_t(findMarker(bytes, marker) + offset);
  }
  // The length field counts itself but not the marker, so a segment ends at 2 + length: a length
  // of 13 gives the 11 bytes from 4 up to 15.
  Bytes body(Marker marker) { return {at(marker, 4), at(marker, 2u + readBigEndian16(&*at(marker, 2)))}; }

  // Overwrites bytes without changing any length. The edit also stays in the object it is called
  // on, so a named stream that is needed again must be copied first.
  Stream set(Marker marker, size_t offset, const Bytes& values) {
    std::ranges::copy(values, at(marker, offset));
    return *this;
  }

  // At the end of the main header, or in the header of the first tile-part.
  Stream add(Marker marker, Bytes segment, bool inTile = false) {
    // The size is read before the four bytes go in. Only the low length byte is filled, which
    // limits a body to 253 bytes.
    segment.insert(segment.begin(), {0xFF, marker, 0, static_cast<uint8_t>(segment.size() + 2)});
    // The tile-part length at offset 6 of SOT covers the tile-part's header, so it must grow by
    // the whole segment, marker included; otherwise the tile-part would end before its last
    // packets. The SOT segment itself takes 12 bytes, hence the place of insertion.
    if (inTile) writeBigEndian32(&*at(kSot, 6), readBigEndian32(&*at(kSot, 6)) + uint32_t(segment.size()));
    bytes.insert(at(kSot, inTile ? 12 : 0), segment.begin(), segment.end());
    return *this;
  }
};

Bytes floatBytes(float value) {
  Bytes bytes(4);
  writeBigEndian32(bytes.data(), std::bit_cast<uint32_t>(value));
  return bytes;
}

Bytes operator+(Bytes front, const Bytes& back) {
  std::ranges::copy(back, std::back_inserter(front));
  return front;
}

Stream camera() { return {j2kVector("guard0.j2k")}; }
constexpr J2kRequest kCameraRequest{151, 101};

// Equality also catches holes: a sample that was not delivered is NaN, and NaN differs from
// itself.
void expectSamePicture(const Stream& edited, const Stream& original, const J2kRequest& request, const char* name) {
  const std::optional<J2kResult> result = decodeJ2k(edited.bytes, request);
  EXPECT_TRUE(result && result->planes == decodeJ2k(original.bytes, request).value().planes) << name;
}

// In each pair of segments, the one that should lose carries wrong values, so a decoder that
// obeyed it would give another picture or none.
TEST(J2kHeaders, TheMoreParticularSegmentHolds) {
  const Bytes cod = camera().body(kCod);
  // A COC body is the component, a style byte and then the coding parameters, which start at byte
  // 5 of a COD body. The kernel is thus byte 9 in COD but byte 6 here, and offset 13 from the COD
  // marker.
  const Bytes coc = Bytes{0, 1} + Bytes(cod.begin() + 5, cod.end());
  const Bytes qcd = camera().body(kQcd);
  const auto wrongKernel = [](Bytes segment, size_t offset) { return segment[offset] = 0, segment; };
  const Bytes wrongQcd(qcd.size(), 0x62);
  const std::pair<const char*, Stream> cases[] = {
      {"COC over a later COD", camera().add(kCoc, coc).add(kCod, wrongKernel(cod, 9))},
      {"QCC over a later QCD", camera().add(kQcc, Bytes{0} + qcd).add(kQcd, wrongQcd)},
      {"the tile's COD over COC", camera().add(kCoc, wrongKernel(coc, 6)).add(kCod, cod, true)},
      {"the tile's QCD over QCC", camera().add(kQcc, Bytes{0} + wrongQcd).add(kQcd, qcd, true)},
      {"the tile's POC over the main one", camera().set(kPoc, 4, {3}).add(kPoc, camera().body(kPoc), true)},
      {"a last tile-part without a length", camera().set(kSot, 6, {0, 0, 0, 0})},
  };
  for (const auto& [name, stream] : cases) expectSamePicture(stream, camera(), kCameraRequest, name);
}

TEST(J2kHeaders, DerivedStepsHalveWithEachLevel) {
  // The exponents of this stream's coarsest band and of the derived ones leave room for all its passes.
  Bytes expounded{0xE2, 0xA0, 0x55};
  // The exponent fills the top five bits of a step, so subtracting 8 lowers it by one. After the
  // coarsest band come five levels of three bands: bands 0 to 2 keep A0, exponent 20, and bands 12
  // to 14 get 80, exponent 16.
  for (int band = 0; band < 15; ++band) expounded = expounded + Bytes{uint8_t(0xA0 - band / 3 * 8), 0x55};
  expectSamePicture(camera().add(kQcd, {0xE1, 0xA0, 0x55}), camera().add(kQcd, expounded), kCameraRequest, "derived");
}

TEST(J2kHeaders, AnAtkSegmentCanSpellTheStandardKernels) {
  // The 3 is the index by which the COD segment then picks this kernel. After the scaling factor
  // come four lifting steps, listed in the order in which the decoder undoes them.
  Bytes atk97 = Bytes{0x4A, 3} + floatBytes(1.230174104914001f) + Bytes{4};
  for (const float weight : {0.443506852043971f, 0.882911075530934f, -0.052980118572961f, -1.586134342059924f})
    atk97 = atk97 + Bytes{1} + floatBytes(weight);
  expectSamePicture(camera().add(kAtk, atk97).set(kCod, 13, {3}), camera().set(kCod, 13, {0}), kCameraRequest, "9/7");

  PeerImage image{.width = 41, .height = 37, .components = {{}}};
  for (int i = 0; i < 41 * 37; ++i) image.components[0].push_back(i * i % 4096);
  const Stream lossless{encodeWithOpenJpeg(image, [](opj_cparameters_t&) {})};
  // Each step is a shift, an offset, a count of weights and the weights, FF being -1. For
  // neighbours 3 and 4 the even step gives (7 + 2) >> 2 = 2 and the odd one (-7 + 1) >> 1 = -3,
  // the rounding of the standard 5/3 kernel.
  const Bytes atk53{0x58, 2, 2, /* even */ 2, 2, 1, 1, /* odd */ 1, 1, 1, 0xFF};
  expectSamePicture(Stream(lossless).add(kAtk, atk53).set(kCod, 13, {2}), lossless, {41, 37}, "5/3");
}

TEST(J2kHeaders, WhatIsNotSupportedOrOutOfProportionIsRefusedSilently) {
  const Bytes wide{0, 0, 0xFF, 0xFF};
  // Each edit starts from the camera stream that other tests decode, so the refusal comes from the
  // edit. The blocks of 4 x 4 in a picture of 4832 x 3232 number 1208 x 808 = 976,064; tiles of
  // one sample make 151 x 101 = 15,251.
  const std::pair<const char*, Stream> cases[] = {
      {"subsampling", camera().set(kSiz, 41, {2})},
      {"a region of interest", camera().add(kRgn, {0, 0, 3})},
      {"packed headers", camera().add(kPpm, {0, 0, 0, 0, 0})},
      {"ISO 15444-15 blocks", camera().set(kSiz, 4, {0x40, 0})},
      {"another extension", camera().set(kSiz, 4, {0x80, 0x44})},
      {"a kernel that is not symmetric", camera().set(kAtk, 4, {0x42})},
      {"a kernel that is not defined", camera().set(kCod, 13, {3})},
      {"a weight that is not a number", camera().set(kAtk, 12, {0x7F, 0xC0})},
      {"too few quantisers", camera().add(kQcd, {2, 0x70, 0})},
      {"too few planes for the passes", camera().set(kQcd, 5, {0x20})},
      {"a tile-part of another tile", camera().set(kSot, 4, {0, 1})},
      {"a huge image", camera().set(kSiz, 6, wide + wide).set(kSiz, 22, wide + wide)},
      {"millions of blocks",
       camera().set(kSiz, 6, {0, 0, 18, 224, 0, 0, 12, 160}).set(kSiz, 22, wide + wide).set(kCod, 10, {0, 0})},
      {"thousands of tiles", camera().set(kSiz, 22, {0, 0, 0, 1, 0, 0, 0, 1})},
  };
  // Starts with an empty pool, so that the idle bytes checked below come from these cases alone
  // and show whether a header made the decoder take large buffers before refusing.
  BufferPool::clear();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Names are gathered and checked after the capture ends, because a failure reported inside the
  // loop would itself land in the captured output.
  std::vector<std::string> decoded;
  for (const auto& [name, stream] : cases)
    if (decodeJ2k(stream.bytes, kCameraRequest)) decoded.emplace_back(name);
  EXPECT_EQ(testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(decoded, std::vector<std::string>());
  EXPECT_LT(BufferPool::usage().idleBytes, 1u << 20);
  EXPECT_FALSE(decodeJ2k(camera().bytes, {151, 101, 2})) << "more planes than components";
}

TEST(J2kDamage, PassesWithoutBytesCannotAddUpToMinutes) {
  // No wavelet levels, and one 64 x 64 block in each precinct. Each packet announces 88 passes in no bytes.
  const auto emptyPasses = [](uint16_t side) {
    clip::ByteWriter out;
    out.u16(0xFF4F).u8(0xFF).u8(kSiz).u16(41).u16(0).u32(side).u32(side).zeros(8).u32(side).u32(side).zeros(8);
    out.u16(1).bytes(Bytes{15, 1, 1});
    // Two guard bits and exponent 30 allow 2 + 30 - 1 = 31 planes, hence 3 x 31 - 2 = 91 passes,
    // so the 88 announced are within the rules.
    out.bytes(Bytes{0xFF, kCod, 0, 13, 1, 0, 0, 1, 0, 0, 4, 4, 0, 0, 0x66, 0xFF, kQcd, 0, 5, 0x42, 30 << 3, 0});
    out.u8(0xFF).u8(kSot).u16(10).zeros(7).u8(1).u16(0xFF93);
    // Side 128 makes 4 blocks and 352 passes, side 3072 makes 2304 blocks and 202,752 passes. The
    // limit on passes that have no bytes must lie between the two.
    for (int block = 0; block < side / 64 * (side / 64); ++block) out.u32(0xFF7B3000);
    return out.u16(0xFFD9).take();
  };
  EXPECT_TRUE(decodeJ2k(emptyPasses(128), {128, 128}));
  EXPECT_FALSE(decodeJ2k(emptyPasses(3072), {3072, 3072}));
}

TEST(J2kDamage, OnlyAStreamClosedByEocMayLackPackets) {
  CameraStream stream = encodeCameraStream({40, 40, {std::vector(40 * 40, 0.25f)}});
  stream.chunks[0].pop_back();
  EXPECT_FALSE(decodeJ2k(
      Stream{stream.codestream()}.set(kSot, 6, {0, 0, 0, uint8_t(stream.storedComponent(0).size() - 2)}).bytes,
      {40, 40}));
  // Sample 820 is column 20 of row 20, in the middle of the flat picture.
  EXPECT_NEAR(decodeJ2k(stream.twin(), {40, 40}).value().planes[0][820], 0.25f, 1e-4f);
  EXPECT_TRUE(decodeJ2k(stream.codestream(), {40, 40, 1, 1})) << "discarded levels are not read";
}

TEST(J2kDamage, TruncatedStreamsFailAndMutatedOnesEnd) {
  const std::pair<const char*, J2kRequest> vectors[] = {
      {"tiny.j2k", {7, 3, 4}}, {"deep.j2k", {99, 67, 1}}, {"older53.j2k", {86, 78, 4}}, {"older97.j2k", {150, 45, 4}}};
  std::mt19937 random(3);
  for (auto [name, request] : vectors) {
    const Bytes stream = j2kVector(name);
    request.threads = 2;
    request.order = SliceOrder::kConcurrent;
    // Tries each length up to 16 and then takes growing strides, so headers are cut densely and
    // packet data sparsely. The bound leaves out the prefix that lacks just the two bytes of EOC.
    for (size_t size = 0; size + 2 < stream.size(); size += 1 + size / 16)
      EXPECT_FALSE(decodeJ2k({stream.begin(), stream.begin() + std::ptrdiff_t(size)}, request)) << name << " " << size;

    int decoded = 0;
    // Changes one to three bytes: odd rounds stay within the first 300, where the headers are, so
    // a vector must be at least that long; even rounds strike anywhere. The random shift favours
    // small values: a shift by 30 leaves 0 to 3.
    for (int round = 0; round < 150; ++round) {
      Bytes mutated = stream;
      for (int i = 0; i <= round % 3; ++i)
        mutated[random() % (round % 2 ? 300 : stream.size())] = uint8_t(random() >> random() % 32);
      // Both outcomes are accepted here; what matters is that the decode returns.
      decoded += decodeJ2k(mutated, request).has_value();
    }
    EXPECT_GT(decoded, 10) << name << ": the mutations should reach the block decoders";
  }
}

}  // namespace
}  // namespace k7z::test
