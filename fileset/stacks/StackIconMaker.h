// The icons of a file set's stack building made on a thread of their own while the next series
// are grouped: reading an image whole and drawing its icon is the larger part of a series'
// stack building after the grouping. While a maker's Scope is open on a thread, the regular
// stack building of that thread hands each stack's icon here (its file and frame, chosen as it
// would make it itself) instead of making it; Attach puts the icons made into their stack
// records, in the order they were handed over, on the thread that owns the records. One worker
// makes them one after another, as the builder did, so the icon library is used by one thread
// at a time: nothing else may make icons while a scope is open. At most kDepth icons wait; the
// destructor makes none of those still waiting and joins the worker on every path (the worker,
// the order and the bound are those of platform::OrderedHandOver).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "dicom/elements/element/iDDE.h"
#include "platform/core/OrderedHandOver.h"

namespace ORN_dicom {

class TanPrivateIE;

// The icon of the image at path (the whole file read) into out; false when none was made.
bool MakeStackIconOfFile(const std::string& path, int32_t width, int32_t height, int32_t frameNumber, iDDE*& out);

class TanStackIconMaker {
 public:
  static constexpr std::size_t kDepth = 8;
  // The longest wait for one icon: making one is linear and bounded; past it that stack goes
  // without its icon. It is not made on the waiting thread: the icon library's operations
  // client is one per process, and the worker may still be using it.
  static constexpr std::chrono::seconds kWaitLimit{600};

  TanStackIconMaker();
  ~TanStackIconMaker();
  TanStackIconMaker(const TanStackIconMaker&) = delete;
  TanStackIconMaker& operator=(const TanStackIconMaker&) = delete;

  // The maker the stack building of this thread hands its icons to, for the scope's life.
  class Scope {
   public:
    explicit Scope(TanStackIconMaker& maker);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    TanStackIconMaker* FPrevious;
  };
  // The maker of the open scope on this thread; null when none is open.
  static TanStackIconMaker* Current();

  // Hands over the icon of the stack record; waits (attaching what is made) while kDepth wait.
  void Put(TanPrivateIE& stack, std::string path, int32_t width, int32_t height, int32_t frameNumber);
  // Attaches the icons made so far, in order; with all, waits for every one handed over.
  void Attach(bool all);

 private:
  struct TJob {
    TanPrivateIE* stack = nullptr;
    std::string path;
    int32_t width = 0, height = 0, frameNumber = 0;
    std::unique_ptr<iDDE> icon;  // made
  };
  static void Make(TJob& job);
  // Puts a job's icon into its stack record.
  static void AttachOne(TJob& job);
  // Attaches the icons made at the front of the order.
  void AttachDone();

  // Null where no thread could be started: Put makes each icon itself.
  std::unique_ptr<platform::OrderedHandOver<TJob>> FHandOver;
};

}  // namespace ORN_dicom
