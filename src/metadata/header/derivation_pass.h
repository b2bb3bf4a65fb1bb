#pragma once

namespace k7z {

struct HeaderTagDecoder;

// Turns what the items delivered into the clip's remaining fields and keys. Later steps read what earlier ones set.
// False when the sensor or its calibration is unknown; what was set until then stays.
bool runDerivationPass(HeaderTagDecoder& d);

}  // namespace k7z
