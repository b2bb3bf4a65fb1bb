#pragma once

#include <memory>
#include <string>

#include "container/write/clip_file_writer.h"
#include "decode/stream/stream_assembler.h"
#include "runtime/file_io.h"

namespace k7z {

// Writes the frames of a camera's stream as a clip. See K7Z_GAB.
class StreamRecorder final : public StreamAssembler {
 public:
  StreamRecorder(std::string folder, int32_t reelNumber, int32_t clipNumber)
      : folder_(pathToKeep(folder)), reelNumber_(reelNumber), clipNumber_(clipNumber) {}

  bool setNumbers(int32_t reelNumber, int32_t clipNumber);

 private:
  bool wantsClipHeader() const override { return !writer_; }
  StreamFeedResult onAtomComplete(AtomKind kind, Atom& atom, const FeedOutputs& outputs) override;
  // Answers CLIP_WRITER_CREATED or why not.
  StreamFeedResult createClip();

  const std::string folder_;  // The clip is made when its header comes, perhaps after the host has changed folder.
  int32_t reelNumber_;
  int32_t clipNumber_;
  // The last of each, or empty.
  Atom headerAtom_;
  Atom pixelMapAtom_;
  Atom sideFile_;
  std::string sideFileName_;
  std::unique_ptr<ClipFileWriter> writer_;
};

}  // namespace k7z
