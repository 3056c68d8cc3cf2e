/*
 * Makes stack icons on one worker thread and hands them back to the thread that owns the stack
 * records. Put queues a job, Make fills in its icon on the worker, and AttachOne moves the icon
 * into the record when the job is taken back. Only Put and Attach touch the records, so both
 * belong on the owning thread, and Attach(true) must run before the records go away.
 */
#include "fileset/stacks/StackIconMaker.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

#include "dicom/elements/element/iDDE.h"
#include "dicom/entities/records/TanPrivateIE.h"
#include "dicom/io/file/TanDicomFileObject.h"
#include "fileset/stacks/StackIcon.h"

namespace ORN_dicom {

namespace {
thread_local TanStackIconMaker* t_current = nullptr;
}  // namespace

bool MakeStackIconOfFile(const std::string& path, int32_t width, int32_t height, int32_t frameNumber, iDDE*& out) {
  out = nullptr;
  TanDicomFileObject file;
  if (!file.LoadFromFile(path, false).empty()) return false;
  return MakeStackIcon(file, width, height, frameNumber, out);
}

TanStackIconMaker::TanStackIconMaker() {
  try {
    FHandOver = std::make_unique<platform::OrderedHandOver<TJob>>(1, kDepth, &TanStackIconMaker::Make);
  } catch (const std::system_error&) {
    // No worker: Put makes each icon itself.
  }
}

// The hand-over makes none of the icons still waiting and joins its worker.
TanStackIconMaker::~TanStackIconMaker() = default;

// Scopes can nest: each remembers the maker it replaced and its destructor puts that one back, so
// they must close in reverse order on the same thread.
TanStackIconMaker::Scope::Scope(TanStackIconMaker& maker) : FPrevious(t_current) { t_current = &maker; }
TanStackIconMaker::Scope::~Scope() { t_current = FPrevious; }
TanStackIconMaker* TanStackIconMaker::Current() { return t_current; }

void TanStackIconMaker::Make(TJob& job) {
  iDDE* icon = nullptr;
  try {
    if (!MakeStackIconOfFile(job.path, job.width, job.height, job.frameNumber, icon)) icon = nullptr;
  } catch (...) {
    // Out of memory while reading the image: the stack goes without an icon.
    icon = nullptr;
  }
  // Null here means no icon was made, and AttachOne then leaves the record alone.
  job.icon.reset(icon);
}

void TanStackIconMaker::AttachOne(TJob& job) {
  if (job.icon != nullptr) job.stack->SetIconImageSequence(job.icon.release());
}

void TanStackIconMaker::AttachDone() {
  TJob job;
  while (FHandOver->Take(job, std::chrono::nanoseconds::zero())) AttachOne(job);
}

void TanStackIconMaker::Put(TanPrivateIE& stack, std::string path, int32_t width, int32_t height,
                            int32_t frameNumber) {
  TJob job;
  job.stack = &stack;
  job.path = std::move(path);
  job.width = width, job.height = height, job.frameNumber = frameNumber;
  if (!FHandOver) {
    Make(job);
    AttachOne(job);
    return;
  }
  AttachDone();
  // The queue is full, so the oldest job is waited for to make room.
  if (FHandOver->Pending() >= kDepth) {
    TJob first;
    if (FHandOver->Take(first, kWaitLimit)) AttachOne(first);
    else FHandOver->Drop();  // given up: that stack goes without an icon
    AttachDone();
  }
  // The job holds a plain pointer to the stack record, which must stay at its address until the
  // icon is attached or dropped.
  FHandOver->Put(std::move(job), 0, &TanStackIconMaker::AttachOne);
}

void TanStackIconMaker::Attach(bool all) {
  if (!FHandOver) return;
  AttachDone();
  // Each round takes or drops the front job, so Pending falls and the loop ends even if icons fail
  // to arrive.
  while (all && FHandOver->Pending() > 0) {
    TJob first;
    if (FHandOver->Take(first, kWaitLimit)) AttachOne(first);
    else FHandOver->Drop();
    AttachDone();
  }
}

}  // namespace ORN_dicom
