// The objects that a host hands to the library, in their plainest form.
#pragma once

#include <k7z/handshake.h>

#include <map>
#include <string>

namespace k7z::test {

// Answers from a table, which starts as that of an ordinary, current, quiet host.
struct TestHost final : HostCallback {
  uint64_t query(uint32_t number) override { return answers[number]; }

  std::map<uint32_t, uint64_t> answers = {{HOST_QUERY_VERSION_MAJOR, K7Z_VERSION_MAJOR},
                                          {HOST_QUERY_VERSION_MINOR, K7Z_VERSION_MINOR},
                                          {HOST_QUERY_VERSION_PATCH, K7Z_VERSION_PATCH}};
};

struct TextSink final : StringSink {
  void set(const char* value) override {
    text = value;
    ++calls;
  }

  std::string text;
  int calls = 0;
};

}  // namespace k7z::test
