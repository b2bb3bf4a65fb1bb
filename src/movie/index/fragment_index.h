#pragma once

namespace k7z {

class IndexBudget;
class MdatBox;
class MoofBox;
class MoovBox;
class WindowedFileSource;

// Lists in `mdat` the fragment's runs that start inside it, one chunk each, and marks it as paired if the fragment
// has any track. `moov` is the movie that the fragment extends; without one nothing is listed. The file is read, and
// its position moved, for MMT hint samples only. False if `mdat` is paired already, or the movie lacks a track.
bool buildFragmentChunkIndex(MdatBox& mdat, const MoofBox& moof, const MoovBox* moov, WindowedFileSource& file,
                             IndexBudget& budget);

}  // namespace k7z
