// The error guard: message, flag and code, the history window, the callback that can withdraw
// an error, HRESULT names and system texts.
#include <gtest/gtest.h>

#include "gui/support/ErrorGuard.h"
#include "platform/core/LastError.h"

namespace app {
namespace {

namespace hr = platform::com::hr;

// Drives the error guard through its public calls and checks the three places where an error
// shows: the pending message and flag, which popping empties, the history, and the callback. The
// recording callback writes what it receives into a struct passed as its context, and that struct
// also decides whether the error is withdrawn. Most tests begin with a fresh guard, because
// pending errors and history carry over from one call to the next.
TEST(ErrorGuardTest, FreshGuardAndPopping) {
  TErrorGuard guard;
  EXPECT_EQ(guard.PopMessage(), L"");
  EXPECT_FALSE(guard.PopErrorFlag());
  EXPECT_EQ(guard.GetHistoryMessage(0), L"");

  guard.SetError(L"A", 7);
  EXPECT_TRUE(guard.PopErrorFlag());
  EXPECT_FALSE(guard.PopErrorFlag());
  EXPECT_EQ(guard.PopMessage(), L"A");
  EXPECT_EQ(guard.PopMessage(), L"");
}

// Check returns its condition. A false one also clears the error left pending by the call before,
// so a flag has to be popped before the next Check.
TEST(ErrorGuardTest, CheckClearsOnFalseButKeepsHistory) {
  TErrorGuard guard;
  guard.EnableHistory(5);
  EXPECT_TRUE(guard.Check(true, L"first", 3));
  EXPECT_FALSE(guard.Check(false, L"unused", 4));
  EXPECT_FALSE(guard.PopErrorFlag());
  EXPECT_EQ(guard.PopMessage(), L"");
  EXPECT_EQ(guard.GetHistoryMessage(0), L"first");
  EXPECT_EQ(guard.GetHistoryMessage(1), L"");  // past the end: empty, never read beyond
}

// Holds the last call's arguments and the number of calls; withdraw is set by the test and
// returned to the guard.
struct Seen {
  int calls = 0;
  int32_t code = 0;
  std::wstring message;
  bool withdraw = false;
};

// The context is the pointer given to SetCallback, so the Seen object must outlive the guard's use
// of it. Returning true withdraws the error.
bool Record(void* context, int32_t code, std::wstring message) {
  auto* seen = static_cast<Seen*>(context);
  ++seen->calls;
  seen->code = code;
  seen->message = message;
  return seen->withdraw;
}

// The result is true for failure codes alone. S_FALSE and 2 are success codes, so they return
// false, yet they are recorded with a name like the others. Fail has no name of its own and reads
// UNKNOWN_ERROR.
TEST(ErrorGuardTest, HResultNamesAndCodes) {
  struct Case {
    HRESULT hr;
    const wchar_t* name;
    bool result;
  } cases[] = {
      {hr::False, L"S_FALSE", false},
      {hr::Fail, L"UNKNOWN_ERROR", true},
      {hr::OutOfMemory, L"E_OUTOFMEMORY", true},
      {hr::InvalidArg, L"E_INVALIDARG", true},
      {hr::Unexpected, L"E_UNEXPECTED", true},
      {hr::ClassNotRegistered, L"REGDB_E_CLASSNOTREG", true},
      {hr::NoAggregation, L"CLASS_E_NOAGGREGATION", true},
      {2, L"UNKNOWN_ERROR", false},
  };
  for (const auto& c : cases) {
    TErrorGuard guard;
    Seen seen;
    guard.SetCallback(&Record, &seen);
    EXPECT_EQ(guard.CheckHResult(c.hr, L"P "), c.result) << c.name;
    EXPECT_EQ(seen.code, c.hr);
    // The flag is set even in the cases whose result is false, so the two must not be taken for
    // the same thing.
    EXPECT_TRUE(guard.PopErrorFlag());
    EXPECT_EQ(guard.PopMessage(), std::wstring(L"P ") + c.name);
  }
  // S_OK leaves a pending error untouched.
  TErrorGuard guard;
  guard.SetError(L"pending", 9);
  EXPECT_FALSE(guard.CheckHResult(hr::Ok, L"P "));
  EXPECT_TRUE(guard.PopErrorFlag());
  EXPECT_EQ(guard.PopMessage(), L"pending");
}

TEST(ErrorGuardTest, HistoryKeepsTheLastMessages) {
  TErrorGuard guard;
  guard.SetError(L"not kept", 0);  // history disabled at first
  guard.EnableHistory(2);
  for (const wchar_t* m : {L"A", L"B", L"C"}) guard.SetError(m, 0);
  // Index 0 is the oldest entry kept: with room for two, A has dropped out when C arrives.
  EXPECT_EQ(guard.GetHistoryMessage(0), L"B");
  EXPECT_EQ(guard.GetHistoryMessage(1), L"C");

  // Lowering the maximum does not shrink the history: each error replaces one old entry.
  guard.EnableHistory(1);
  guard.SetError(L"D", 0);
  EXPECT_EQ(guard.GetHistoryMessage(0), L"C");
  EXPECT_EQ(guard.GetHistoryMessage(1), L"D");

  guard.DisableHistory();
  guard.SetError(L"E", 0);
  // Disabling stops new entries but keeps the old ones, so D is still last and E is not there.
  EXPECT_EQ(guard.GetHistoryMessage(1), L"D");
  guard.ClearHistory();
  EXPECT_EQ(guard.GetHistoryMessage(0), L"");
  guard.EnableHistory(5);
  guard.SetError(L"F", 0);
  EXPECT_EQ(guard.GetHistoryMessage(0), L"F");

  TErrorGuard none;
  // A maximum of zero keeps nothing, even though the history is switched on.
  none.EnableHistory(0);
  none.SetError(L"G", 0);
  EXPECT_EQ(none.GetHistoryMessage(0), L"");
}

TEST(ErrorGuardTest, CallbackCanWithdrawTheError) {
  TErrorGuard guard;
  Seen seen;
  seen.withdraw = true;
  guard.EnableHistory(5);
  guard.SetCallback(&Record, &seen);
  guard.SetError(L"withdrawn", 42);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.code, 42);
  EXPECT_EQ(seen.message, L"withdrawn");
  EXPECT_FALSE(guard.PopErrorFlag());
  EXPECT_EQ(guard.PopMessage(), L"");
  // Withdrawing clears the flag and the message, but the history keeps its entry.
  EXPECT_EQ(guard.GetHistoryMessage(0), L"withdrawn");

