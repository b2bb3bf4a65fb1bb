/**
 * The container in which the asynchronous decoders (async.h) deliver one frame.
 *
 *     FrameContainerHeader
 *     FrameContainerEntry x maxChunks
 *     CHUNK_IMAGE_DESCRIPTOR   directly after the entries
 *     CHUNK_RAW                the first exposure
 *     CHUNK_RAW + 1            the second, if there is one
 *     CHUNK_USER_PIXELS        if the clip has such points
 *     CHUNK_SENSOR_PIXELS      likewise
 *
 * Every chunk after the descriptor starts at the next memory address that is a multiple of 4096; one that would start
 * there anyway moves on by a whole 4096. The offsets therefore depend on where the buffer lies, so always take them
 * from the entries. The buffer needs no alignment. Its first 4096 bytes are cleared; gaps beyond them are not written.
 *
 * Numbers are little-endian, except in compressed parts. A tag is stored as a number too, so its letters lie in
 * memory in reverse order.
 */
#ifndef K7Z_FRAME_CONTAINER_H
#define K7Z_FRAME_CONTAINER_H

#include "decode_context.h"

#define FRAME_CONTAINER_TAG K7Z_FOURCC('Z', 'R', 'A', 'W')
#define FRAME_CONTAINER_VERSION 6u

typedef struct K7Z_PACKED FrameContainerHeader {
  uint32_t headerSize; /**< sizeof(FrameContainerHeader). */
  uint32_t tag;        /**< FRAME_CONTAINER_TAG. */
  uint32_t version;    /**< FRAME_CONTAINER_VERSION. */
  uint32_t capacity;   /**< The size of the whole buffer; UINT32_MAX if it is larger. */
  uint32_t chunkCount; /**< Entries in use. */
  uint32_t maxChunks;  /**< Entries that follow. Those not in use are 0. */
} FrameContainerHeader;
K7Z_ASSERT_SIZE(FrameContainerHeader, 24);

enum FrameChunkTag {
  /** An ImageDescriptorChunk. */
  CHUNK_IMAGE_DESCRIPTOR = K7Z_FOURCC('I', 'M', 'G', 'D'),
  /** Plus the exposure's number. What it holds is told by the descriptor's FrameFormatCode. */
  CHUNK_RAW = K7Z_FOURCC('R', 'A', 'W', '0'),
  /** The sites that the user wants repaired: an array of UserPixelPoint. */
  CHUNK_USER_PIXELS = K7Z_FOURCC('P', 'M', '0', '1'),
  /** Those of the camera's pixel map: a SensorPixelsHead, then SensorPixelPoint to the end of the chunk. */
  CHUNK_SENSOR_PIXELS = K7Z_FOURCC('P', 'M', '0', '2')
};

typedef struct K7Z_PACKED FrameContainerEntry {
  uint32_t tag;    /**< A FrameChunkTag. */
  uint32_t size;   /**< In bytes. */
  uint32_t offset; /**< From the start of the buffer. */
} FrameContainerEntry;
K7Z_ASSERT_SIZE(FrameContainerEntry, 12);

enum FrameFormatCode {
  /**
   * From the CPU decoder: planes of 16-bit samples, one after another, top row first and with no gaps. Full and half
   * size give the four planes R, G1, B and G2 of (width >> 1) x (height >> 1); the smaller modes give R, G1 and B at
   * the size of their picture. In the sensor's 2x2 cell G1 is at the top left, R to its right and B below it. Nothing
   * is applied to them: the decode context says how the samples are encoded and which planes hold differences.
   */
  FRAME_FORMAT_PLANES = 21,
  /**
   * From the GPU-preparation decoder: JPEG 2000 tiles, which fill only the beginning of the chunk. The tiles are
   * vertical strips whose margins overlap. All numbers are big-endian:
   *
   *     u8  tile count
   *     u8  0x80 | 0x20 if flipped horizontally | 0x10 if flipped vertically | 3 for the DCT codec
   *     u16 width, u16 height
   *     20 bytes for each tile:
   *       u16 x, u32 length of its stream, u8 top, bottom, left and right margin    in sensor sites
   *       u16 x, u16 width, u16 height, margins included                            in samples of a plane
   *       u8 top, bottom, left and right margin                                     at the size of the decode mode
   *     the tiles' streams, back to back: each a whole code-stream (ISO 15444-2) of the components G1, B, R and G2
   *
   * The streams are complete whatever the decode mode.
   */
  FRAME_FORMAT_JPEG2000 = 24,
  /**
   * The same for the DCT codec. Between the table and the streams lie a u8 count of components a tile, a 24-bit 1,
   * and each component's u32 length. Each component is preceded by an index of its blocks, which the stream's length
   * includes and the component's does not.
   */
  FRAME_FORMAT_DCT = 26
};

enum FrameLayoutCode {
  FRAME_LAYOUT_COMPRESSED = 0,  /**< There are no planes yet. */
  FRAME_LAYOUT_DIFFERENCES = 1, /**< R and B, and perhaps G2, hold differences from a green. */
  FRAME_LAYOUT_PLAIN = 3        /**< Every plane holds its own samples. */
};

enum FrameExposureCode { FRAME_ONE_EXPOSURE = 0, FRAME_TWO_EXPOSURES = 18 };

typedef struct K7Z_PACKED ImageDescriptorChunk {
  uint32_t formatCode; /**< A FrameFormatCode. */
  uint32_t layoutCode; /**< A FrameLayoutCode. */
  uint32_t width;      /**< Of the full-size picture, whatever the decode mode. */
  uint32_t height;
  uint8_t lensCorrectionMode; /**< 0 without a lens model. A frame submitted from memory brings none. */
  /** The frame's own, with its lens model. Of two exposures, the second's. */
  DecodeContextRecord decodeContext;
  uint32_t decodeMode;  /**< The job's, with DECODE_HALF_RES_GOOD written as DECODE_HALF_RES_PREMIUM. */
  uint8_t exposureCode; /**< A FrameExposureCode. */
} ImageDescriptorChunk;
K7Z_ASSERT_SIZE(ImageDescriptorChunk, 488);
K7Z_ASSERT_OFFSET(ImageDescriptorChunk, decodeContext, 17);
K7Z_ASSERT_OFFSET(ImageDescriptorChunk, decodeMode, 483);

/** Positions are in sensor sites, whatever the decode mode. */
typedef struct UserPixelPoint {
  uint16_t x;
  uint16_t y;
} UserPixelPoint;
K7Z_ASSERT_SIZE(UserPixelPoint, 4);

typedef struct SensorPixelsHead {
  uint32_t pointCount; /**< User and sensor points together, so not the number that follows. */
  float fixParameter;  /**< The pixel map's threshold. */
} SensorPixelsHead;
K7Z_ASSERT_SIZE(SensorPixelsHead, 8);

typedef struct SensorPixelPoint {
  uint16_t x;
  uint16_t y;
  uint16_t value; /**< How bad the site is; 65535 means that it is always to be repaired. */
} SensorPixelPoint;
K7Z_ASSERT_SIZE(SensorPixelPoint, 6);

#endif
