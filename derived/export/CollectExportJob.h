// The job of a series or study export collected from the file set: per display stack the image
// files in stack order with their frames, the presentation states it refers to, and the size
// of its pictures.
#pragma once

#include <cstdint>
#include <string>

#include "derived/export/ExportJob.h"

namespace ORN_dicom {
class TanDicomFileSet;
}

namespace ORN_xml {

struct TanJobScope {
  ORN_dicom::TanDicomFileSet* FileSet = nullptr;
  int32_t Patient = -1;  // the current patient, negative for every patient
  int32_t Study = -1;    // negative for every study of the patient
  int32_t Series = -1;   // negative for every series of the study
  // The picture size when the images do not give it: the active frame's work area.
  int32_t DefaultColumns = 512, DefaultRows = 512;
  // The "<program>Base.ini" beside the executable ([EXPORT JPEG SERIES] MinSize and
  // UseDicomResolution, read at each use).
  std::string SettingsFile;
};

// Appends the patients of the scope to the job. Records left without content are removed;
// indexes outside the lists are skipped (nothing collected for them).
void CollectExportJob(const TanJobScope& scope, TanJobInfo& job);

// The picture size of a stack whose first image has `rows` x `columns` under the smallest
// side `minSize` (0: the image's own size); false when the image gives no size.
bool JobPictureSize(int32_t rows, int32_t columns, int32_t minSize, int32_t& outRows, int32_t& outColumns);

// The settings file of the running program: its path with the extension replaced by "Base.ini".
std::string ExportSettingsFile();

}  // namespace ORN_xml