  // A copy carries the callback and the history.
  TErrorGuard copy = guard;
  EXPECT_EQ(copy.GetHistoryMessage(0), L"withdrawn");
  copy.SetErrorText(L"again", 1);
  // The copy calls back with the same context pointer, so the count goes on from 1 to 2.
  EXPECT_EQ(seen.calls, 2);

  guard.ResetCallback();
  guard.SetError(L"kept", 1);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_TRUE(guard.PopErrorFlag());
}

TEST(ErrorGuardTest, SystemErrorTextAndCode) {
  TErrorGuard guard;
  Seen seen;
  guard.SetCallback(&Record, &seen);
  // SetSystemError takes its code and text from the thread's last error, so nothing that could
  // change it may stand between these two calls.
  platform::SetLastError(platform::err::FileNotFound);
  guard.SetSystemError(L"Open: ");
  EXPECT_EQ(seen.code, 2);
  // The system's text ends in a line break, and the guard keeps it.
  EXPECT_EQ(guard.PopMessage(), L"Open: The system cannot find the file specified.\r\n");
}

TEST(ErrorGuardTest, QueryInterface) {
  TErrorGuard guard;
  EXPECT_EQ(guard.QueryInterface(IID_ERROR_GUARD, nullptr), hr::Fail);
  // Starts as a non-null pointer, so the null found after the refused request shows that the guard
  // cleared it.
  void* out = &guard;
  EXPECT_EQ(guard.QueryInterface(platform::com::IID_IUnknown, &out), hr::Fail);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(guard.QueryInterface(IID_ERROR_GUARD, &out), hr::Ok);
  // Compared after a cast, because the interface part of an object may lie at another address than
  // the object itself.
  EXPECT_EQ(out, static_cast<iERROR_GUARD*>(&guard));
}

}  // namespace
}  // namespace app
