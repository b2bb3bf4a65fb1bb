/**
 * The look of a picture: white balance, exposure, grade and output encoding.
 *
 * A host reads a ClipProcessingRecord from a clip, changes what the user changes, and hands it back with each decode.
 * The library brings every number into its range before using it (a value that is not a number becomes the default);
 * a code outside its enumeration fails the decode unless the field says otherwise.
 *
 * There are three generations of colour processing, and not every field applies to each:
 * - colour versions 1 to 3, the first generation: a matrix and per-channel curves;
 * - colour version 4, VYM2: scene-linear processing, a grade on Qlog10 codes, then an output transform;
 * - colour version 5: the paint controls that a broadcast camera recorded with the clip.
 */
#ifndef K7Z_PROCESSING_H
#define K7Z_PROCESSING_H

#include "base.h"

#define CLIP_PROCESSING_RECORD_VERSION 5u
#define CLIP_PROCESSING_RECORD_SIZE 400u

/** Values of ClipProcessingRecord.colorVersion. A clip raises a request to the oldest version that it supports. */
enum ColorVersionCode {
  COLOR_VERSION_OF_CLIP = 0, /**< The clip's own version. */
  COLOR_VERSION_2 = 1,       /**< First generation, 12-bit. */
  COLOR_VERSION_3 = 2,       /**< First generation, 16-bit. */
  COLOR_VERSION_4 = 3,       /**< VYM2. */
  COLOR_VERSION_5 = 4        /**< The camera's paint controls; needs a clip that recorded them. */
};

/**
 * Values of ClipProcessingRecord.gammaCurve: how output samples are encoded.
 * A colour version that lacks a curve uses its nearest one; the substitutes of version 4 are noted.
 */
enum GammaCode {
  GAMMA_LINEAR = 0,
  GAMMA_REC709 = 1,               /**< ITU-R BT.709. Version 4: GAMMA_BT1886. */
  GAMMA_VIDEO_FILM = 2,           /**< Power 2.2 with an S-curve. Version 4: GAMMA_BT1886. */
  GAMMA_LOG100 = 3,               /**< Logarithmic over two decades. Version 4: GAMMA_QLOG10. */
  GAMMA_PRINT_DENSITY_685 = 4,    /**< White at 10-bit code 685. Version 4: GAMMA_ZAVLOGFILM. */
  GAMMA_PRINT_DENSITY_985 = 5,    /**< White at 10-bit code 985. Version 4: GAMMA_ZAVLOGFILM. */
  GAMMA_PRINT_DENSITY_CUSTOM = 6, /**< From blackLevel, whiteLevel and toneGamma. Version 4: GAMMA_ZAVLOGFILM. */
  GAMMA_LOG100_FILM = 7,          /**< GAMMA_LOG100 with an S-curve. Version 4: GAMMA_BT1886. */
  GAMMA_SRGB = 8,                 /**< IEC 61966-2-1. */
  GAMMA_ZAVLOGFILM = 9,           /**< Print density with black at code 95 and white at 685. */
  GAMMA_PRINT_FILM = 10,          /**< Print density with an S-curve. Version 4: GAMMA_BT1886. */
  GAMMA_LIN_LOG_FILM = 11,        /**< Linear toe, log shoulder and an S-curve. Version 4: GAMMA_BT1886. */
  GAMMA_PRINT_FILM_STEEP = 12,    /**< GAMMA_PRINT_FILM with more contrast. Version 4: GAMMA_BT1886. */
  GAMMA_DEFAULT_LOG = 13,         /**< GAMMA_LOG100 in version 2, GAMMA_ZAVLOGFILM in later ones. */
  GAMMA_HDR2084 = 14,             /**< SMPTE ST 2084. Version 4 rolls highlights off towards peakNits. */
  GAMMA_BT1886 = 15,              /**< ITU-R BT.1886. */
  GAMMA_QLOG12 = 16,              /**< Camera log with 12 stops above mid grey. */
  GAMMA_ACES_CC = 17,             /**< ACEScc. */
  GAMMA_QLOG10 = 18,              /**< Camera log with mid grey at 1/3 and 10 stops above it. */
  GAMMA_HLG = 19,                 /**< ITU-R BT.2100 hybrid log-gamma; versions 4 and 5. */
  GAMMA_POWER_22 = 20,            /**< Power 1/2.2; version 4. */
  GAMMA_POWER_26 = 21             /**< Power 1/2.6; version 4. */
};

