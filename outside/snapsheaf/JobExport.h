// Writes the pictures of a job: every image of every stack drawn at the stack's size under the
// image's own window (or the window a presentation state of the stack gives it), with the
// information overlay when asked, as a JPEG or BMP file in the job's folder.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "derived/export/ExportJob.h"

namespace snapsheaf {

struct ExportCounts {
  int32_t Written = 0;
  int32_t Failed = 0;
};

// The file name of image `image` (0-based) of stack `stack` (0-based, counted over the whole
// job) of a series: "<series number>_<stack>_<image>" with 3 and 4 digits, and the extension.
std::string PictureFileName(const std::string& seriesNumber, int32_t stack, int32_t image, bool jpeg);

// The top-left text (the patient) cut so that it does not run into the top-right text (the
// image number) on a picture `width` pixels wide.
std::string FittedTopLeft(const std::string& topLeft, const std::string& topRight, int width);

// Exports every image of the job; a picture that cannot be made is named on `log` and the
// others are still written.
ExportCounts ExportJobPictures(const ORN_xml::TanJobInfo& job, std::ostream& log);

}  // namespace snapsheaf
