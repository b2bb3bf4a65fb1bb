#pragma once

#include "image/output_job.h"
#include "rawproc/image_source.h"

namespace k7z {

// The end of every sink's finish: runs the kernel of the job's colour version over the image, into the host's buffer.
// The job's interPlaneMode and sampleEncoding say what the image's samples are; its plane size becomes the image's.
// False if the pixels were not all written: tables or a pixel layout are missing, or memory ran out. The lens
// correction comes first, if the job asks for it and its model makes sense; it throws std::bad_alloc.
[[nodiscard]] bool runOutputStage(OutputJob& job, const ImageSource& image);

}  // namespace k7z
