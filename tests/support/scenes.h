// Scenes, and a camera that films them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "support/clip_builder.h"

namespace k7z::test {

using Light = std::array<double, 3>;  // Linear BT.709 red, green and blue; mid grey is 0.18.

// The same light in ZAVWideGamutRGB, which is what a half-float decode of these clips gives with their own settings.
Light inWideGamut(const Light& light);

// The light at a point of the picture. x and y run from 0 to 1, from the top left.
using Scene = std::function<Light(double x, double y)>;

// Four greys from dark to bright above four colours, in equal cells.
inline constexpr size_t kChartColumns = 4;
inline constexpr size_t kChartRows = 2;
Light chartPatch(size_t column, size_t row);
Light chartScene(double x, double y);

// Something to look at, for a 16:9 picture: a landscape with a colour chart, a grey ramp and a resolution star.
Light sampleScene(double x, double y);

// What the clip builder's default camera records of a scene in daylight.
SensorMosaic photograph(const Scene& scene, uint32_t width, uint32_t height);

// A one-frame clip of that, at 5600 K and ISO 800, whose own look is Qlog10 in ZAVWideGamutRGB.
ClipDescription clipOfScene(const Scene& scene, uint32_t width, uint32_t height,
                            const FrameEncoder& encoder = jpeg2000Encoder(), const PlaneCoding& coding = {});

// The same with two exposures. The second, of `secondScene`, is `stops` darker. It is a dual-exposure clip, and from
// version 6.1 one with extended highlights.
ClipDescription clipOfExposures(const Scene& scene, const Scene& secondScene, uint32_t width, uint32_t height,
                                float stops);

}  // namespace k7z::test
