#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace k7z {

// The 16-character name of a clip, its folder and its files, such as A001_C002_0507XY: camera letter and reel number,
// position letter and clip number, then month, day and two characters that keep like names apart.
class ClipName {
 public:
  // Takes the first 16 characters. Throws std::invalid_argument unless they are a valid name.
  static ClipName parse(std::string_view text);

  // A name with today's date. It ends in the first two characters of `suffix` if there are two, and else in
  // generated ones. Throws std::invalid_argument unless the letters are A..Z and the numbers 1..999.
  static ClipName build(char cameraLetter, uint32_t reelNumber, uint32_t clipNumber, char positionLetter,
                        std::string_view suffix = {});

  const std::string& text() const { return text_; }
  char cameraLetter() const { return text_[0]; }
  char positionLetter() const { return text_[5]; }
  std::string reelText() const { return text_.substr(1, 3); }
  std::string clipNumberText() const { return text_.substr(6, 3); }
  std::string dateSuffixText() const { return text_.substr(10, 6); }

 private:
  explicit ClipName(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

// Whether `text` is all a camera's name for a segment file: a clip name, '_', the segment number in three digits and
// ".K7Z", as in A001_C002_0507XY_001.K7Z.
bool isSegmentFileName(std::string_view text);

// The state of the generator behind generated suffixes. It starts as the time at which the library was loaded.
extern std::atomic<uint32_t> clipNameSeed;

}  // namespace k7z
