/** What a host or a GPU back-end needs to develop a clip's raw planes itself. */
#ifndef K7Z_DECODE_CONTEXT_H
#define K7Z_DECODE_CONTEXT_H

#include "decode.h"
#include "grade.h"

#define DECODE_CONTEXT_RECORD_SIZE 466u
#define DECODE_CONTEXT_RECORD_CODE K7Z_FOURCC('Z', 'C', 'S', 'D')

/* These records have no gaps and no alignment. */
#define K7Z_PACKED __attribute__((packed))

/** The levels and white balance of a movie clip's sensor. */
typedef struct K7Z_PACKED MovieSensorLevels {
  uint32_t exposureIndex; /**< ISO. */
  uint16_t blackCode;     /**< Black, 18% grey and white as 16-bit codes. */
  uint16_t greyCode;
  uint16_t whiteCode;
  float redGain;
  float blueGain;
} MovieSensorLevels;

/** The colour of a movie clip's sensor. */
typedef struct K7Z_PACKED MovieColorModel {
  uint16_t exposureProgram;
  uint8_t whiteBalanceMode;
  uint8_t pointCount;        /**< How many of the following are in use; more than 10 counts as 10. */
  uint16_t temperatures[10]; /**< In Kelvin, each with the gains that make a grey neutral. */
  float redGains[10];
  float blueGains[10];
  MovieSensorLevels clipLevels;
  float cameraToXyz[9]; /**< Row by row. */
  float kelvin;
  MovieSensorLevels frameLevels; /**< Those of the frame that the record came with; otherwise the clip's again. */
} MovieColorModel;
K7Z_ASSERT_SIZE(MovieColorModel, 180);

/**
 * All that colour processing needs from the header of a clip or frame. It holds no pointer, so it may be copied and
 * outlives its clip. Flags are 0 or 1.
 */
typedef struct K7Z_PACKED DecodeContextRecord {
  uint32_t size;         /**< DECODE_CONTEXT_RECORD_SIZE. */
  uint32_t code;         /**< DECODE_CONTEXT_RECORD_CODE. */
  uint32_t blackLevel;   /**< In 12-bit codes. */
  uint32_t colorVersion; /**< The lowest that the clip allows: the version itself, not a ColorVersionCode. */
  uint32_t nativeIso;
  uint32_t reserved;
  /** 0: linear. 1: light is sample^2 / 65535. 2: the DCT codec's own curve. 3: light is sample^2 / 65536. */
  uint32_t sampleEncoding;
  uint32_t sensitivity;
  uint8_t lookFromHeader;  /**< The camera chose the gamma and the colour space. */
  uint8_t monochrome;      /**< The sensor has no colour filters. */
  uint8_t laterSensor;     /**< `sensorCode` is above 5. */
  uint8_t laterHeader;     /**< The clip is of version 5 or later. */
  uint8_t greenDifference; /**< Not only red and blue are stored as differences from a green, but the other green. */
  uint8_t plainPlanes;     /**< No plane is stored as a difference. */
  float sensorFactors[2];
  float exposureStops;     /**< Between the two exposures of a clip that has two. */
  float calibrationKey;    /**< Picks within a family of calibrations. */
  int32_t calibrationMode; /**< -1 unless the calibration is one of a family. */
  float exposureRatio;     /**< 2 ^ exposureStops if those exceed 0.99, else 0. */
  uint32_t filterIndex;    /**< The optical low-pass filter. */
  int32_t colorScience;    /**< Names a built-in calibration, unless bit 28 is set. */
  uint8_t sensorCode;      /**< 128 for movie clips. */
  union K7Z_PACKED {
    /** 45 big-endian floats, for three lights: their white gains, their camera-to-XYZ matrices, and their XYZ. */
    uint8_t calibration[180];
    MovieColorModel movie; /**< In its place for movie clips. */
  } color;
  uint16_t gradeSectionMask; /**< 0, like the next two, unless the camera recorded its paint controls. */
  uint8_t gradeDetailForm;
  uint8_t gradeRecord[188];
  /** The lens model: 0 unless the record came with an asynchronously decoded frame. */
  float lensCenter[2];
  float lensCoefficients[4];
} DecodeContextRecord;
K7Z_ASSERT_SIZE(DecodeContextRecord, DECODE_CONTEXT_RECORD_SIZE);
K7Z_ASSERT_OFFSET(DecodeContextRecord, lookFromHeader, 32);
K7Z_ASSERT_OFFSET(DecodeContextRecord, exposureStops, 46);
K7Z_ASSERT_OFFSET(DecodeContextRecord, color, 71);
K7Z_ASSERT_OFFSET(DecodeContextRecord, gradeSectionMask, 251);
K7Z_ASSERT_OFFSET(DecodeContextRecord, lensCenter, 442);

