/**
 * Metadata stores that the host owns. A decode or a frame-metadata read fills one with the keys of that frame, and
 * the exports here read them back.
 *
 * A store maps keys such as "iso" to typed values. Keys match without regard to case, and an index counts from 0 in
 * their alphabetical order. Any value can be read as any type:
 *
 * | stored  | as integer                    | as text                | as float            |
 * |---------|-------------------------------|------------------------|---------------------|
 * | integer | itself                        | decimal                | the nearest float   |
 * | text    | its length in bytes           | itself                 | its length in bytes |
 * | float   | rounded, within 0..4294967295 | six significant digits | itself              |
 *
 * Nothing here reports an error: an absent key, a null key or an index past the end reads as 0 or an empty text. So
 * does a handle that is null or has the wrong header, except that the sink is then not called.
 * A store takes one call at a time, and must not be read while a decode is filling it.
 */
#ifndef K7Z_METADATA_H
#define K7Z_METADATA_H

#include "base.h"

/** One of the METADATA_TYPE_ values. */
typedef uint32_t MetadataItemType;
enum {
  METADATA_TYPE_NONE = 0,   /**< There is no such item. */
  METADATA_TYPE_INT = 1,    /**< An unsigned 32-bit integer. */
  METADATA_TYPE_STRING = 2, /**< A text. 64-bit numbers, such as "frame_timestamp", are decimal texts. */
  METADATA_TYPE_FLOAT = 3
};

#define METADATA_STORE_HANDLE_VERSION 1u

/** Made by K7Z_BAB and never changed by the host. */
typedef struct MetadataStoreHandle {
  uint32_t version; /**< METADATA_STORE_HANDLE_VERSION. */
  uint32_t size;    /**< 16. */
  void* store;      /**< The library's own. */
} MetadataStoreHandle;
K7Z_ASSERT_SIZE(MetadataStoreHandle, 16);
K7Z_ASSERT_OFFSET(MetadataStoreHandle, store, 8);

/** Creates an empty store. @return Its handle, or null when memory is short. */
K7Z_API MetadataStoreHandle* K7Z_BAB(void);

/** Destroys a store and its handle. */
K7Z_API void K7Z_BAA(MetadataStoreHandle* handle);

/** The number of items. */
K7Z_API uint64_t K7Z_BAC(const MetadataStoreHandle* handle);

/** Whether the store has an item under the key. */
K7Z_API ApiBool K7Z_BAD(const MetadataStoreHandle* handle, const char* key);

/** Gives the key of the item at an index to the sink. */
K7Z_API void K7Z_BAE(const MetadataStoreHandle* handle, uint64_t index, StringSink* sink);

/** The item under a key, as an integer. */
K7Z_API uint32_t K7Z_BAF(const MetadataStoreHandle* handle, const char* key);

/** The item at an index, as an integer. */
K7Z_API uint32_t K7Z_BAG(const MetadataStoreHandle* handle, uint64_t index);

/** Gives the item under a key to the sink, as text. */
K7Z_API void K7Z_BAH(const MetadataStoreHandle* handle, const char* key, StringSink* sink);

/** Gives the item at an index to the sink, as text. */
K7Z_API void K7Z_BAI(const MetadataStoreHandle* handle, uint64_t index, StringSink* sink);

/** The item under a key, as a float. */
K7Z_API float K7Z_BAJ(const MetadataStoreHandle* handle, const char* key);

/** The item at an index, as a float. */
K7Z_API float K7Z_BAK(const MetadataStoreHandle* handle, uint64_t index);

/** The type in which the item under a key is stored. */
K7Z_API MetadataItemType K7Z_BAL(const MetadataStoreHandle* handle, const char* key);

/** The type in which the item at an index is stored. */
K7Z_API MetadataItemType K7Z_BAM(const MetadataStoreHandle* handle, uint64_t index);

#endif
