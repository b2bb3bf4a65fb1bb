// The output transform for use outside the library. It takes ZAVWideGamutRGB as Qlog10 codes; of the settings only the
// colour version, gamma, colour space, tone map, roll-off and peak count.
#pragma once

#include <span>
#include <string>

#include "color/vym2/output_settings.h"

namespace k7z {

// Writes edge^3 RGB triples, red index fastest. Given a `curve` (of two entries or more), the tone map goes there,
// scaled by `curveScale`, and not into the lattice. False, with nothing written, where mapToVym2Output answers
// nothing. `edge` is from kMinLutEdge to kMaxLutEdge.
[[nodiscard]] bool runOutputTransform(const ProcessingSettings& settings, int edge, std::span<float> lattice,
                                      std::span<float> curve = {}, float curveScale = 1);

// Writes the transform into `folder` as a .cube file named by cubeLutFileName. False, with no file left, where
// mapToVym2Output answers nothing or the file cannot be written.
[[nodiscard]] bool exportOutputTransformLut(const std::string& folder, const ProcessingSettings& settings, int edge);

// Names every setting that shapes the table.
std::string cubeLutFileName(const OutputTransformSettings& output, int edge);

}  // namespace k7z
