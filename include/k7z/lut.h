/** 3D lookup tables: the user's own, and the output transform of colour version 4 for use elsewhere. */
#ifndef K7Z_LUT_H
#define K7Z_LUT_H

#include "processing.h"

/**
 * Loads a .cube file with an edge of 17 to 65. A file that is already loaded keeps its handle while it is unchanged;
 * one that has been edited since is read again, under a new handle, and the old handle still names the old table. A
 * file edited back to a text whose table is still loaded gives that table's handle again. A loaded file on disk whose
 * size and times show that it has not changed since it was read is not read again; one that a host's IoInterface
 * serves is read on every load, and told apart by its text.
 *
 * @param path      Tried as it is if it names a folder, then by its file name beside `basePath`, then by that alone.
 *                  A relative name is taken from the current folder. A place where there is no such file, or that
 *                  this user may not open, is passed over, and so is one whose file is there but cannot be read.
 * @param basePath  Null, or a folder ending in '/', or a file in that folder.
 * @return A handle for ClipProcessingRecord.creativeLut; 0 on failure. Release it once for each load.
 */
K7Z_API uint64_t K7Z_HAA(const char* path, const char* basePath);

/**
 * The file that a table was read from, valid until the table is released: its absolute path, or, for a file that a
 * host's IoInterface served, the name that the interface was given. K7Z_HAA loads it again from any current folder,
 * and a saved look stores it. Null for an unknown handle.
 */
K7Z_API const char* K7Z_HAB(uint64_t lut);

/** A table's edge length. 0 for an unknown handle. */
K7Z_API uint32_t K7Z_HAD(uint64_t lut);

/**
 * Releases one load of a table and sets `*lut` to 0. A table that an open clip uses stays loaded as long as look.h
 * says for K7Z_AAO and K7Z_AAN. Released handles are never given out again, and a ClipProcessingRecord whose
 * creativeLut names a released table decodes as one without a creative LUT; K7Z_AAP stores its file only for a handle
 * that K7Z_AAN gave. A handle that K7Z_AAN gives for a look whose file gave no table names that file and no table, as
 * look.h says: it is left alone here.
 */
K7Z_API void K7Z_HAC(uint64_t* lut);

/** One of the LUT_ values. */
typedef uint32_t LutWriteStatus;
enum K7Z_UINT32 {
  LUT_WRITTEN = 2,
  LUT_BAD_ARGUMENTS = 5, /**< A null folder, an edge outside 17..65, GAMMA_ACES_CC or an unknown gamma. */
  LUT_WRITE_FAILED = 7,  /**< No file is left. */
  LUT_WRITE_ERROR = 9    /**< Something unexpected, such as a lack of memory. */
};

/**
 * Writes the transform from Qlog10 codes of ZAVWideGamutRGB to an output as a .cube file, whose name states the
 * settings. The folder must exist. The file does not go through the host's IoInterface.
 *
 * @param edge  17 to 65.
 * The remaining arguments are the ClipProcessingRecord fields of those names, except that an unknown tone map adds no
 * contrast.
 */
K7Z_API LutWriteStatus K7Z_HAE(const char* folder, uint32_t edge, int32_t colorSpace, int32_t gammaCurve,
                               int32_t outputToneMap, int32_t highlightRollOff, uint32_t peakNits);

/**
 * Computes the same transform into memory.
 *
 * @param lattice      Receives edge^3 red, green and blue triples, with the red index running fastest.
 * @param curve        Null, or receives the tone map as a curve from 0 to 1. The lattice then leaves the tone map out.
 * @param curveLength  With a curve: 1024 to 65536.
 * @param curveScale   With a curve: at least 1, the factor on its values. The ramp of a log output is not scaled.
 * @return 1 if computed; 0, with nothing written, for bad arguments.
 */
K7Z_API ApiBool K7Z_HAF(float* lattice, uint32_t edge, float* curve, uint32_t curveLength, int32_t curveScale,
                        int32_t colorSpace, int32_t gammaCurve, int32_t outputToneMap, int32_t highlightRollOff,
                        uint32_t peakNits);

#endif
