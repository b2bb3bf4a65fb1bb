// The data is a frame atom in the host's memory.
#include "host_calls.h"
#include "seed_clips.h"

namespace k7z::fuzz {
namespace {

// Runs a single frame atom through the calls that take a frame from memory, with no clip open.
// probe asks for its sizes, numbers and metadata, then the same bytes go to a background decode
// and last to a synchronous one, whose status decides the result. No step stops the next when the
// atom is refused, except that an unusable picture choice ends the run.
void probe(std::span<const uint8_t> atom) {
  uint32_t size = 0, paddedSize = 0, flags = 0;
  uint64_t number = 0, timestamp = 0, item = 0;
  K7Z_SAH(atom.data(), atom.size(), &size, &paddedSize);
  K7Z_SAI(atom.data(), atom.size(), &number, &timestamp, &item, &flags);

  const test::HostStore store;
  const test::HostStore external;
  uint8_t changed = 0;
  K7Z_SAA(atom.data(), atom.size(), store, external, &changed);
  readStore(store);
}

bool useRawFrame(const Input& input) {
  const std::span<const uint8_t> atom = input.data;
  probe(atom);
  decodeInBackground(input, nullptr, atom);

  ClipProcessingRecord look{.version = CLIP_PROCESSING_RECORD_VERSION, .size = sizeof look};
  const bool hasLook = K7Z_SAE(atom.data(), atom.size(), &look) == STATUS_OK;
  applyChosenLook(input, look);

  // A host that cannot learn the size may still try a buffer that it has.
  uint32_t width = kSeedWidth, height = kSeedHeight;
  K7Z_SAF(atom.data(), atom.size(), &width, &height);
  std::optional<test::Picture> picture = chosenPicture(input, width, height);
  if (!picture) return false;
  // Without a look in the atom the request carries null, so what applyChosenLook changed has no
  // effect on this decode.
  const FrameDecodeRequest request = picture->request(hasLook ? &look : nullptr);
  return K7Z_SAB(atom.data(), atom.size(), &request) == STATUS_OK;
}

Seeds frameSeeds() {
  Seeds seeds{{.data = test::headerAtom(seedClips().back()), .accepted = false}};
  for (test::ClipDescription clip : seedClips()) {
    clip.pixelMap.reset();
    const Bytes atom = test::frameAtom(clip);
    for (const uint8_t size : {0, 1, 2}) {
      const uint8_t variant = size == 2 ? kCpuDecoder | kGpuDecoder : 0;
      // The layout follows the seed count, which starts at 1: the first clip gets 1, 2, 3 and a
      // third would get 7, 0, 1.
      seeds.push_back({atom, {variant, size, static_cast<uint8_t>(seeds.size() % 8)}, isDecodable(clip)});
    }
  }
  return seeds;
}

const Target kRawFrame("raw_frame", useRawFrame, frameSeeds);

}  // namespace
}  // namespace k7z::fuzz
