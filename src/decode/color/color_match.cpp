/*
 * Brings the colours of several clips together by giving each one a gain per channel.
 * matchClipColors measures a picked point in every clip, settles on a wanted colour and stores the
 * gains as a diagonal matrix in the clip's ColorMatch, where they can be switched off and on.
 * Export and import carry the same three gains through a record that the host can keep.
 */
#include "decode/color/color_match.h"

#include <bit>
#include <functional>
#include <numeric>

#include "decode/clip/clip_state.h"
#include "decode/color/picked_point.h"

namespace k7z {
namespace {

constexpr uint8_t kRecordVersion = 1;
// Hosts store these records, so this must never change.
constexpr uint8_t kCheckSeed = 0x5A;

// The sum starts at `reserved`, so it covers neither the check byte itself nor the version, which
// importColorMatch compares separately. If all the covered bytes are zero, the result is the seed.
uint8_t checkByteOf(const ColorMatchRecord& record) {
  const auto bytes = std::bit_cast<std::array<uint8_t, sizeof record>>(record);
  return std::accumulate(bytes.begin() + offsetof(ColorMatchRecord, reserved), bytes.end(), kCheckSeed,
                         std::bit_xor<uint8_t>());
}

void setGains(LoadedClip& clip, const Vec3& gains) {
  clip.colorMatch().set({.present = true, .enabled = true, .matrix = Matrix3::diagonal(gains)});
}

// No gain brings a black channel to a colour, and one that blacks a channel out is never what was meant.
Vec3 gainsBetween(const Vec3& measured, const Vec3& wanted) {
  Vec3 gains;
  // A measured 0.2 and a wanted 0.3 give a gain of 1.5; a channel that is zero on either side
  // keeps a gain of 1.
  for (size_t c = 0; c < 3; ++c) gains[c] = measured[c] > 0 && wanted[c] > 0 ? wanted[c] / measured[c] : 1;
  return gains;
}

PickedPoint pointOf(const ColorMatchPick& pick) { return {pick.frame, pick.x, pick.y}; }

}  // namespace

ApiStatus matchClipColors(std::span<const ColorMatchPick> picks, int32_t reference) {
  // A reference of -1 asks for the average of all picks. std::ssize is signed, so -1 is not turned
  // into a huge index by the comparison.
  if (picks.size() < 2 || reference < -1 || reference >= std::ssize(picks)) return STATUS_OUT_OF_RANGE;
  // All picks are checked before the first is measured, so a bad one costs no decoding.
  for (const ColorMatchPick& pick : picks) {
    const LoadedClip* clip = loadedClip(pick.clip);
    if (!clip) return STATUS_NOT_LOADED;
    if (!pointOf(pick).liesIn(clip->reader())) return STATUS_OUT_OF_RANGE;
  }

  std::vector<Vec3> colors;
  for (const ColorMatchPick& pick : picks) {
    const ApiStatus status = measureCameraColor(loadedClip(pick.clip)->reader(), pointOf(pick), colors.emplace_back());
    if (status != STATUS_OK) return status;
  }

  const Vec3 wanted = reference >= 0
                          ? colors[reference]
                          : std::accumulate(colors.begin(), colors.end(), Vec3()) / static_cast<float>(colors.size());
  // Gains are set only once every measurement has succeeded, so a failure leaves all clips
  // unchanged. With reds of 0.2 and 0.4 and no reference, the wanted red is 0.3 and the gains are
  // 1.5 and 0.75. If a clip is picked twice, the later pick's gains stand.
  for (size_t i = 0; i < picks.size(); ++i) setGains(*loadedClip(picks[i].clip), gainsBetween(colors[i], wanted));
  return STATUS_OK;
}

void switchColorMatch(LoadedClip& clip, bool on) {
  // Switching off keeps the matrix, so switching on again restores the same match; without a match
  // it stays off.
  clip.colorMatch().update([&](ColorMatch& match) { match.enabled = on && match.present; });
}

bool exportColorMatch(LoadedClip& clip, ColorMatchRecord& record) {
  const ColorMatch match = clip.colorMatch().get();
  if (!match.present) return false;
  // The diagonal is the whole match, since setGains writes nothing else. Whether it was switched
  // on is not recorded, and an import switches it on.
  record = {0, kRecordVersion, {}, match.matrix[0][0], match.matrix[1][1], match.matrix[2][2]};
  record.check = checkByteOf(record);
  return true;
}

bool importColorMatch(LoadedClip& clip, const ColorMatchRecord& record) {
  const Vec3 gains{record.redGain, record.greenGain, record.blueGain};
  if (record.version != kRecordVersion || record.check != checkByteOf(record) || !isFinite(gains)) return false;
  setGains(clip, gains);
  return true;
}

}  // namespace k7z
