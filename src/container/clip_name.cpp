#include "container/clip_name.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "container/text_pattern.h"
#include "runtime/ascii.h"

namespace k7z {

std::atomic<uint32_t> clipNameSeed{static_cast<uint32_t>(std::time(nullptr))};

namespace {

constexpr std::string_view kNamePattern = "A999_A999_9999XX";

bool isValidName(std::string_view text) {
  if (!startsWithPattern(text, kNamePattern)) return false;
  const std::string_view month = text.substr(10, 2);
  const std::string_view day = text.substr(12, 2);
  return text.substr(1, 3) != "000" && text.substr(6, 3) != "000" && month >= "01" && month <= "12" && day >= "01" &&
         day <= "31";
}

std::string generateSuffix() {
  const auto advance = [](uint32_t state) { return state * 214013 + 2531011; };
  const auto character = [](uint32_t state) {
    return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[(state >> 16 & 0x7FFF) % 36];
  };
  uint32_t seed = clipNameSeed.load();
  while (!clipNameSeed.compare_exchange_weak(seed, advance(advance(seed)))) {
  }
  return {character(advance(seed)), character(advance(advance(seed)))};
}

}  // namespace

bool isSegmentFileName(std::string_view text) {
  constexpr std::string_view kEnding = "_999.K7Z";
  return text.size() == kNamePattern.size() + kEnding.size() && isValidName(text) &&
         startsWithPattern(text.substr(kNamePattern.size()), kEnding);
}

ClipName ClipName::parse(std::string_view text) {
  if (!isValidName(text)) throw std::invalid_argument("filename is invalid");
  return ClipName(std::string(text.substr(0, kNamePattern.size())));
}

ClipName ClipName::build(char cameraLetter, uint32_t reelNumber, uint32_t clipNumber, char positionLetter,
                         std::string_view suffix) {
  if (!ascii::isUpper(cameraLetter)) throw std::invalid_argument("cameraId is out of range");
  if (!ascii::isUpper(positionLetter)) throw std::invalid_argument("position is out of range");
  if (reelNumber < 1 || reelNumber > 999) throw std::invalid_argument("reelId is out of range");
  if (clipNumber < 1 || clipNumber > 999) throw std::invalid_argument("clipId is out of range");

  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  char head[48];
  std::snprintf(head, sizeof head, "%c%03u_%c%03u_%02d%02d", cameraLetter, reelNumber, positionLetter, clipNumber,
                today.tm_mon + 1, today.tm_mday);

  const bool suffixGiven = suffix.size() >= 2 && suffix[0] != '\0' && suffix[1] != '\0';
  return ClipName(head + (suffixGiven ? std::string(suffix.substr(0, 2)) : generateSuffix()));
}

}  // namespace k7z
