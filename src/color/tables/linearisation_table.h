// From the samples that a codec delivers to linear light on a scale of 0..65535.
#pragma once

#include "color/tables/lut_set.h"
#include "image/output_job.h"

namespace k7z {

struct LinearisationKey {
  bool sixteenBit = true;  // Otherwise 12-bit samples, whose encoding is always the square law.
  SampleEncoding sampleEncoding = SampleEncoding::kSquareLaw65535;

  bool operator==(const LinearisationKey&) const = default;
};

// Indexed by the raw sample. 12-bit samples count as signed and are limited to 0..4095. Never null.
std::shared_ptr<const ChannelTable> acquireLinearisationTable(const LinearisationKey& key);

}  // namespace k7z
