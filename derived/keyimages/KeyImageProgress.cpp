#include "derived/keyimages/KeyImageProgress.h"

#include "fileset/proxy/ProxyCodes.h"

namespace ORN_key_images {

void TanKeyImageProgress::AddBatch(int32_t count, bool syncProgress) {
  if (count <= 0) return;
  FMax += count;
  FMin = 1;
  if (syncProgress) FProgress = FReported;
  FVisible = true;
}

bool TanKeyImageProgress::WithdrawBatch(int32_t count) {
  if (count > 0) FMax -= count;
  if (FMax < 1) FMax = 1;
  if (FReported < FMax) {
    if (FProgress > FMax) FProgress = FMax;
    return true;
  }
  FAllSucceeded = true;
  FReported = 1;
  FMin = FMax = FProgress = 1;
  FVisible = false;
  return false;
}

TanKeyImageProgress::TOutcome TanKeyImageProgress::Report(int64_t result) {
  if (result != ORN_dicom::proxy_code::kDone) FAllSucceeded = false;
  ++FReported;
  FProgress = FReported;
  // A report that no batch expected ends the run too (">=", not "=="). The saver stores every
  // marked file of its folder, also those of a batch whose hand-over was refused and withdrawn,
  // so more reports may come than were expected: with the count past the maximum, no later
  // batch ever reached it, and its gauge never ended.
  if (FProgress < FMax) return TOutcome::Running;
  const TOutcome outcome = FAllSucceeded ? TOutcome::Succeeded : TOutcome::Failed;
  FAllSucceeded = true;
  FReported = 1;
  FMin = FMax = FProgress = 1;
  FVisible = false;
  return outcome;
}

}  // namespace ORN_key_images
