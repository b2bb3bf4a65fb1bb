#pragma once

#include "image/frame_sink.h"
#include "image/output_job.h"
#include "rawproc/planes/plane_store.h"

namespace k7z {

// Base of the sinks that make pictures: keeps the delivered rows in planes of the job's plane size until the finish.
class StoringSink : public FrameSink {
 public:
  void putRows(const DecodedRows& rows) final;

 protected:
  // Of the job's planeCount planes, 4 are kept as R, G1, B, G2; 3 as R, G1, B; 1 is G1 alone.
  // With replicateEdges the border is 2, and its columns are filled as the rows come in.
  StoringSink(OutputJob& job, size_t border, bool replicateEdges = false);

  OutputJob& job() const { return job_; }
  const PlaneStore& store() const { return store_; }

 private:
  OutputJob& job_;
  PlaneStore store_;
  RowDestination destination_;
};

}  // namespace k7z
