/** What a host or a GPU back-end needs to develop a clip's raw planes itself. */
#ifndef K7Z_DECODE_CONTEXT_H
#define K7Z_DECODE_CONTEXT_H

#include "decode.h"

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

#endif
