#include "fileset/stacks/StackIconMaker.h"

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

TanStackIconMaker::TJob::~TJob() { delete icon; }

TanStackIconMaker::TanStackIconMaker() {
  try {
    FWorker = std::thread(&TanStackIconMaker::Run, this);
  } catch (const std::system_error&) {
    // No worker: Put makes each icon itself.
  }
}

TanStackIconMaker::~TanStackIconMaker() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStopping = true;
  }
  FChanged.notify_all();
  if (FWorker.joinable()) FWorker.join();
}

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
  job.icon = icon;
}

void TanStackIconMaker::Run() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    std::shared_ptr<TJob> job;
    FChanged.wait(lock, [&] {
      if (FStopping) return true;
      for (const auto& waiting : FJobs)
        if (!waiting->taken) {
          job = waiting;
          return true;
        }
      return false;
    });
    if (FStopping) return;
    job->taken = true;
    lock.unlock();
    Make(*job);
    lock.lock();
    job->done = true;
    FChanged.notify_all();
  }
}

void TanStackIconMaker::AttachDone(std::unique_lock<std::mutex>& lock) {
  while (!FJobs.empty() && FJobs.front()->done) {
    std::shared_ptr<TJob> job = std::move(FJobs.front());
    FJobs.pop_front();
    lock.unlock();
    if (job->icon != nullptr) job->stack->SetIconImageSequence(std::exchange(job->icon, nullptr));
    job.reset();
    lock.lock();
  }
}

void TanStackIconMaker::Put(TanPrivateIE& stack, std::string path, int32_t width, int32_t height,
                            int32_t frameNumber) {
  auto job = std::make_shared<TJob>();
  job->stack = &stack;
  job->path = std::move(path);
  job->width = width, job->height = height, job->frameNumber = frameNumber;
  if (!FWorker.joinable()) {
    Make(*job);
    if (job->icon != nullptr) stack.SetIconImageSequence(std::exchange(job->icon, nullptr));
    return;
  }
  std::unique_lock<std::mutex> lock(FMutex);
  AttachDone(lock);
  if (FJobs.size() >= kDepth) {
    FChanged.wait_for(lock, kWaitLimit, [this] { return FJobs.front()->done; });
    if (!FJobs.front()->done) FJobs.pop_front();  // given up: that stack goes without an icon
    AttachDone(lock);
  }
  FJobs.push_back(std::move(job));
  lock.unlock();
  FChanged.notify_all();
}

void TanStackIconMaker::Attach(bool all) {
  std::unique_lock<std::mutex> lock(FMutex);
  AttachDone(lock);
  while (all && !FJobs.empty()) {
    if (!FChanged.wait_for(lock, kWaitLimit, [this] { return FJobs.front()->done; })) FJobs.pop_front();
    AttachDone(lock);
  }
}

}  // namespace ORN_dicom
