// What every export does around its one operation.
#pragma once

#include <k7z/base.h>

#include <span>
#include <string>
#include <type_traits>

namespace k7z {

// No exception crosses the interface: one that escapes `operation` answers `fallback`.
template <class Result, class Operation>
Result guarded(Result fallback, Operation&& operation) noexcept {
  try {
    return operation();
  } catch (...) {
    return fallback;
  }
}

// For exports that answer nothing.
template <class Operation>
void guarded(Operation&& operation) noexcept {
  guarded(false, [&] {
    operation();
    return true;
  });
}

// For exports that answer a status.
template <class Operation>
ApiStatus guardedStatus(ApiStatus fallback, Operation&& operation) noexcept {
  return guarded(fallback, operation);
}

// Hands the text that `operation` makes to the host. If it throws, the sink is not called.
template <class Operation>
void giveText(StringSink* sink, Operation&& operation) noexcept {
  if (sink) guarded([&] { sink->set(std::string(operation()).c_str()); });
}

// A buffer of the host's. A null one has no data and no length.
inline std::span<const uint8_t> hostBytes(const void* bytes, uint64_t length) {
  return {static_cast<const uint8_t*>(bytes), bytes ? length : 0};
}

// Whether a host record is there and begins with `version` and its own size.
template <class Record>
bool hasHeader(const Record* record, uint32_t version) {
  static_assert(std::is_standard_layout_v<Record>);
  const auto* header = reinterpret_cast<const RecordHeader*>(record);
  return header && header->version == version && header->size == sizeof(Record);
}

}  // namespace k7z
