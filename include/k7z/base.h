/**
 * Conventions shared by every export.
 *
 * - Objects are reached through handles. Each family has a create and a destroy export; destroying null does nothing.
 * - A record that the host fills begins with a RecordHeader, which is checked before anything else. A mismatch, or a
 *   null pointer where a record is required, answers STATUS_BAD_RECORD_HEADER from an export that answers a status,
 *   and 0 or null from one that answers data.
 * - No exception leaves the library, and it never returns memory that the host must free. Text goes to a StringSink.
 * - Any thread may call any export. Clips are safe to share between threads; a decoder, stream or writer handle takes
 *   one call at a time.
 * - A host may fork() at any time, also while other threads are inside the library, and inside a call of its own
 *   IoInterface (io.h). The child can always exit, and can use the library with threads of its own. It shares the
 *   descriptors of the files that were open, but the library reads and writes each at offsets of its own, so nothing
 *   that the child does with them, its exit() included, moves what the parent reads or writes. What works on the
 *   parent's threads stays the parent's: an asynchronous decoder (async.h), a trim, and the writers and recorders that
 *   have its files open (writing.h).
 * - The child may go on using the clips and live views that the parent had, even those that the parent's threads were
 *   using at the fork: the fork takes their locks, and the child finds them whole. Nothing in the child waits for a
 *   thread of the parent's; what would, such as an asynchronous decoder of the parent's, answers at once (async.h).
 * - So a fork waits, before it copies the process, for what is under way that the child would otherwise find half
 *   done: a synchronous decode (one only: decodes that would start meanwhile wait for the fork), a read of a clip's
 *   files, a build of a look's tables, a run of the library's threads, and the brief work of the other calls. It waits
 *   for no asynchronous decoder's queue, and for no sidecar being saved or file being created.
 */
#ifndef K7Z_BASE_H
#define K7Z_BASE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define K7Z_API extern "C" __attribute__((visibility("default")))
#define K7Z_UINT32 : uint32_t
#define K7Z_STATIC_ASSERT(condition) static_assert(condition, #condition)
#else
#define K7Z_API __attribute__((visibility("default")))
#define K7Z_UINT32
#define K7Z_PASTE_(a, b) a##b
#define K7Z_PASTE(a, b) K7Z_PASTE_(a, b)
#define K7Z_STATIC_ASSERT(condition) typedef char K7Z_PASTE(k7z_assertion_, __COUNTER__)[(condition) ? 1 : -1]
#endif

/** Pins the layout of a host record. */
#define K7Z_ASSERT_SIZE(type, size) K7Z_STATIC_ASSERT(sizeof(type) == (size))
#define K7Z_ASSERT_OFFSET(type, field, offset) K7Z_STATIC_ASSERT(offsetof(type, field) == (offset))

/** A four-character code: the 32-bit integer whose big-endian bytes spell it. */
#define K7Z_FOURCC(a, b, c, d) (((a) << 24) | ((b) << 16) | ((c) << 8) | (d))

/** 0 is false, anything else true. The library answers 0 or 1. */
typedef uint32_t ApiBool;

/** One of the STATUS_ values. */
typedef uint32_t ApiStatus;

enum K7Z_UINT32 {
  STATUS_OK = 0,
  STATUS_BAD_BUFFER = 1,         /**< The output buffer is null, misaligned or too small. */
  STATUS_OPEN_FAILED = 2,        /**< The clip could not be opened. */
  STATUS_OUT_OF_RANGE = 3,       /**< No such frame, audio block, item, track or point. */
  STATUS_INVALID_PARAMETER = 4,  /**< An unknown code, a setting out of range, or a missing record or callback. */
  STATUS_INVALID_ARGUMENT = 5,   /**< A negative or null argument, or a frame or header that is too small. */
  STATUS_DECODE_FAILED = 6,      /**< The frame could not be read, parsed or decoded. */
  STATUS_OUT_OF_MEMORY = 7,      /**< A buffer could not be allocated. */
  STATUS_INTERNAL_ERROR = 8,     /**< A null object, an unexpected failure, or a feature that this host lacks. */
  STATUS_NOT_LOADED = 9,         /**< The handle holds no open clip. */
  STATUS_UNSUITABLE = 10,        /**< The clip or frame cannot be used for the operation. */
  STATUS_BAD_TARGET = 11,        /**< A bad or existing destination, or a pixel type that the pipeline cannot give. */
  STATUS_EXPOSURE_MISMATCH = 12, /**< A dual-exposure request on a single-exposure clip, or the reverse. */
  STATUS_ABORTED = 13,           /**< An asynchronous job was aborted. */
  STATUS_NOT_SUPPORTED = 14,     /**< Not supported for this clip or host. */
  STATUS_BAD_RECORD_HEADER = 15, /**< A record's version and size do not match. */
  STATUS_NOT_OPENED = 16         /**< The asynchronous decoder was not opened. */
};

/** The start of every host record. Each record states the pair that it must hold. */
typedef struct RecordHeader {
  uint32_t version;
  uint32_t size;
} RecordHeader;
K7Z_ASSERT_SIZE(RecordHeader, 8);

/*
 * Host objects are C++ classes that the host derives from and owns; the library only calls them, and never destroys
 * one. The order of their virtual functions is part of the binary interface, with the destructor in slots 0 and 1.
 * To C they are opaque.
 */
#ifdef __cplusplus
/** Receives a text from the library. */
class StringSink {
 public:
  virtual ~StringSink() = default;
  /** Called once, with an empty text when there is nothing to give. The text is valid during the call only. */
  virtual void set(const char* text) = 0;
};
#else
typedef struct StringSink StringSink;
#endif

#endif
