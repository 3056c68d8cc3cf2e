// The reconstruction-series dialog wrapper and the pending dialog over a recording GUI: the
// record read whole before anything is made, a later record replacing an unshown dialog, a
// shown dialog never destroyed or shown again by records and timers that come while it is open,
// Next and Cancel reaching the run and the cancel request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "derived/mpr/SecondaryMprDialogWrapper.h"

using namespace vistrel;
namespace em = ORN_image::engine_msg;

namespace {

// Drives the dialog wrapper and the pending-dialog singleton with a fake GUI that writes each
// notable call into a shared journal. Make builds a wrapper around a new numbered RecordingGui,
// and Deliver hands record bytes to the pending dialog, which calls Make only for a record it
// accepts. The timer call then shows the dialog, and the tests compare the journal's lines, the
// number of living GUIs and the counts of dialogs made and timers asked for. The journal must
// outlive every GUI, since the destructor still writes to it.
struct Journal {
  std::vector<std::string> Lines;
  // GUIs constructed and not yet destroyed: 1 means a dialog is still held somewhere, 0 that all
  // were released.
  int Alive = 0;
  std::function<void()> DuringModal;  // runs inside ShowDialog, as messages would
};

class RecordingGui : public iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK {
 public:
  RecordingGui(Journal& j, int id, iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK* cb)
      : j_(j), id_(id), cb_(cb) {
    ++j_.Alive;
  }
  ~RecordingGui() override {
    --j_.Alive;
    Log("destroyed");
  }
  double GetFirstBoundaryDistance() override { return 1; }
  double GetSecondBoundaryDistance() override { return 2; }
  double GetSliceSpacing() override { return 3; }
  double GetSliceThickness() override { return thickness_; }
  int32_t GetNumberOfSlices() override { return 4; }
  std::wstring GetSeriesName() override { return name_; }
  std::wstring GetSeriesDescription() override { return L""; }
  void SetProjections(const em::MprProjectionRecord& r) override {
    // Kept so that GetSliceThickness shows whether the record's values have reached the GUI.
    thickness_ = r.SliceThickness;
    // The width of the first preview marks which record arrived: Record(3) gives "projections 3".
    Log("projections " + std::to_string(r.Previews[0].Width));
  }
  int32_t GetPreviewWidth() override { return 179; }
  int32_t GetPreviewHeight() override { return 177; }
  void ShowProgress(int32_t, int32_t, int32_t, const char*) override {}
  void ShowProgressW(int32_t, int32_t, int32_t, const std::wstring&) override {}
  bool HideDialog() override { return true; }
  void SetAutoContinue(bool on) override { Log(on ? "auto" : "no auto"); }
  void ShowDialog(bool modal) override {
    Log(modal ? "modal" : "shown");
    if (j_.DuringModal) {
      // Moved into a local first, so the callable stays alive for the whole call and is meant for
      // one showing only.
      auto during = std::move(j_.DuringModal);
      during();
    }
    Log("closed");
  }
  void SetResources(TResourceInitialization*) override { Log("resources"); }
  // Logged in whole tenths, which keeps floating-point text out of the comparison: 1.5 becomes
  // "scale 15".
  void ScaleDialog(double f) override { Log("scale " + std::to_string(int(f * 10))); }
  void SetSeriesName(const std::wstring& n) override { name_ = n; }
  iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK* Callback() { return cb_; }

 private:
  // Each line starts with the GUI's number, so "1 destroyed" and "2 modal" can be told apart when
  // one dialog replaces another.
  void Log(const std::string& s) { j_.Lines.push_back(std::to_string(id_) + " " + s); }
  Journal& j_;
  int id_;
  iDICOM_SECONDARY_MPR_SERIES_CREATION_DIALOG_WRAPPER_CALLBACK* cb_;
  double thickness_ = 0;
  std::wstring name_;
};

// Every preview gets the same width and a height of 2 at 3 bytes a pixel, so a width of 3 takes 3
// x 2 x 3 = 18 bytes.
std::vector<uint8_t> Record(int width, double thickness = 2.5) {
  em::MprProjectionRecord r;
  r.SliceThickness = thickness;
  r.PixelSize2 = r.PixelSize3 = 0.5;
  for (auto& p : r.Previews) {
    p.Width = width;
    p.Height = 2;
    p.Rgb.assign(size_t(width) * 2 * 3, 0x80);
  }
  return em::WriteMprProjectionRecord(r);
}

struct MprDialogWrapper : ::testing::Test {
  Journal j;
  int made = 0, timers = 0;
  // Not owned: it points to the GUI made last and dangles once that GUI's wrapper is destroyed.
  RecordingGui* lastGui = nullptr;
  SecondaryMprPendingDialog& pending = SecondaryMprPendingDialog::Instance();