/**
 * Values of ClipProcessingRecord.colorSpace: the primaries and white of the output.
 * The COLOR_SPACE_LOOK_ values are first-generation renderings for BT.709 displays; later versions use
 * COLOR_SPACE_REC709 in their place.
 */
enum ColorSpaceCode {
  COLOR_SPACE_CAMERA = 0, /**< The sensor's own RGB. Versions 4 and 5: COLOR_SPACE_ZAV_WIDE_GAMUT. */
  COLOR_SPACE_REC709 = 1,
  COLOR_SPACE_LOOK_A = 2,
  COLOR_SPACE_LOOK_B = 3,
  COLOR_SPACE_SRGB = 4,
  COLOR_SPACE_ADOBE1998 = 5,
  COLOR_SPACE_LOOK_C = 6,
  COLOR_SPACE_XYZ = 7,
  COLOR_SPACE_LOOK_D = 8,
  COLOR_SPACE_LOOK_E = 9,
  COLOR_SPACE_ACES_AP0 = 10,
  COLOR_SPACE_LOOK_F = 11,
  COLOR_SPACE_LOOK_G = 12,
  COLOR_SPACE_REC2020 = 13,
  COLOR_SPACE_ACES_AP1 = 14,
  COLOR_SPACE_ZAV_WIDE_GAMUT = 15, /**< ZAVWideGamutRGB, the working space of version 4. */
  COLOR_SPACE_P3_DCI = 16,
  COLOR_SPACE_PROPHOTO = 17,
  COLOR_SPACE_P3_D65 = 18 /**< Versions 4 and 5; COLOR_SPACE_REC709 in earlier ones. */
};

/** Values of ClipProcessingRecord.outputToneMap: the contrast of a display output. */
enum ToneMap {
  TONE_MAP_LOW_CONTRAST = 0,
  TONE_MAP_MEDIUM_CONTRAST = 1,
  TONE_MAP_HIGH_CONTRAST = 2,
  TONE_MAP_NO_CONTRAST = 3
};

/** Values of ClipProcessingRecord.highlightRollOff: how early highlights bend towards the display's white. */
enum RollOff { ROLL_OFF_NONE = 0, ROLL_OFF_HARD = 1, ROLL_OFF_MEDIUM = 2, ROLL_OFF_SOFT = 3, ROLL_OFF_VERY_SOFT = 4 };

/** Values of ClipProcessingRecord.flashingPixelAdjust: the filter against single pixels that flash. */
enum FlashingPixelAdjust {
  FLASHING_PIXEL_OFF = 0,
  FLASHING_PIXEL_FPMD = K7Z_FOURCC('F', 'P', 'M', 'D'),
  FLASHING_PIXEL_FPMM = K7Z_FOURCC('F', 'P', 'M', 'M'),
  FLASHING_PIXEL_FPSG = K7Z_FOURCC('F', 'P', 'S', 'G')
};

/** Values of ClipProcessingRecord.lensCorrection. */
enum LensCorrection { LENS_CORRECTION_OF_CLIP = 0, LENS_CORRECTION_ON = 1, LENS_CORRECTION_OFF = 2 };

/** A point that steers a curve. Both coordinates run from 0 to 1. */
typedef struct ControlPoint {
  float x;
  float y;
} ControlPoint;

