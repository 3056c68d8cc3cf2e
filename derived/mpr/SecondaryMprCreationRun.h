// The data side of a secondary MPR series: each computed slice becomes a CT image of one new
// series (a new Series Instance UID per run, the source stack's first image as context, Instance
// Numbers 1, 2, 3 ... in slice order), renamed to a hidden ".ornkitmp" file; after the last slice
// all of them join the file set, the DICOMDIR is refreshed, the saving of the new objects starts
// and the index of the new series' first stack in the study is reported. A slice that fails ends
// the run with nothing of it left in the file set, its files or the reject folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "derived/mpr/DicomInstanceUid.h"
#include "platform/files/OwnFolders.h"

namespace ORN_dicom {
class TanDicomFileObject;
class TanDicomFileSet;
}  // namespace ORN_dicom

namespace vistrel {

// What the main window gives the run.
struct MprCreationContext {
  ORN_dicom::TanDicomFileSet* FileSet = nullptr;
  int32_t Patient = -1;
  std::string LogFile;  // the MPR log; empty: none
  std::wstring ErrorSaving = L"Some images of Secondary MPR Series were not saved.";
  std::wstring UidGenerationError = L"UID generator was not initialized.";
  // The error message box (caption "Error" or the GUI's text); empty: nothing shown.
  std::function<void(const std::wstring& text)> ShowError;
  // Starts the saving of the new objects found in the folder; empty: nothing to start.
  std::function<bool(const std::string& folder)> StartExport;
};

// The source stack (the tile's numbers) and one slice.
struct MprCreationSlice {
  int32_t Study = -1, Series = -1, Stack = -1;
  std::string MprDataPath, TargetPath;
  int32_t Index = 0;
  bool First = false, Last = false;
  std::string UserName;
  std::wstring Name, Description;
  bool Mip = false;
};

class SecondaryMprCreationRun {
 public:
  using MakerFactory = std::function<std::unique_ptr<orn_dicom::iDICOM_INSTANCE_UID>()>;
  // The UID maker is made at the first slice (by default over "Uidsmith.dll").
  explicit SecondaryMprCreationRun(MakerFactory makeMaker = {});
  ~SecondaryMprCreationRun();

  // One slice; true when it (and for the last slice the final operation) succeeded.
  // `outputStack` gets the new series' first stack index in the study after the last slice.
  bool Run(const MprCreationContext& context, const MprCreationSlice& slice, int32_t& outputStack);

  const std::string& SeriesUid() const { return FSeriesUid; }

 private:
  bool Fail(const MprCreationContext& context);
  bool Finish(const MprCreationContext& context, const MprCreationSlice& slice, int32_t& outputStack);

  MakerFactory FMakeMaker;
  std::unique_ptr<orn_dicom::iDICOM_INSTANCE_UID> FMaker;
  std::string FSeriesUid;
  std::unique_ptr<ORN_dicom::TanDicomFileObject> FSource;
  // The run's slices under their new names, with the identity of the file each one wrote.
  struct RenamedSlice {
    std::string Path;
    platform::FileIdentity Identity;
  };
  std::vector<RenamedSlice> FRenamed;
  int32_t FNextInstance = 1;
};

}  // namespace vistrel
