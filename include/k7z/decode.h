/** Decoding a frame to finished pixels, in the calling thread's time and with all processors. */
#ifndef K7Z_DECODE_H
#define K7Z_DECODE_H

#include "clip.h"
#include "metadata.h"
#include "processing.h"

/** The size of the picture. Width and height are shifted right, so they round down. Smaller is much faster. */
enum DecodeMode {
  DECODE_FULL_RES_PREMIUM = K7Z_FOURCC('D', 'F', 'R', 'P'),
  DECODE_HALF_RES_PREMIUM = K7Z_FOURCC('D', 'H', 'R', 'P'),
  DECODE_HALF_RES_GOOD = K7Z_FOURCC('D', 'H', 'R', 'G'), /**< The same as DECODE_HALF_RES_PREMIUM. */
  DECODE_QUARTER_RES_GOOD = K7Z_FOURCC('D', 'Q', 'R', 'G'),
  DECODE_EIGHTH_RES_GOOD = K7Z_FOURCC('D', 'E', 'R', 'G'),
  DECODE_SIXTEENTH_RES_GOOD = K7Z_FOURCC('D', 'S', 'R', 'G')
};

/**
 * The layout of the picture. Rows follow one another with no gap, top row first unless BOTTOM_UP; components are in
 * the machine's byte order and alpha is opaque. Half-float pictures are scene-linear: they take white balance and
 * exposure from the settings, and neither gamma nor grade.
 */
enum OutputPixelType {
  PIXEL_BGR8 = K7Z_FOURCC('B', 'G', 'R', '8'),                 /**< 3 bytes a pixel. */
  PIXEL_BGRA8 = K7Z_FOURCC('B', 'R', 'A', '8'),                /**< 4 bytes. */
  PIXEL_BGRA8_BOTTOM_UP = K7Z_FOURCC('B', 'R', '8', 'B'),      /**< 4 bytes. */
  PIXEL_BGRA_FLOAT_BOTTOM_UP = K7Z_FOURCC('B', 'R', 'F', 'B'), /**< 16 bytes. */
  /** 4 bytes: a big-endian word with red in bits 31..22, green in 21..12 and blue in 11..2. */
  PIXEL_RGB10_PACKED = K7Z_FOURCC('D', 'P', '0', 'B'),
  PIXEL_RGB16 = K7Z_FOURCC('R', 'B', '6', 'I'),              /**< 6 bytes. */
  PIXEL_RGB16_BOTTOM_UP = K7Z_FOURCC('R', 'B', '6', 'B'),    /**< 6 bytes. */
  PIXEL_RGB16_PLANAR = K7Z_FOURCC('R', 'B', '6', 'P'),       /**< 6 bytes: all of red, then green, then blue. */
  PIXEL_RGB_HALF = K7Z_FOURCC('R', 'B', 'H', 'F'),           /**< 6 bytes. */
  PIXEL_RGB_HALF_BOTTOM_UP = K7Z_FOURCC('R', 'B', 'H', 'B'), /**< 6 bytes. */
  PIXEL_RGB_HALF_ACES = K7Z_FOURCC('R', 'B', 'H', 'A')       /**< 6 bytes, always in COLOR_SPACE_ACES_AP0. */
};

#define FRAME_DECODE_REQUEST_VERSION 3u

typedef struct FrameDecodeRequest {
  uint32_t version; /**< FRAME_DECODE_REQUEST_VERSION. */
  uint32_t size;    /**< sizeof(FrameDecodeRequest). */
  uint64_t reserved;
  uint32_t decodeMode;       /**< A DecodeMode. */
  uint32_t pixelType;        /**< An OutputPixelType. */
  void* outputBuffer;        /**< 16-byte aligned. */
  uint64_t outputBufferSize; /**< In bytes. */
  /** Null for the look that the clip was opened with. Numbers out of range are corrected in place. */
  ClipProcessingRecord* processing;
  /** Null, or how to blend the two exposures of a dual-exposure clip. The bias is corrected in place. */
  ExposureBlendRecord* blend;
  /** Null, or a store that receives the frame's metadata. */
  MetadataStoreHandle* metadata;
} FrameDecodeRequest;
K7Z_ASSERT_SIZE(FrameDecodeRequest, 64);
K7Z_ASSERT_OFFSET(FrameDecodeRequest, decodeMode, 16);
K7Z_ASSERT_OFFSET(FrameDecodeRequest, outputBuffer, 24);
K7Z_ASSERT_OFFSET(FrameDecodeRequest, processing, 40);
K7Z_ASSERT_OFFSET(FrameDecodeRequest, metadata, 56);

/**
 * Decodes one frame of the first exposure into the request's buffer. Blocks until the pixels are written.
 * Any thread may call it; decodes run one at a time.
 *
 * A clip with extended highlights blends its two exposures at full and half size, unless K7Z_ADE has switched that
 * off. A dual-exposure clip blends them when the request has a blend record. Either way the frame is decoded at colour
 * version 4, without lens correction, and the metadata is that of track 1. Except for a HOST_NO_EXT_HIGHLIGHTS host, a
 * blend record needs COLOR_VERSION_3 or COLOR_VERSION_4 in the settings, and a pixel type other than
 * PIXEL_RGB16_BOTTOM_UP, PIXEL_RGB16_PLANAR and PIXEL_RGB_HALF_BOTTOM_UP.
 *
 * @return STATUS_OK; STATUS_BAD_BUFFER if the buffer is null, too small or not 16-byte aligned; STATUS_OUT_OF_RANGE;
 *         STATUS_INVALID_PARAMETER for an unknown code, or half floats with the grade switched off;
 *         STATUS_BAD_TARGET for half floats at colour version 5; STATUS_EXPOSURE_MISMATCH for a blend of a clip that
 *         is not dual-exposure, or whose exposures lie less than a stop apart (STATUS_INTERNAL_ERROR with extended
 *         highlights); STATUS_DECODE_FAILED if the frame is damaged, which leaves other frames decodable.
 */
K7Z_API ApiStatus K7Z_AAI(ClipHandle* clip, uint64_t frame, const FrameDecodeRequest* request);

/**
 * As K7Z_AAI, for exposure track 0 or 1. A decode that blends the exposures ignores `track`.
 *
 * @return Also STATUS_INVALID_PARAMETER for another track, and STATUS_EXPOSURE_MISMATCH for track 1 of a clip that is
 *         not dual-exposure.
 */
K7Z_API ApiStatus K7Z_AAM(ClipHandle* clip, uint64_t track, uint64_t frame, const FrameDecodeRequest* request);

#endif
