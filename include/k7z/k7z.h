/**
 * The K7Z decoder library: everything that a host sees. Compiles as C99 and as C++.
 *
 * Start with base.h for the conventions that every export follows, then handshake.h for loading the library.
 */
#ifndef K7Z_K7Z_H
#define K7Z_K7Z_H

#include "async.h"
#include "audio.h"
#include "base.h"
#include "clip.h"
#include "color_tools.h"
#include "decode.h"
#include "decode_context.h"
#include "frame_container.h"
#include "grade.h"
#include "handshake.h"
#include "io.h"
#include "look.h"
#include "lut.h"
#include "metadata.h"
#include "processing.h"
#include "raw_frame.h"
#include "stream.h"
#include "tracks.h"
#include "writing.h"

#endif