/** A new record for the clip, to be freed with K7Z_SAC. Null if no clip is loaded. */
K7Z_API DecodeContextRecord* K7Z_ACB(ClipHandle* clip);

/** Frees a record that K7Z_ACB made. */
K7Z_API void K7Z_SAC(DecodeContextRecord* context);

/**
 * Builds the colour processing that a decode with these settings would use, and copies it out.
 *
 * The processing is of the colour version that the record's colorVersion names, which must be neither
 * COLOR_VERSION_OF_CLIP nor lower than the clip allows. An output that the version has no use for may be null.
 *
 * - Versions 2 and 3: multiply the camera's codes by `matrix` and look each channel up in its own table. The tables
 *   have 4096 floats at version 2 and 65536 at version 3. For half floats they begin with 65536 half-float codes.
 * - Version 4: multiply the camera's 16-bit codes by `matrix`, look them up in `firstTable` (65536 floats: Qlog10, with
 *   the red channel's CDL), and look the result up in `lut3d`. `secondTable` is not used. `thirdTable` receives the
 *   output value of each 16-bit code: 65536 floats, or for half floats 65536 half-float codes.
 * - Version 5: `matrix`, the three tables of 65536 floats and `gradeBlock` are the inputs of the paint controls.
 *
 * @param record      Numbers out of range are corrected in place.
 * @param pixelType   An OutputPixelType. It only matters whether that is a half-float type.
 * @param decodeMode  From version 4 on: with DECODE_FULL_RES_PREMIUM and DECODE_HALF_RES_PREMIUM the matrix leaves out
 *                    `whiteGains`, which are to be applied before the demosaic; DECODE_HALF_RES_GOOD is refused.
 * @param packed      Version 4: non-zero follows each triple of `lut3d` with a 1. Must be 0 below version 4.
 * @param matrix      Three rows of red, green and blue factors and an offset, which is a fraction of 65535. With
 *                    COLOR_VERSION_5, nine floats without the offsets.
 * @param lut3d       Version 4: 33^3 red, green and blue triples, with the red index running fastest.
 * @param clipLevels  Optional: the three levels at which a white clips.
 * @param whiteGains  Versions 4 and 5: the three white-balance gains.
 * @param extra       Version 4, optional: the Qlog10 code at which the first channel clips, the factor from the
 *                    matrix's output to scene light, and that code before the matrix.
 * @return STATUS_OK; STATUS_INVALID_PARAMETER for a code or version that cannot be used, a null output that is needed,
 *         or half floats with the grade switched off; STATUS_BAD_TARGET for half floats at version 5;
 *         STATUS_INTERNAL_ERROR for a null or damaged context. No output is written on failure.
 */
K7Z_API ApiStatus K7Z_SAD(const DecodeContextRecord* context, ClipProcessingRecord* record, uint32_t pixelType,
                          uint32_t decodeMode, int32_t packed, float* matrix, void* firstTable, void* secondTable,
                          void* thirdTable, float* lut3d, float* clipLevels, float* whiteGains, float* extra,
                          GradeParameterBlock* gradeBlock);

/** A matrix, row by row, and its inverse. */
typedef struct InvertibleMatrix {
  float forward[9];
  float inverse[9];
} InvertibleMatrix;

/** Camera RGB reaches ZAVWideGamutRGB through one of `whiteBalance`, then `camera`. It has no RecordHeader. */
typedef struct ColorMatricesRecord {
  uint8_t valid[2];    /**< Which of `whiteBalance` are set; the others are 0. */
  uint8_t reserved[2]; /**< Left as they are. */
  InvertibleMatrix camera;
  InvertibleMatrix whiteBalance[2]; /**< For frames whose calibration key is 0, and for those where it is above. */
} ColorMatricesRecord;
K7Z_ASSERT_SIZE(ColorMatricesRecord, 220);

/**
 * The camera's matrices at the record's kelvin and tint, for the two sensors (codes 16 and 17) whose calibration can
 * switch between two sets.
 *
 * @param frame   A frame, for the set that it uses. Or -1 for the clip: the set that it starts with and, for the one
 *                camera model that switches within a clip, the other if a search of its frames finds it.
 * @param record  Must hold COLOR_VERSION_4, COLOR_SPACE_ZAV_WIDE_GAMUT and GAMMA_QLOG10. Its header is not checked.
 * @return STATUS_OK; STATUS_INVALID_PARAMETER for another record or a null pointer; STATUS_NOT_SUPPORTED for another
 *         sensor, a frame that is not there or cannot be read, or an unknown calibration.
 */
K7Z_API ApiStatus K7Z_ADB(ClipHandle* clip, int64_t frame, const ClipProcessingRecord* record,
                          ColorMatricesRecord* matrices);

#endif
