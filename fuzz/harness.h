// What all fuzz targets share: the form of an input, the list of targets, and a library that starts each input afresh.
#pragma once

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/bytes.h"
#include "support/memory_files.h"

namespace k7z::fuzz {

using test::Bytes;
using test::bytesOfRecord;

// What a host decides, as opposed to what a file holds. Each takes one byte at the front of an input.
enum Choice : size_t { kVariant, kSize, kLayout, kLook, kIndex, kSimdTarget, kChoiceCount };
using Choices = std::array<uint8_t, kChoiceCount>;

struct Input {
  // The element of `options` that the choice stands for.
  auto pick(Choice choice, const auto& options) const { return options[choices[choice] % std::size(options)]; }

  // A host record made of the data from `offset` on, with zeros where that ends.
  template <class Record>
  Record record(size_t offset = 0) const {
    Record result{};
    if (offset < data.size()) std::memcpy(&result, &data[offset], std::min(sizeof result, data.size() - offset));
    return result;
  }

  Choices choices{};
  std::span<const uint8_t> data;
  test::MemoryFiles& files;  // All that the library can open. Empty at first.
};

struct Seed {
  Bytes bytes() const;

  Bytes data;
  Choices choices{};
  bool accepted = true;  // What the target is to answer.
};
using Seeds = std::vector<Seed>;

// Defining one at namespace scope adds it to the list.
class Target {
 public:
  // `exercise` answers whether the library accepted the input.
  Target(std::string_view name, bool (*exercise)(const Input&), Seeds (*makeSeeds)());

  const std::string& name() const { return name_; }
  Seeds seeds() const;
  // Runs one input on one thread, as a host with extended features.
  bool run(std::span<const uint8_t> bytes) const;

 private:
  std::string name_;
  bool (*exercise_)(const Input&);
  Seeds (*makeSeeds_)();
};

const std::vector<const Target*>& allTargets();

// Ends the process, which is how a fuzzer learns of a broken promise.
void require(bool promise, const char* what);

}  // namespace k7z::fuzz
