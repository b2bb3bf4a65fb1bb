#include "movie/index/movie_file.h"

#include <optional>

#include "movie/boxes/fragment_boxes.h"
#include "movie/boxes/mmt_boxes.h"
#include "movie/boxes/movie_boxes.h"
#include "movie/index/chunk_index.h"
#include "movie/index/fragment_index.h"
#include "movie/index/mdat_box.h"
#include "runtime/numbers.h"

namespace k7z {
namespace {

// A movie or a fragment may come before its media data or after it. Media data boxes are handed out in file order,
// one to each, whichever of the two is met last.
class TopLevelWalk {
 public:
  TopLevelWalk(WindowedFileSource& file, std::vector<std::unique_ptr<Box>>& boxes)
      : file_(file), boxes_(boxes), budget_(file.fileLength()) {}

  bool run() {
    Step step = Step::kGoOn;
    while (step == Step::kGoOn) {
      const std::optional<BoxHeader> header = readBoxHeader(file_);
      step = header ? visit(*header) : Step::kEnd;
    }
    // A read that failed looks like the end of the file or of a box to every parser, so it fails the walk here.
    return step == Step::kEnd && pairLeftovers() && !boxes_.empty() && !file_.readFailed();
  }

 private:
  enum class Step { kGoOn, kEnd, kFail };

  Step visit(const BoxHeader& header) {
    switch (header.type) {
      case fourCC("ftyp"): return list<FtypBox>(header) ? Step::kGoOn : Step::kEnd;
      case fourCC("sidx"): return list<SidxBox>(header) ? Step::kGoOn : Step::kEnd;
      case fourCC("mmpu"): return list<MmpuBox>(header) ? Step::kGoOn : Step::kEnd;
      case fourCC("moov"): return visitMovie(header);
      case fourCC("moof"): return visitFragment(header) ? Step::kGoOn : Step::kFail;
      case fourCC("mdat"): return visitMediaData(header) ? Step::kGoOn : Step::kFail;
      default: return list<Box>(header) ? Step::kGoOn : Step::kFail;
    }
  }

  // Null if the box is damaged.
  template <typename T>
  T* list(const BoxHeader& header) {
    auto box = std::make_unique<T>();
    if (!box->parse(header, file_)) return nullptr;
    file_.skipTo(header.end());
    return static_cast<T*>(boxes_.emplace_back(std::move(box)).get());
  }

  Step visitMovie(const BoxHeader& header) {
    const MoovBox* moov = list<MoovBox>(header);
    if (!moov) return Step::kEnd;
    movie_ = moov;
    movieWaits_ = true;
    const uint64_t next = file_.tell();
    if (MdatBox* mdat = nextMediaData(); mdat && !pairMovie(*mdat)) return Step::kFail;
    file_.seek(next);
    return Step::kGoOn;
  }

  bool visitFragment(const BoxHeader& header) {
    fragment_ = list<MoofBox>(header);
    if (!fragment_) return false;
    fragmentMovie_ = movie_;
    fragmentWaits_ = true;
    const uint64_t next = file_.tell();
    if (MdatBox* mdat = nextMediaData(); mdat && !pairFragment(*mdat)) return false;
    return file_.seek(next);
  }

  bool visitMediaData(const BoxHeader& header) {
    MdatBox& mdat = *mediaData_.emplace_back(list<MdatBox>(header));
    // Media data that is cut off cannot be passed; if nothing waits for it, the walk goes on inside it.
    file_.seek(header.payloadOffset());
    if (movieWaits_ && !pairMovie(mdat)) return false;
    if (fragmentWaits_ && !mdat.paired && !pairFragment(mdat)) return false;
    file_.seek(header.end());
    return true;
  }

  bool pairLeftovers() {
    if (MdatBox* mdat = nextMediaData(); mdat && movieWaits_) {
      if (!pairMovie(*mdat)) return false;
      if (!mdat->paired) ++nextMediaData_;
    }
    MdatBox* mdat = nextMediaData();
    return !mdat || !fragmentWaits_ || pairFragment(*mdat);
  }

  bool pairMovie(MdatBox& mdat) {
    if (!buildMovieChunkIndex(mdat, *movie_, file_.fileLength(), budget_)) return false;
    if (mdat.paired) {
      movieWaits_ = false;
      ++nextMediaData_;
    }
    return moveBehind(mdat);
  }

  bool pairFragment(MdatBox& mdat) {
    const size_t chunksBefore = mdat.chunks.size();
    if (!buildFragmentChunkIndex(mdat, *fragment_, fragmentMovie_, file_, budget_)) return false;
    fragmentWaits_ = mdat.chunks.size() == chunksBefore;
    ++nextMediaData_;
    return moveBehind(mdat);
  }

  // Fails for media data that is cut off, unless the whole file has been read.
  bool moveBehind(const MdatBox& mdat) { return file_.seek(mdat.end()) || file_.tell() == file_.fileLength(); }

  MdatBox* nextMediaData() const { return nextMediaData_ < mediaData_.size() ? mediaData_[nextMediaData_] : nullptr; }

  WindowedFileSource& file_;
  std::vector<std::unique_ptr<Box>>& boxes_;
  IndexBudget budget_;
  std::vector<MdatBox*> mediaData_;
  size_t nextMediaData_ = 0;
  const MoovBox* movie_ = nullptr;  // The last one met.
  bool movieWaits_ = false;
  const MoofBox* fragment_ = nullptr;
  const MoovBox* fragmentMovie_ = nullptr;  // The last one met before the fragment.
  bool fragmentWaits_ = false;
};

}  // namespace

bool MovieFile::open(const std::string& path) {
  reset();
  return source_.open(path);
}

void MovieFile::reset() {
  root_.children.clear();
  source_.close();
}

bool MovieFile::parseTopLevel() { return TopLevelWalk(source_, root_.children).run(); }

}  // namespace k7z
