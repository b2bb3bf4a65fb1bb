#include "rawproc/sinks/storing_sink.h"

namespace k7z {

StoringSink::StoringSink(OutputJob& job, size_t border, bool replicateEdges)
    : job_(job), store_(job.planeCount, job.planeWidth, job.planeHeight, border) {
  destination_.floatSamples = job.wantsFloatSamples();
  destination_.replicateEdges = replicateEdges;
  for (size_t i = 0; i < job.planeCount; ++i) destination_.planes[job.planeCount == 1 ? 1 : i] = store_[i];
}

void StoringSink::putRows(const DecodedRows& rows) { storeDecodedRows(destination_, rows); }

}  // namespace k7z
