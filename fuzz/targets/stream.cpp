// The data is what a camera sends: packets, each behind its 16-bit length, or a plain run of atoms.
#include "host_calls.h"
#include "runtime/endian.h"
#include "runtime/numbers.h"
#include "seed_clips.h"
#include "support/camera_stream.h"
#include "support/clip/byte_writer.h"

namespace k7z::fuzz {
namespace {

using namespace test;

// In a block of its own, so that a sanitizer sees a read past its end.
Bytes takeFront(std::span<const uint8_t>& data, size_t size) {
  // A size beyond the end is cut to what is left, so the result can be shorter than asked, or
  // empty. Callers must not count on `size` bytes.
  const std::span<const uint8_t> front = data.first(std::min(size, data.size()));
  data = data.subspan(front.size());
  return {front.begin(), front.end()};
}

void checkRecording(const Input& input) {
  for (const std::string& path : input.files.paths()) {
    require(path.starts_with("out/") && path.find("/../") == path.npos, "nothing is written outside the folder");
    if (path.ends_with(".K7Z")) HostClip{path};
  }
}

// The receivers get every packet, also those that the acknowledger would have kept from them.
bool receivePackets(const Input& input) {
  const StreamSendCallback send = [](void*, const void*, uint64_t) { return 0; };
  const Owned<AcknowledgerHandle, K7Z_EAA> acknowledger(K7Z_EAB(send, nullptr));
  const Owned<RecorderHandle, K7Z_GAA> recorder(K7Z_GAB("out", 1, 1));
  const Owned<LiveViewHandle, K7Z_IAA> view(K7Z_IAB());
  const HostStore store;
  uint8_t dropped = 0;
  bool recorded = false;
  for (std::span<const uint8_t> rest = input.data; rest.size() >= 2;) {
    // The inner call runs first and moves `rest` past the length, so the outer one starts at the
    // packet. The bytes 00 03 take the next three; a length of 0 gives an empty packet, and the
    // loop still advances by two.
    const Bytes packet = takeFront(rest, readBigEndian16(takeFront(rest, 2).data()));
    K7Z_EAC(acknowledger, packet.data(), packet.size());
    recorded |= K7Z_GAE(recorder, packet.data(), packet.size(), &dropped, store) == FEED_FRAME;
    K7Z_IAC(view, packet.data(), packet.size(), &dropped);
  }
  Picture picture = chosenPicture(input, kSeedWidth, kSeedHeight).value();
  const FrameDecodeRequest request = picture.request();
  return K7Z_IAD(view, &request) == STATUS_OK && recorded;
}

bool writeAtoms(const Input& input) {
  const Owned<AtomWriterHandle, K7Z_ICA> writer(K7Z_ICB("out", 1, 1, 0));
  const HostStore store;
  bool written = false;
  Bytes buffer;
  for (std::span<const uint8_t> rest = input.data;;) {
    auto filled = static_cast<int32_t>(buffer.size());
    const int32_t needed = K7Z_ICC(writer, buffer.data(), &filled);
    uint8_t dropped = 0;
    if (needed == 0) written |= K7Z_ICD(writer, buffer.data(), &filled, &dropped, store) == CLIP_WRITER_OK;
    // If the writer took nothing out, the next round would find the same whole atom again and the
    // loop would never end.
    require(needed != 0 || static_cast<size_t>(filled) < buffer.size(), "a whole atom is taken out");
    buffer.resize(static_cast<size_t>(filled));
    // The bytes left over may already hold another whole atom, so the writer is asked again before
    // more data is added.
    if (needed == 0) continue;
    if (rest.empty()) return written;
    // A negative answer names no amount, so one byte is added. Each pass that gets here shortens
    // `rest`, which is what ends the loop.
    const Bytes more = takeFront(rest, needed > 0 ? static_cast<size_t>(needed) : 1);
    buffer.insert(buffer.end(), more.begin(), more.end());
  }
}

// The host cuts the run into atoms itself. The index says how many pages the header has, and if frames come in pairs.
bool writeFrames(const Input& input) {
  constexpr size_t kPage = 4096;
  std::span<const uint8_t> rest = input.data;
  const auto takeAtom = [&] {
    // Gives 1 to 16 pages, whatever the length field says: 0 becomes 1 and then 4096, 5000 becomes
    // 8192, and 65535 becomes 65536. With fewer than 8 bytes left there is no full atom header to
    // read, and the rest is taken as it is.
    return takeFront(rest, rest.size() < 8 ? kPage : roundUp<size_t>(readBigEndian32(rest.data()) % 65536 + 1, kPage));
  };
  const Bytes header = takeFront(rest, input.choices[kIndex] & 1 ? 2 * kPage : kPage);
  const Owned<FileWriterHandle, K7Z_JAA> writer(K7Z_JAB("out", header.data(), static_cast<int32_t>(header.size()), 1));
  bool written = false;
  while (rest.size() >= 8) {
    // Read before takeAtom moves `rest` to the next atom. The loop condition makes sure that byte
    // 6 exists.
    const bool isAudio = rest[6] == 'A';
    const Bytes atom = takeAtom();
    const Bytes second = !isAudio && input.choices[kIndex] & 2 ? takeAtom() : Bytes();
    const auto size = static_cast<uint32_t>(atom.size());
    if (isAudio)
      K7Z_JAD(writer, atom.data(), size, input.choices[kSize], input.choices[kLayout] - 1);
    else
      written |=
          K7Z_JAC(writer, atom.data(), size, second.data(), static_cast<uint32_t>(second.size())) == CLIP_WRITER_OK;
  }
  return written;
}

// The order is part of the seeds: streamSeeds picks these by the variants 0, 1 and 2.
constexpr bool (*kReceivers[])(const Input&) = {receivePackets, writeAtoms, writeFrames};

bool useStream(const Input& input) {
  const bool written = input.pick(kVariant, kReceivers)(input);
  // By now the receiver has returned and its Owned handles are gone, so the files are checked
  // after the writers have been released.
  checkRecording(input);
  return written;
}

// Builds one transfer in a fixed order: a start packet that announces look.cube with 10 bytes,
// those 10 bytes, the header, the pixel map if there is one, a frame and the first audio atom. A
// payload size of 3000 keeps the packet lengths well within their 16 bits.
Bytes packetsOf(const ClipDescription& clip) {
  clip::ByteWriter out;
  const auto put = [&](const Bytes& packet) { out.u16(packet.size()).bytes(packet); };
  Packetizer camera{.payloadSize = 3000};
  const auto send = [&](const Bytes& bytes) { std::ranges::for_each(camera.split(bytes), put); };
  put(startPacket("look.cube", 10));
  send(bytesOf("0123456789"));
  send(padded(headerAtom(clip)));
  if (clip.pixelMap) {
    Bytes map = padded(pixelMapAtom(clip));
    std::ranges::copy(std::string_view("ZVP1"), &map[4]);  // Its type in a stream.
    send(map);
  }
  send(padded(frameAtom(clip)));
  if (clip.audio) send(padded(audioAtom(clip, 0)));
  return out.take();
}

Seeds streamSeeds() {
  Seeds seeds;
  for (const ClipDescription& clip : seedClips()) {
    const uint16_t version = clip.version;
    if (version < 0x400 || version == 0x500 || clip.pictures[0].codec == PictureCodec::Wavelet) continue;
    const bool dual = !clip.secondPictures.empty();
    const Bytes file = buildClip(clip).at(0).bytes;
    if (version > 0x500 && !dual) seeds.push_back({packetsOf(clip), {0, 2}});
    if (version >= 0x600 && !dual) seeds.push_back({file, {1}});
    // The index repeats what writeFrames reads from it: bit 0 for a second header page, which a
    // pixel map needs, and bit 1 for frames in pairs. A clip with both gives 1 | 2 = 3. Dual clips
    // get only this seed, while a single one of version 0x600 gets all three.
    seeds.push_back({file, {2, 0, 0, 0, static_cast<uint8_t>(clip.pixelMap.has_value() | dual << 1)}});
  }
  return seeds;
}

const Target kStream("stream", useStream, streamSeeds);

}  // namespace
}  // namespace k7z::fuzz
