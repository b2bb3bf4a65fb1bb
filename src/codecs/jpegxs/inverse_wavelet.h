// From the bands of one component to its plane. The transform takes no notice of precincts or slices: it reaches one
// precinct row up and down, unless there is no vertical level.
#pragma once

#include "codecs/jpegxs/coefficient_window.h"
#include "codecs/jpegxs/row_pipeline.h"

namespace k7z::jpegxs {

// Adds the stages that rebuild a component and answers the last, which holds two neighbouring rows at a time. At half
// size the plane is half as wide and tall, rounded up, and its row y is made from the full-size rows 2y to 2y + 3.
RowStage& addComponent(RowPipeline& pipeline, const Codestream& stream, CoefficientWindow& window, int component,
                       Resolution resolution);

}  // namespace k7z::jpegxs
