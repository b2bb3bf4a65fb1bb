#pragma once

namespace k7z {

// Does ahead of time the work that would otherwise slow the first decode.
void warmUpLibrary();

// Empties the process-wide registries and pools. Whatever open clips still use stays alive with them.
void releaseGlobalRegistries();

}  // namespace k7z
