/**
 * Loading the library: its identity, and the handshake that comes before every other call.
 *
 *     ZAV_LIB_INITIALIZE(0, &callback), then phase 1, then phase 2; stop at the first status that is not STATUS_OK
 *     ... use the library ...
 *     ZAV_LIB_FINALIZE()
 */
#ifndef K7Z_HANDSHAKE_H
#define K7Z_HANDSHAKE_H

#include "base.h"

/** The version that this header describes: what a host answers to the HOST_QUERY_VERSION_ queries. */
#define K7Z_VERSION_MAJOR 9
#define K7Z_VERSION_MINOR 2
#define K7Z_VERSION_PATCH 1

/** What ZAV_LIB_ID answers. */
#define K7Z_LIBRARY_ID 0x4B375A10u

/** What the library asks of a HostCallback. Answer 0 to any other number. */
enum HostQuery {
  HOST_QUERY_VERBOSE = 0, /**< 255 makes the handshake log to standard output, from then on. */
  HOST_QUERY_VERSION_MAJOR = 10,
  HOST_QUERY_VERSION_MINOR = 11,
  HOST_QUERY_VERSION_PATCH = 12,
  HOST_QUERY_OPTIONS = 30,           /**< HostOptions: any OPTION_ bits, and at most one identity. */
  HOST_QUERY_TEST_NO_REDIRECT = 1001 /**< 1 makes ZAV_REDIRECT answer null. */
};

/** The parts of the options word. */
enum HostOptions {
  /* The back-end libraries that ZAV_IMPORTS asks the host to load. */
  OPTION_LOAD_CUDA = 1,
  OPTION_LOAD_OPENCL = 2,
  OPTION_LOAD_DECODER = 4,
  OPTION_LOAD_METAL = 8,

  /* The identities of hosts that get special behaviour. An ordinary host gives none. */
  HOST_IDENTITY_MASK = 0xFFFFC0,
  HOST_DESKTOP_APP = 0x4B7040,       /**< Unlocks the exports and settings marked "extended features". */
  HOST_NO_EXT_HIGHLIGHTS = 0x4B7080, /**< Extended-highlight clips are read as plain dual-exposure clips. */
  /** Bits 8..11 are the host level, which clips report as "state". Level 3 changes reduced-size DCT decodes. */
  HOST_LEVELLED_1 = 0x4B71C0,
  HOST_LEVELLED_2 = 0x4B72C0,
  HOST_LEVELLED_3 = 0x4B73C0
};

#ifdef __cplusplus
/** Answers the library's questions about its host. It must live from phase 0 until ZAV_LIB_FINALIZE. */
class HostCallback {
 public:
  virtual ~HostCallback() = default;
  virtual void reservedSlot2() {}
  virtual void reservedSlot3() {}
  /** @param number  A HostQuery. */
  virtual uint64_t query(uint32_t number) = 0;
};

/** Loads back-end libraries at the library's request. */
class HostImporter {
 public:
  virtual ~HostImporter() = default;
  /** @param id  A four-character code. @param option  The HostOptions bit that asked for this library. */
  virtual void loadLibrary(const char* fileName, uint32_t id, uint32_t option) = 0;
  /** Called first by every ZAV_IMPORTS. */
  virtual void begin() = 0;
};
#else
typedef struct HostCallback HostCallback;
typedef struct HostImporter HostImporter;
#endif

/** K7Z_LIBRARY_ID: tells this library from any other that was loaded by mistake. */
K7Z_API uint32_t ZAV_LIB_ID(void);

/** The library's version, and a one-line banner that stays valid while the library is loaded. */
K7Z_API uint32_t ZAV_LIB_MAJOR_VERSION(void);
K7Z_API uint32_t ZAV_LIB_MINOR_VERSION(void);
K7Z_API uint32_t ZAV_LIB_PATCH_VERSION(void);
K7Z_API const char* ZAV_LIB_BUILD_NAME(void);

/** The version and banner of the host-side companion library that this build matches. */
K7Z_API uint32_t ZAV_STATICLIB_MAJOR_VERSION(void);
K7Z_API uint32_t ZAV_STATICLIB_MINOR_VERSION(void);
K7Z_API uint32_t ZAV_STATICLIB_PATCH_VERSION(void);
K7Z_API const char* ZAV_STATICLIB_BUILD_NAME(void);

/** The oldest host version that phase 1 accepts. */
K7Z_API uint32_t ZAV_MINIMUM_MAJOR_VERSION(void);
K7Z_API uint32_t ZAV_MINIMUM_MINOR_VERSION(void);
K7Z_API uint32_t ZAV_MINIMUM_PATCH_VERSION(void);

/**
 * Runs one phase of the handshake, on one thread, before any other call. Phase 0 keeps the callback and applies the
 * host's identity; phase 1 checks the host's version; phase 2 builds the default tables. Other phases do nothing.
 *
 * @param callback  Required in every phase, though only phase 0's is asked.
 * @return STATUS_OK; STATUS_DECODE_FAILED for a null callback; STATUS_NOT_SUPPORTED from phase 1 for a host older
 *         than 9.2, which must then stop.
 */
K7Z_API ApiStatus ZAV_LIB_INITIALIZE(uint32_t phase, HostCallback* callback);

/**
 * Asks the importer to load each back-end library that the host's options name.
 *
 * @return The option bits that were not handled, or 0xFFFFFFFF before phase 0.
 */
K7Z_API uint32_t ZAV_IMPORTS(HostImporter* importer);

/**
 * The machine-wide folder in which a host may look for a newer copy of the library. It need not exist.
 *
 * @return A text that is valid until the next call, or null if the host answers HOST_QUERY_TEST_NO_REDIRECT with 1.
 */
K7Z_API const char* ZAV_REDIRECT(void);

/** Forgets the callback and, the first time, releases what the library has cached. Open clips stay usable. */
K7Z_API void ZAV_LIB_FINALIZE(void);

#endif
