/*
 * Gives hosts the audio of a loaded clip: its layout, its samples and its channel gains. Without a
 * clip the plain questions answer 0 and the reads answer STATUS_NOT_LOADED. Reading by block and
 * reading by sample each come in two forms, which differ only in the options they pass on.
 */
#include <k7z/audio.h>

#include "frame/clip_access.h"
#include "runtime/numbers.h"

using namespace k7z;

uint32_t K7Z_AAY(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.audio().audioChannelCount(); });
}

uint64_t K7Z_ABA(ClipHandle* handle) {
  return askClip(handle, [](LoadedClip& clip) { return clip.reader().files().totalAudioSamples(); });
}

// The buffer size is the largest block rounded up to a multiple of 512, so 1000 bytes give 1024.
// It stays unwritten if no clip is loaded.
uint64_t K7Z_AAZ(ClipHandle* handle, uint64_t* bufferSize) {
  if (!bufferSize) return 0;
  return askClip(handle, [&](LoadedClip& clip) {
    *bufferSize = roundUp(clip.reader().files().maxAudioBlockSize(), 512);
    return clip.reader().files().audioBlockCount();
  });
}

ApiStatus K7Z_AAJ(ClipHandle* handle, uint64_t block, void* buffer, uint64_t* size, const int32_t* levels) {
  return clipStatus(handle, [&](LoadedClip& clip) {
    return clip.audio().readAudioBlock(block, buffer, size, {.hostLevels = levels});
  });
}

ApiStatus K7Z_AAK(ClipHandle* handle, uint64_t first, uint64_t* count, void* buffer, uint64_t bufferSize,
                  const int32_t* levels) {
  return clipStatus(handle, [&](LoadedClip& clip) {
    return clip.audio().readAudioSamples(first, count, buffer, bufferSize, {.hostLevels = levels});
  });
}

// Reads as K7Z_AAJ does, but asks for samples without gain and so takes no levels.
ApiStatus K7Z_ADF(ClipHandle* handle, uint64_t block, void* buffer, uint64_t* size) {
  return clipStatus(
      handle, [&](LoadedClip& clip) { return clip.audio().readAudioBlock(block, buffer, size, {.ungained = true}); });
}

ApiStatus K7Z_ADG(ClipHandle* handle, uint64_t first, uint64_t* count, void* buffer, uint64_t bufferSize) {
  return clipStatus(handle, [&](LoadedClip& clip) {
    return clip.audio().readAudioSamples(first, count, buffer, bufferSize, {.ungained = true});
  });
}

float K7Z_ADH(ClipHandle* handle, uint64_t channel) {
  return askClip(handle, [&](LoadedClip& clip) { return clip.audio().audioChannelGain(channel); });
}

// Without a clip this answers 0, which is also a valid gain in dB.
int32_t K7Z_ADI(ClipHandle* handle, uint64_t channel) {
  return askClip(handle, [&](LoadedClip& clip) { return clip.audio().audioChannelGainDb(channel); });
}
