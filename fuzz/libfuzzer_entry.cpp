// libFuzzer's way into the targets. It leaves options that begin with two dashes to us:
//
//   k7z_fuzzer                                 lists the targets
//   k7z_fuzzer --target=NAME --seeds=FOLDER    writes that target's seeds
//   k7z_fuzzer --target=NAME [OPTION...] PATH  fuzzes it with a corpus folder, or runs one input
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>

#include "harness.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace k7z::fuzz {
namespace {

using Random = std::minstd_rand;

const Target* chosenTarget = nullptr;

std::optional<std::string> optionValue(std::span<char*> arguments, std::string_view prefix) {
  for (const std::string_view argument : arguments)
    if (argument.starts_with(prefix)) return std::string(argument.substr(prefix.size()));
  return std::nullopt;
}

void start(std::span<char*> arguments) {
  const std::optional<std::string> name = optionValue(arguments, "--target=");
  for (const Target* target : allTargets())
    if (target->name() == name) chosenTarget = target;
  if (!chosenTarget) {
    for (const Target* target : allTargets()) std::puts(target->name().c_str());
    std::exit(name ? EXIT_FAILURE : EXIT_SUCCESS);
  }
  if (const std::optional<std::string> folder = optionValue(arguments, "--seeds=")) {
    for (int index = 0; const Seed& seed : chosenTarget->seeds())
      test::writeFileBytes(*folder + "/seed-" + std::to_string(index++), seed.bytes());
    std::exit(EXIT_SUCCESS);
  }
}

// Most of a clip is padding, and its atoms begin on pages: so favour places near data, and the starts of pages.
size_t pickPlace(std::span<const uint8_t> bytes, Random& random) {
  constexpr size_t kPage = 4096;
  size_t place = 0;
  for (int attempt = 0; attempt < 32; ++attempt) {
    place = random() % bytes.size();
    if (random() % 2) place = std::min(place / kPage * kPage + random() % 256, bytes.size() - 1);
    if (bytes[place] != 0) break;
  }
  return place - std::min<size_t>(place, random() % 8);
}

// As integers, the ends of ranges. As floats: tiny, huge, infinite and not a number.
void writeExtreme(std::span<uint8_t> field, Random& random) {
  constexpr uint32_t kExtremes[] = {0,          1,          0x7FFF,     0x8000,     0xFFFF,     0x10000,   0x00800000,
                                    0x7F7FFFFF, 0x7F800000, 0x7FFFFFFF, 0x80000000, 0xFF7FFFFF, 0xFFFFFFFF};
  const uint32_t value = kExtremes[random() % std::size(kExtremes)];
  field = field.first(std::min<size_t>(field.size(), 2 << random() % 3));
  for (size_t i = 0; i < field.size(); ++i) field[i] = static_cast<uint8_t>(value >> 8 * (i % 4));
  if (random() % 4) std::ranges::reverse(field);  // Files are big-endian, host records are not.
}

// Inserting or removing a byte breaks every offset and length after it, so most changes are made in place.
size_t mutate(std::span<uint8_t> bytes, size_t maxSize, Random random) {
  const auto way = random() % 16;
  if (way < 4 || bytes.size() <= kChoiceCount) return LLVMFuzzerMutate(bytes.data(), bytes.size(), maxSize);

  const std::span<uint8_t> rest = bytes.subspan(pickPlace(bytes, random));
  const size_t length = std::min<size_t>(rest.size(), 2 << random() % 5);
  if (way < 5) {
    bytes[random() % kChoiceCount] = static_cast<uint8_t>(random());
  } else if (way < 8) {
    writeExtreme(rest, random);
  } else {
    LLVMFuzzerMutate(rest.data(), length, length);
  }
  return bytes.size();
}

}  // namespace
}  // namespace k7z::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  k7z::fuzz::start({*argv, static_cast<size_t>(*argc)});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  k7z::fuzz::chosenTarget->run({data, size});
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  return k7z::fuzz::mutate({data, size}, maxSize, k7z::fuzz::Random(seed));
}
