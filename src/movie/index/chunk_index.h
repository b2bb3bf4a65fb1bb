#pragma once

#include <cstdint>

namespace k7z {

class IndexBudget;
class MdatBox;
class MoovBox;

// Lists in `mdat` the chunks of the movie's sample tables that start inside it, and marks it as paired if they hold
// any sample. Reads nothing from the file. False if `mdat` is paired already, or a sound track cannot be laid out.
bool buildMovieChunkIndex(MdatBox& mdat, const MoovBox& moov, uint64_t fileLength, IndexBudget& budget);

}  // namespace k7z