/**
 * A tone curve: black, toe, mid, knee and white points. The default is the identity, with points at 0, 0.25, 0.5, 0.75
 * and 1. A curve whose x values do not rise strictly is replaced by the identity.
 */
typedef struct CurvePoints {
  ControlPoint points[5];
} CurvePoints;

/** The first-generation grade of one channel. */
typedef struct LiftGammaGain {
  float lift;  /**< -1 to 1, default 0. */
  float gamma; /**< 0 to 4, default 1. */
  float gain;  /**< 0 to 2, default 1. */
} LiftGammaGain;

/** The ASC CDL of one channel: out = (in * slope + offset) ^ power, on Qlog10 codes. */
typedef struct SlopeOffsetPower {
  float slope;  /**< 0 to 2, default 1. */
  float offset; /**< -1 to 1, default 0. */
  float power;  /**< 0 to 4, default 1. */
} SlopeOffsetPower;

/** The image-processing settings of a decode. Reserved bytes are 0. */
typedef struct ClipProcessingRecord {
  uint32_t version;    /**< CLIP_PROCESSING_RECORD_VERSION. */
  uint32_t size;       /**< CLIP_PROCESSING_RECORD_SIZE. */
  uint8_t toneMapFlag; /**< Only for hosts that the handshake admits to it: version 3's legal-range curves. */
  uint8_t hdrModeFlag; /**< Likewise: adds the stops between the clip's two exposures to the exposure. */
  uint8_t reserved0[2];
  int32_t colorVersion; /**< A ColorVersionCode, default COLOR_VERSION_4. Other values give the clip's own. */

  float kelvin;     /**< Colour temperature of the light: 1700 to 100000, default 5600. */
  float tint;       /**< Green-magenta balance: -100 to 100, default 0. */
  float exposure;   /**< Compensation in stops: -7 to 7, default 0. Movie clips follow only exposureAdjust. */
  float redGain;    /**< Versions 1 to 3: 0 to 10, default 1. */
  float greenGain;  /**< Likewise. */
  float blueGain;   /**< Likewise. */
  float saturation; /**< Versions 1 to 3: 0 to 4, default 1. Version 4 has cdlSaturation. */
  float contrast;   /**< -1 to 1, default 0. */
  float brightness; /**< -10 to 10, default 0. From version 3 in tenths of a stop. Movie clips ignore it. */
  float hqv;        /**< Highlight extension of the oldest sensors: 0 to 1, default 0. */
  uint64_t iso;     /**< Snapped to the nearest third-stop value from 50 to 25600, default 800. */

  int32_t gammaCurve;    /**< A GammaCode, default GAMMA_BT1886. */
  int32_t colorSpace;    /**< A ColorSpaceCode, default COLOR_SPACE_REC709. */
  uint64_t blackLevel;   /**< Black code of GAMMA_PRINT_DENSITY_CUSTOM: 0 to 511, default 95. */
  uint64_t whiteLevel;   /**< Its white code: 512 to 1023, default 685. */
  float toneGamma;       /**< Its gamma: 0 to 2.2, default 0.6. */
  CurvePoints lumaCurve; /**< Applies to all three channels. */

  int32_t detail;               /**< Detail of the demosaic: 0 (low) to 2 (high), default 2. */
  int32_t sharpness;            /**< 0 (off) to 3, default 0. */
  int32_t denoise;              /**< 0 (off) to 6, default 0. */
  int32_t deb;                  /**< 1 runs the noise filter on the raw planes; 0, the default, does not. */
  uint32_t flashingPixelAdjust; /**< A FlashingPixelAdjust, default off. Ignored for monochrome sensors. */

  float shadow; /**< Version 3: lifts or lowers the toe, -2 to 2, default 0. */
  float vesk;   /**< Versions 1 to 3: fine exposure in stops, -8 to 8, default 0. */
  /** Versions 3 and 4: one curve for each channel, after lumaCurve. */
  CurvePoints redCurve;
  CurvePoints greenCurve;
  CurvePoints blueCurve;
  LiftGammaGain liftGammaGain[3]; /**< Version 3: red, green, blue. */

  /**
   * Version 4: 1 (the default) applies the CDL, the creative LUT, the curves and the output transform. Any other
   * value stops before them and delivers ZAVWideGamutRGB encoded as Qlog10.
   */
  int32_t gradeEnabled;
  float exposureAdjust;       /**< Versions 4 and 5: fine exposure in stops, -8 to 8, default 0. */
  float cdlSaturation;        /**< Version 4: 0 to 4, default 1. */
  SlopeOffsetPower cdlSop[3]; /**< Version 4: red, green, blue. */
  uint8_t cdlEnabled;         /**< Non-zero (the default) uses cdlSop and cdlSaturation. */
  uint8_t reserved1[3];
  uint64_t creativeLut;       /**< Handle of a loaded .cube table that works on Qlog10 codes, or 0. */
  uint8_t creativeLutEnabled; /**< Version 4: non-zero applies creativeLut. Default 0. */
  uint8_t reserved2[3];
  int32_t outputToneMap;    /**< A ToneMap, default TONE_MAP_MEDIUM_CONTRAST, which also stands in for other values. */
  int32_t highlightRollOff; /**< A RollOff, default ROLL_OFF_SOFT. Other values are not refused. */
  uint32_t peakNits;        /**< Peak luminance of GAMMA_HDR2084: 100 to 10000, default 10000. */

  uint8_t maskLineAdjust; /**< Version 4: non-zero corrects row and column patterns of the sensor. Default 0. */
  uint8_t reserved3[3];
  int32_t lensCorrection; /**< Version 4: a LensCorrection. The default and any other value follow the clip. */
} ClipProcessingRecord;
K7Z_ASSERT_SIZE(ClipProcessingRecord, CLIP_PROCESSING_RECORD_SIZE);
K7Z_ASSERT_OFFSET(ClipProcessingRecord, colorVersion, 12);
K7Z_ASSERT_OFFSET(ClipProcessingRecord, iso, 56);
K7Z_ASSERT_OFFSET(ClipProcessingRecord, lumaCurve, 92);
K7Z_ASSERT_OFFSET(ClipProcessingRecord, redCurve, 160);
K7Z_ASSERT_OFFSET(ClipProcessingRecord, liftGammaGain, 280);
K7Z_ASSERT_OFFSET(ClipProcessingRecord, cdlSop, 328);
K7Z_ASSERT_OFFSET(ClipProcessingRecord, creativeLut, 368);
K7Z_ASSERT_OFFSET(ClipProcessingRecord, outputToneMap, 380);
K7Z_ASSERT_OFFSET(ClipProcessingRecord, lensCorrection, 396);

#define EXPOSURE_BLEND_RECORD_VERSION 1u
#define EXPOSURE_BLEND_RECORD_SIZE 16u

/** Values of ExposureBlendRecord.method. */
enum BlendMethod {
  BLEND_DUVEX = K7Z_FOURCC('H', 'D', 'R', 'S'),    /**< A plain mix of the two finished pictures. */
  BLEND_VELMOTION = K7Z_FOURCC('H', 'D', 'R', 'M') /**< Merges them as linear light, before the look. */
};

/** How the two exposures of a dual-exposure clip become one picture. */
typedef struct ExposureBlendRecord {
  uint32_t version; /**< EXPOSURE_BLEND_RECORD_VERSION. */
  uint32_t size;    /**< EXPOSURE_BLEND_RECORD_SIZE. */
  uint32_t method;  /**< A BlendMethod. */
  float bias;       /**< Favours one exposure: -1 to 1. The library limits it in place. */
} ExposureBlendRecord;
K7Z_ASSERT_SIZE(ExposureBlendRecord, EXPOSURE_BLEND_RECORD_SIZE);

#endif
