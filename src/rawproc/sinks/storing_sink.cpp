#include "rawproc/sinks/storing_sink.h"

namespace k7z {

StoringSink::StoringSink(OutputJob& job, size_t planeCount, size_t border, bool replicateEdges)
    : job_(job), store_(planeCount, job.planeWidth, job.planeHeight, border) {
  job.planeCount = planeCount;
  destination_.floatSamples = job.wantsFloatSamples();
  destination_.replicateEdges = replicateEdges;
  for (size_t i = 0; i < planeCount; ++i) destination_.planes[planeCount == 1 ? 1 : i] = store_[i];
}

void StoringSink::putRows(const DecodedRows& rows) { storeDecodedRows(destination_, rows); }

}  // namespace k7z