  // The pending dialog is a singleton that outlives the fixture. One left over would reach the
  // next test, and its GUI would log into a journal that no longer exists.
  void TearDown() override { pending.Reset(); }

  std::unique_ptr<TanSecondaryMPRSeriesDialogWrapper> Make(std::function<bool(iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK&)> run = {}) {
    const int id = ++made;
    SecondaryMprDialogSource source{L"CT AXIAL", nullptr, 1.5, std::move(run)};
    // The id is captured by value because it is local to Make; the rest is reached through the
    // fixture by reference.
    return std::make_unique<TanSecondaryMPRSeriesDialogWrapper>(source, [&, id](auto* cb) {
      auto gui = std::make_unique<RecordingGui>(j, id, cb);
      lastGui = gui.get();
      return gui;
    });
  }
  // The size is passed apart from the bytes so that a test can offer only the beginning of a
  // record. The two callbacks count what was made and how many timers were requested.
  bool Deliver(const std::vector<uint8_t>& bytes, size_t size, std::string& reason) {
    return pending.OnRecord(bytes.data(), size, [&] { return Make(); }, [&] { ++timers; }, reason);
  }
};

TEST_F(MprDialogWrapper, AWrapperIsScaledNamedAfterTheStackAndAnswersThePreviewSize) {
  auto w = Make();
  EXPECT_EQ(w->GetPreviewWidth(), 179);
  EXPECT_EQ(w->GetPreviewHeight(), 177);
  EXPECT_EQ(lastGui->GetSeriesName(), L"CT AXIAL");
  EXPECT_EQ(j.Lines, (std::vector<std::string>{"1 scale 15"}));
  w.reset();
  // The wrapper owns its GUI, so destroying the wrapper must bring the count back to zero.
  EXPECT_EQ(j.Alive, 0);
}

TEST_F(MprDialogWrapper, ARecordIsReadWholeBeforeTheDialogIsMadeAndShownFromTheTimer) {
  const auto bytes = Record(3);
  std::string reason;
  // Every cut short of the whole record is dropped: nothing made, no timer.
  for (size_t cut : {size_t(1), size_t(24), size_t(36), bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_FALSE(Deliver(bytes, cut, reason)) << cut;
    EXPECT_FALSE(reason.empty());
  }
  EXPECT_EQ(made, 0);
  EXPECT_EQ(timers, 0);
  EXPECT_FALSE(pending.HasPending());

  ASSERT_TRUE(Deliver(bytes, bytes.size(), reason)) << reason;
  EXPECT_EQ(timers, 1);
  EXPECT_TRUE(pending.HasPending());
  // Already 2.5 before the timer runs: the projections are handed over on delivery, not when the
  // dialog is shown.
  EXPECT_DOUBLE_EQ(lastGui->GetSliceThickness(), 2.5);
  // A call with no bytes stands for the timer, so the empty callbacks are not needed.
  pending.OnRecord(nullptr, 0, {}, {}, reason);  // the timer
  EXPECT_FALSE(pending.HasPending());
  EXPECT_EQ(j.Alive, 0);
  // The full order matters here: scaling, resources and projections come before the modal call,
  // and destruction only after it has returned.
  EXPECT_EQ(j.Lines, (std::vector<std::string>{"1 scale 15", "1 resources", "1 projections 3", "1 modal",
                                               "1 closed", "1 destroyed"}));
  pending.OnTimer();  // a timer with nothing pending does nothing
  EXPECT_EQ(j.Lines.size(), 6u);
}

TEST_F(MprDialogWrapper, ANegativePictureSizeIsDropped) {
  em::MprProjectionRecord r;
  r.Previews[1].Width = -4;
  const auto bytes = em::WriteMprProjectionRecord(r);
  std::string reason;
  // The record is passed at its full size, so the refusal comes from the width of -4 and not from
  // missing bytes.
  EXPECT_FALSE(Deliver(bytes, bytes.size(), reason));
  EXPECT_EQ(made, 0);
}

TEST_F(MprDialogWrapper, ALaterRecordReplacesAnUnshownDialog) {
  std::string reason;
  ASSERT_TRUE(Deliver(Record(3), Record(3).size(), reason));
  ASSERT_TRUE(Deliver(Record(5), Record(5).size(), reason));
  // The first dialog is destroyed when the second record arrives, without waiting for a timer.
  EXPECT_EQ(j.Alive, 1);
  EXPECT_NE(std::find(j.Lines.begin(), j.Lines.end(), "1 destroyed"), j.Lines.end());
  pending.OnTimer();
  pending.OnTimer();  // the second stack window's timer finds nothing
  // Two records ask for two timers, but only the second dialog is shown, and only once.
  EXPECT_EQ(std::count(j.Lines.begin(), j.Lines.end(), "2 modal"), 1);
  EXPECT_EQ(std::count(j.Lines.begin(), j.Lines.end(), "1 modal"), 0);
  EXPECT_EQ(j.Alive, 0);
}

TEST_F(MprDialogWrapper, RecordsAndTimersWhileADialogIsShownLeaveItAlone) {
  std::string reason;
  ASSERT_TRUE(Deliver(Record(3), Record(3).size(), reason));
  bool refused = false;
  // Runs inside ShowDialog, while the pending dialog is still waiting for that call to return. A
  // new record, a timer and a reset all arrive at that point.
  j.DuringModal = [&] {
    std::string why;
    refused = !Deliver(Record(5), Record(5).size(), why);
    pending.OnTimer();
    pending.Reset();
    EXPECT_EQ(j.Alive, 1);  // the shown dialog's GUI is still there
  };
  pending.OnTimer();
  EXPECT_TRUE(refused);
  // The refused record never reached the factory, so no second GUI was built.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(std::count(j.Lines.begin(), j.Lines.end(), "1 modal"), 1);
  // Once the modal call has returned, the dialog is released as usual, in spite of the reset that
  // came during it.
  EXPECT_EQ(j.Alive, 0);
  EXPECT_FALSE(pending.IsShowing());
}

TEST_F(MprDialogWrapper, NextRunsTheTaskOverTheGuiAndCancelSetsTheCancelRequest) {
  int runs = 0;
  auto w = Make([&](iSECONDARY_MPR_SERIES_CREATION_GUI_CALLBACK& gui) {
    ++runs;
    // The fake answers 4 slices, so a true result shows that the run was given this wrapper's GUI.
    return gui.GetNumberOfSlices() == 4;
  });
  // The cancel request is shared state outside the fixture. Passing 0 clears it and 2 asks for it,
  // so it is cleared before the checks and again after them.
  MprCancelFlag(0);
  EXPECT_TRUE(lastGui->Callback()->OnContinue());
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(MprCancelFlag(2));
  lastGui->Callback()->OnCancel();
  EXPECT_TRUE(MprCancelFlag(2));
  MprCancelFlag(0);
  auto none = Make();
  // Make has moved lastGui on to the new wrapper's GUI, so this asks the one without a run.
  EXPECT_FALSE(lastGui->Callback()->OnContinue());  // no run: nothing created
}

TEST_F(MprDialogWrapper, ExecuteWithAutoContinueArmsItBeforeShowing) {
  auto w = Make();
  w->Execute(true);
  // No "destroyed" line appears, because the test still holds the wrapper after Execute returns.
  EXPECT_EQ(j.Lines, (std::vector<std::string>{"1 scale 15", "1 auto", "1 modal", "1 closed"}));
}

}  // namespace
