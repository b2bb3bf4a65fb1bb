/*
 * Sets up the planes of a job and the destination that describes them, through which each delivery
 * of decoded rows is then stored.
 */
#include "rawproc/sinks/storing_sink.h"

namespace k7z {

StoringSink::StoringSink(OutputJob& job, size_t border, bool replicateEdges)
    : job_(job), store_(job.planeCount, job.planeWidth, job.planeHeight, border) {
  destination_.floatSamples = job.wantsFloatSamples();
  destination_.replicateEdges = replicateEdges;
  // A lone plane is entered at its slot's index, though the store holds it at 0.
  const size_t first = job.planeCount == 1 ? kPlaneOfSlot[0] : 0;
  for (size_t i = 0; i < job.planeCount; ++i) destination_.planes[first + i] = store_[i];
}

void StoringSink::putRows(const DecodedRows& rows) { storeDecodedRows(destination_, rows); }

}  // namespace k7z
