/**
 * The paint of colour version 5 in fixed point, as the library's own kernel reads it and as a GPU back-end receives it.
 *
 * Levels share the scale of 16-bit samples, 0..65535. Hue runs round a circle of 65536 steps, with red at 0, green at
 * 21845 and blue at 43691. Arrays of three are red, green and blue. A switch is on when it is not 0.
 */
#ifndef K7Z_GRADE_H
#define K7Z_GRADE_H

#include "base.h"

/** Values of GradeParameterBlock.filterMode. */
enum DetailFilterMode {
  DETAIL_FILTER_OFF = 0,
  DETAIL_FILTER_SIMPLE = 1,  /**< The weights give the new lightness; outside the picture counts as 0. */
  DETAIL_FILTER_EXTENDED = 2 /**< The weights give the blur of an unsharp mask; the picture's edges are mirrored. */
};

/* The block has no gaps, so its later 32-bit fields are aligned to 2 bytes only. */
#pragma pack(push, 2)

/** The values from `low` to `high`, both included. */
typedef struct GradeInterval {
  uint32_t low;
  uint32_t high;
} GradeInterval;

/** One axis of the multi-matrix. Where ranges overlap, the last one that is enabled holds. */
typedef struct HueRange {
  uint32_t enabled;
  uint32_t low; /**< The hues from `low` to `high`, both included. */
  uint32_t high;
  int32_t hueShift;
  int32_t saturationOffset; /**< Added to the saturation's gain; 1024 is 1. */
} HueRange;
K7Z_ASSERT_SIZE(HueRange, 20);

/**
 * The controls apply in this order: input bias, gain, flare and knee on RGB; hue ranges, saturation and detail on hue,
 * saturation and lightness; white clip and black on RGB again.
 */
typedef struct GradeParameterBlock {
  int32_t gain[3];      /**< 4096 is 1. */
  int16_t inputBias[3]; /**< Added before the gain. */
  int16_t flareBias[3]; /**< Added after it. */
  uint32_t kneeEnabled[3];
  uint16_t kneePoint[3];
  uint16_t kneeSlope[3];     /**< Of the excess over the point; 32768 is 1. */
  uint32_t whiteClipEnabled; /**< Switches `lightnessCeiling` and `whiteClipLevel`. */
  int32_t lightnessCeiling;  /**< What is lighter is lowered to this and loses its own saturation gain. */
  uint32_t lowKeyEnabled;
  int32_t lowKeyGain; /**< Of saturation, up to a lightness of `lowKeyThreshold`; 1024 is 1. */
  int32_t lowKeyThreshold;
  uint32_t kneeSatEnabled;
  int32_t kneeSatGain; /**< Of saturation, from a lightness of `kneeSatThreshold`; 1024 is 1. */
  int32_t kneeSatThreshold;
  int32_t saturationGain; /**< 1024 is 1. */
  HueRange hueRanges[16];
  uint32_t whiteClipLevel[3];
  int16_t blackBias[3]; /**< Added last. */

  uint32_t filterMode;      /**< A DetailFilterMode. The filter changes lightness only. */
  int32_t filterWeights[9]; /**< Row by row from the top left; 4096 is 1. */
  /** A pixel is filtered when its saturation and lightness lie in their intervals, and its hue in either of two. */
  GradeInterval filterSatRange;
  GradeInterval filterHueRangeA;
  GradeInterval filterHueRangeB;
  GradeInterval filterLightRange;
  int32_t detailLimitUp;   /**< The most detail that counts, where it brightens, */
  int32_t detailLimitDown; /**< and where it darkens. */
  int16_t detailLevel;     /**< Extended filter: 0 removes the detail, 2048 keeps it, 4096 adds it 16 times. */
  int32_t detailCoring;    /**< Detail up to this size is left alone. */
} GradeParameterBlock;
K7Z_ASSERT_SIZE(GradeParameterBlock, 508);
K7Z_ASSERT_OFFSET(GradeParameterBlock, kneeEnabled, 24);
K7Z_ASSERT_OFFSET(GradeParameterBlock, whiteClipEnabled, 48);
K7Z_ASSERT_OFFSET(GradeParameterBlock, hueRanges, 84);
K7Z_ASSERT_OFFSET(GradeParameterBlock, whiteClipLevel, 404);
K7Z_ASSERT_OFFSET(GradeParameterBlock, filterMode, 422);
K7Z_ASSERT_OFFSET(GradeParameterBlock, filterSatRange, 462);
K7Z_ASSERT_OFFSET(GradeParameterBlock, detailLevel, 502);
K7Z_ASSERT_OFFSET(GradeParameterBlock, detailCoring, 504);

#pragma pack(pop)

#endif
