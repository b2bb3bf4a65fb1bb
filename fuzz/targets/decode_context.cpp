// The data is a decode context and a processing record, which a host may have stored or made up.
#include "color/settings/processing_record.h"
#include "host_calls.h"
#include "seed_clips.h"

namespace k7z::fuzz {
namespace {

using namespace test;

// Hands the table export a decode context and a processing record with whatever values the input
// bytes give them. exportTables reads both as one HostRecords and reports success only when the
// export answers STATUS_OK. contextSeeds fills the same struct from opened clips and stores its
// bytes, so a change to the layout changes how existing inputs are read.
struct HostRecords {
  ClipProcessingRecord look = defaultProcessingRecord();
  DecodeContextRecord context{};
};

bool exportTables(const Input& input) {
  using Floats = std::vector<float>;
  static std::array<Floats, 3> tables{Floats(65536), Floats(65536), Floats(65536)};
  // Indexed by `packed`: 0 has 3 floats for each of the 33 * 33 * 33 nodes, 107811 in all, and 1
  // has 4, so 143748.
  static std::array<Floats, 2> lattices{Floats(33 * 33 * 33 * 3), Floats(33 * 33 * 33 * 4)};
  auto [look, context] = input.record<HostRecords>();
  const int packed = input.choices[kVariant] % 2;
  Floats matrix(look.colorVersion == COLOR_VERSION_5 ? 9 : 12);
  float clipLevels[3], whiteGains[3], extra[3];
  GradeParameterBlock paint;
  return K7Z_SAD(&context, &look, input.pick(kLayout, kPixelTypes), input.pick(kSize, kDecodeModes), packed,
                 matrix.data(), tables[0].data(), tables[1].data(), tables[2].data(), lattices[packed].data(),
                 clipLevels, whiteGains, extra, &paint) == STATUS_OK;
}

// Each clip's context, at every colour version that it allows.
Seeds contextSeeds() {
  Seeds seeds;
  for (const Bytes& file : seedFiles()) {
    MemoryFiles files;
    files.put(kClipPath, file);
    K7Z_HAH(&files);
    const HostClip clip(kClipPath);
    HostRecords records{clip.settings(), *Owned<DecodeContextRecord, K7Z_SAC>(K7Z_ACB(clip))};
    K7Z_HAI();
    // The loop reaches version 4 even where K7Z_ACG answers less.
    const int32_t highest = std::max<int32_t>(K7Z_ACG(clip), COLOR_VERSION_4);
    for (auto code = static_cast<int32_t>(K7Z_AAT(clip)); code <= highest; ++code) {
      records.look.colorVersion = code;
      seeds.push_back({bytesOfRecord(records)});
    }
  }
  return seeds;
}

const Target kDecodeContext("decode_context", exportTables, contextSeeds);

}  // namespace
}  // namespace k7z::fuzz
