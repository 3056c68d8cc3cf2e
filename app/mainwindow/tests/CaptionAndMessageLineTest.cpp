// The patient caption and the message line with real widgets (offscreen); the message line
// polls a small fake host behind the file-set proxy.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <utility>

#include "app/mainwindow/DicomTexts.h"
#include "app/mainwindow/TfrmMessagePanel.h"
#include "app/mainwindow/TfrmPatientInfo.h"
#include "app/mainwindow/tests/FakeHost.h"
#include "browser/navigator/NavigatorRows.h"

using namespace vistrel_main;
using vistrel_main::test::InstallFakeHost;

namespace {

// --- Patient caption ---

struct PositionCase {
  // Passed to SetPatientPosition as they stand; current counts from 1.
  int count, current;
  // The expected enabled state of the four navigation buttons.
  bool first, previous, next, last;
  std::wstring counter;
};

TEST(PatientCaption, PositionSetsCounterAndNavigationButtons) {
  // The rows follow three rules: first and previous need current > 1, next and last need current <
  // count, and the counter needs current within 1 to count. For {3, 0} that gives next and last
  // enabled, since 0 < 3, but the bare word, since 0 is no position.
  const PositionCase cases[] = {
      {5, 1, false, false, true, true, L"patient 1/5:"},
      {5, 5, true, true, false, false, L"patient 5/5:"},
      {5, 3, true, true, true, true, L"patient 3/5:"},
      {1, 1, false, false, false, false, L"patient 1/1:"},
      {0, 1, false, false, false, false, L"patient"},
      {3, 0, false, false, true, true, L"patient"},
      {-1, -1, false, false, false, false, L"patient"},
  };
  for (const PositionCase& c : cases) {
    TfrmPatientInfo caption(nullptr);
    caption.SetPatientPosition(c.count, c.current);
    // Adds the row, such as "5/3", to any failure reported in the rest of this pass.
    SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.current));
    EXPECT_EQ(caption.lblPatient->Caption(), c.counter);
    EXPECT_EQ(caption.tbFirstPatient->Enabled(), c.first);
    EXPECT_EQ(caption.tbPrevPatient->Enabled(), c.previous);
    EXPECT_EQ(caption.tbNextPatient->Enabled(), c.next);
    EXPECT_EQ(caption.tbLastPatient->Enabled(), c.last);
  }
}

TEST(PatientCaption, HeaderWordBeforeAndAfterThePosition) {
  TfrmPatientInfo caption(nullptr);
  EXPECT_EQ(caption.lblPatient->Caption(), L"patient 1/1:");  // the design text
  // The "1/1" of the design text is no real position, so a new word drops it.
  caption.SetPatientHeader(L"Patient");
  EXPECT_EQ(caption.lblPatient->Caption(), L"Patient");  // no position yet: the word alone
  caption.SetPatientPosition(5, 2);
  EXPECT_EQ(caption.lblPatient->Caption(), L"Patient 2/5:");
  // An empty word is ignored: both the text and the stored header stay.
  caption.SetPatientHeader(L"");
  EXPECT_EQ(caption.lblPatient->Caption(), L"Patient 2/5:");
  EXPECT_EQ(caption.Header(), L"Patient");
  caption.SetPatientHeader(L"Patient");
  caption.SetPatientPosition(3, 2);
  EXPECT_EQ(caption.lblPatient->Caption(), L"Patient 2/3:");
}

TEST(PatientCaption, EmptyValueHidesItsTitleAndTheNextShowsBoth) {
  TfrmPatientInfo caption(nullptr);
  struct Pair {
    // Pointers to the setters let all four pairs go through the same steps.
    void (TfrmPatientInfo::*set)(const std::wstring&);
    TLabel* title;
    TLabel* value;
  };
  const Pair pairs[] = {{&TfrmPatientInfo::SetPatientID, caption.lblIDTitle, caption.lblID},
                        {&TfrmPatientInfo::SetPatientName, caption.lblNameTitle, caption.lblName},
                        {&TfrmPatientInfo::SetPatientSex, caption.lblSexTitle, caption.lblSex},
                        {&TfrmPatientInfo::SetPatientBirthDate, caption.lblDOBTitle, caption.lblDOB}};
  for (const Pair& p : pairs) {
    (caption.*p.set)(L"");
    EXPECT_FALSE(p.title->Visible());
    EXPECT_FALSE(p.value->Visible());
    (caption.*p.set)(L"Doe^John");
    EXPECT_TRUE(p.title->Visible());
    EXPECT_TRUE(p.value->Visible());
    // The same text goes through all four setters, sex and birth date included, so none of them
    // may reformat or check its value.
    EXPECT_EQ(p.value->Caption(), L"Doe^John");
  }
}

// Before a patient is shown the strip holds its design texts; the first patient's values
// replace them, and an empty value hides its pair.
TEST(PatientCaption, DesignTextsUntilTheFirstPatient) {
  TfrmPatientInfo caption(nullptr);
  const std::pair<TLabel*, const wchar_t*> design[] = {
      {caption.lblIDTitle, L"ID:"},     {caption.lblID, L"id"},   {caption.lblNameTitle, L"Name:"},
      {caption.lblName, L"name"},       {caption.lblSexTitle, L"Sex:"}, {caption.lblSex, L"sex"},
      {caption.lblDOBTitle, L"DOB:"},   {caption.lblDOB, L"dob"},  {caption.lblPatient, L"patient 1/1:"}};
  for (const auto& [label, text] : design) {
    EXPECT_TRUE(label->Visible()) << label->Name();
    EXPECT_EQ(label->Caption(), text) << label->Name();
  }
  // Visible is the control's own flag. The bars are hidden here, while the first and previous
  // buttons inside them still report true below.
  EXPECT_FALSE(caption.tbrPrevTools->Visible());
  EXPECT_FALSE(caption.tbrNextTools->Visible());
  // The previous buttons are made visible in their bar, the next and last ones hidden in theirs.
  EXPECT_TRUE(caption.tbFirstPatient->Visible());
  EXPECT_TRUE(caption.tbPrevPatient->Visible());
  EXPECT_FALSE(caption.tbNextPatient->Visible());
  EXPECT_FALSE(caption.tbLastPatient->Visible());
  caption.SetPatientID(L"PID1");
  caption.SetPatientName(L"");
  EXPECT_EQ(caption.lblID->Caption(), L"PID1");
  EXPECT_FALSE(caption.lblNameTitle->Visible());
  EXPECT_FALSE(caption.lblName->Visible());
  // Setting one value leaves the others alone: the sex has not been set and keeps its design text.
  EXPECT_EQ(caption.lblSex->Caption(), L"sex");
}

// The caption shows Patient's Sex as the file holds it, as the image overlay does: an unsound
// long value is not cut to a code it does not hold ("Falso" is not "F"). A one-letter value
// that does not start with a blank is also the letter the navigator's patient row shows (the
// row takes the stored text's first character).
TEST(PatientCaption, SexIsTheValueTheFileHolds) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  // Blanks and control characters are dropped at both ends, as in "\tF\r", while letter case and
  // length stay as stored.
  const Case cases[] = {{"F", "F"},   {"M ", "M"}, {" O", "O"}, {"Falso", "Falso"}, {"MALE ", "MALE"},
                        {"", ""},     {"  ", ""},  {"m", "m"},  {"\tF\r", "F"}};
  for (const Case& c : cases) {
    EXPECT_EQ(PatientSexText(c.stored), c.shown) << "[" << c.stored << "]";
    // Leaves out the values for which caption and row may differ: more than one letter shown, or a
    // stored text that starts with a blank or control character. "F", "M ", "m" and "" go on to
    // the comparison. The cast keeps bytes from 0x80 up from counting as negative and so as
    // blanks.
    if (std::string(c.shown).size() > 1 || (c.stored[0] != '\0' && static_cast<unsigned char>(c.stored[0]) <= ' '))
      continue;
    ORN_dicomdir::TanPatientInfoObj<char> row;
    row.SetSex(c.stored);
    // A row without a sex holds a zero character, which has to become an empty string and not a
    // string of one zero.
    EXPECT_EQ(PatientSexText(c.stored), row.m_Sex ? std::string(1, row.m_Sex) : std::string()) << c.stored;
  }
}

TEST(PatientCaption, TitlesKeepTheirCaptionForAnEmptyText) {
  TfrmPatientInfo caption(nullptr);
  caption.SetNameTitle(L"Nom: ");
  // An empty text does not clear a title: a caption set earlier stays, and so does the design
  // caption of the ID title below.
  caption.SetNameTitle(L"");
  caption.SetIDTitle(L"");
  EXPECT_EQ(caption.lblNameTitle->Caption(), L"Nom: ");
  EXPECT_EQ(caption.lblIDTitle->Caption(), L"ID:");
}

TEST(PatientCaption, ArrangeLabelsKeepsTheOrderAfterChanges) {
  TfrmPatientInfo caption(nullptr);
  caption.SetPatientID(L"PID1");
  caption.SetPatientName(L"A very long patient name^With^Many^Parts");
  // The empty sex hides its pair, so those two labels are missing from the order checked below.
  caption.SetPatientSex(L"");
  caption.SetPatientBirthDate(L"01.02.1960");
  caption.ArrangeLabels();
  const std::vector<TControl*> order{caption.lblIDTitle,   caption.lblID,       caption.lblNameTitle,
                                     caption.lblName,      caption.lblDOBTitle, caption.lblDOB};
  // Strictly increasing left edges: a long name has to push the birth date to the right rather
  // than end up behind it.
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1]->Left(), order[i]->Left()) << i;
  EXPECT_GE(caption.lblIDTitle->Left(), caption.pnlNavigation->Width());
  // The strip keeps its own width, whatever its texts: only Scale changes it.
  EXPECT_EQ(caption.Width(), 593);
}

// The navigation bars sit flush in the strip (no edge above their buttons), and the
// navigation panel shows the strip's colour rather than a face colour of its own.
TEST(PatientCaption, NavigationSitsFlushOnTheStripColour) {
  TfrmPatientInfo caption(nullptr);
  caption.SetPatientPosition(3, 2);
  for (TToolBar* bar : {caption.tbrPrevTools, caption.tbrNextTools}) {
    EXPECT_FALSE(bar->TopEdge) << bar->Name();
    EXPECT_TRUE(bar->Flat) << bar->Name();
    // The bars start hidden, so each is shown before its buttons are laid out and measured.
    bar->SetVisible(true);
    bar->AlignControls();
    EXPECT_EQ(bar->Buttons(0)->Top(), 0) << bar->Name();
  }
  EXPECT_TRUE(caption.pnlNavigation->ParentColor());
}

TEST(PatientCaption, ScaleTruncatesEveryProduct) {
  TfrmPatientInfo caption(nullptr);
  caption.Scale(1.5);
  EXPECT_EQ(caption.lblName->Font.Size, 12);
  EXPECT_EQ(caption.lblPatient->Font.Size, 12);
  EXPECT_EQ(caption.bv0->Width(), 15);
  EXPECT_EQ(caption.bv8->Width(), 5);  // the navigation spacers keep theirs
  EXPECT_EQ(caption.tbrPrevTools->ButtonHeight, 36);
  // The one product here with a fraction, so the one that tells truncation from rounding, which
  // would give 890.
  EXPECT_EQ(caption.Width(), 889);  // 593 * 1.5 = 889.5
}

TEST(PatientCaption, TextColourReachesEveryLabel) {
  TfrmPatientInfo caption(nullptr);
  EXPECT_EQ(caption.GetTextColor(), 0);
  caption.SetTextColor(0x123456);
  EXPECT_EQ(caption.GetTextColor(), 0x123456);
  for (TLabel* l : {caption.lblPatient, caption.lblIDTitle, caption.lblDOB}) EXPECT_EQ(l->Font.Color, 0x123456);
}

// --- Message line ---

class MessageLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // line_ is a member and already exists at this point, so the fake host has to be in place
    // before the first poll, not before construction. Tests change the host afterwards through the
    // shared state.
    host_ = InstallFakeHost();
    // The two colours must differ, or the flash test could not tell its two phases apart.
    line_.SetColor(0x202020);
    line_.SetMessageColor(clSkyBlue);
  }
  // Calls the timer's handler directly, so a pass runs at once instead of after the interval.
  void Poll() { line_.tmrMessagesTimer(nullptr); }
  std::shared_ptr<vistrel_main::test::FakeHostState> host_;
  TfrmMessagePanel line_{nullptr};
};

TEST_F(MessageLine, ConstructionLeavesItIdle) {
  EXPECT_FALSE(line_.tmrMessages->Enabled());
  EXPECT_FALSE(line_.tmrFlash->Enabled());
  EXPECT_EQ(line_.tmrMessages->Interval(), 3000);
  EXPECT_EQ(line_.tmrFlash->Interval(), 300);
  line_.StartPolling();
  EXPECT_TRUE(line_.tmrMessages->Enabled());
}

TEST_F(MessageLine, PollingIntervalNeverBelowTwoSeconds) {
  // Anything below 2000 becomes 2000, negative values included; 1999 and 2000 mark the edge.
  const std::pair<int, int> cases[] = {{500, 2000}, {1999, 2000}, {2000, 2000}, {5000, 5000}, {-3, 2000}};
  for (const auto& [given, expected] : cases) {
    line_.SetPollingInterval(given);
    EXPECT_EQ(line_.tmrMessages->Interval(), expected) << given;
  }
}

TEST_F(MessageLine, ThreeMessagesShowTheFirstFlashingThenClicksWalkThrough) {
  // One poll fetches all three: the first is shown, and the line flashes because others wait
  // behind it.
  host_->messages = {"first", "second", "third"};
  line_.StartPolling();
  Poll();
  EXPECT_TRUE(line_.tmrMessages->Enabled());  // back on after the pass
  EXPECT_EQ(line_.lblMessage->Caption(), L"first");
  EXPECT_FALSE(line_.lblTime->Caption().empty());
  EXPECT_EQ(line_.lblMessage->Hint(), L"first");
  EXPECT_EQ(line_.lblTime->Hint(), L"first");
  EXPECT_TRUE(line_.tmrFlash->Enabled());

  struct Step {
    std::wstring shown;
    bool flashing;
  };
  // Flashing lasts while a further message waits. At "second" the third is still waiting; at
  // "third" nothing is, so it stops. One more click empties the line.
  const Step steps[] = {{L"second", true}, {L"third", false}, {L"", false}};
  for (const Step& step : steps) {
    line_.lblMessage->Click();
    EXPECT_EQ(line_.lblMessage->Caption(), step.shown);
    EXPECT_EQ(line_.lblMessage->Hint(), step.shown);
    EXPECT_EQ(line_.tmrFlash->Enabled(), step.flashing);
    if (!step.flashing) {
      // Flashing may stop while the text has the background colour, so stopping must bring the
      // message colour back or the last message would be invisible.
      EXPECT_EQ(line_.lblMessage->Font.Color, clSkyBlue);
    }
  }
  EXPECT_EQ(line_.lblTime->Caption(), L"");
}

TEST_F(MessageLine, ClickWithoutMessagesChangesNothing) {
  // A marker: a click that went through the messages would overwrite the hint, as the last click
  // of the walk does with an empty one.
  line_.lblMessage->SetHint(L"kept");
  line_.lblTime->Click();
  EXPECT_EQ(line_.lblMessage->Hint(), L"kept");
  EXPECT_FALSE(line_.tmrFlash->Enabled());
}

TEST_F(MessageLine, MessageArrivingWhileOneIsShownWaits) {
  host_->messages = {"shown"};
  Poll();
  EXPECT_FALSE(line_.tmrFlash->Enabled());
  host_->messages = {"waiting"};
  Poll();
  EXPECT_EQ(line_.lblMessage->Caption(), L"shown");
  EXPECT_TRUE(line_.tmrFlash->Enabled());
  // The count includes the message on display, so one shown and one waiting make 2.
  EXPECT_EQ(line_.Messages().GetCount(), 2);
}

TEST_F(MessageLine, FlashAlternatesBetweenMessageAndBackgroundColour) {
  // Two messages, because a single one does not flash.
  host_->messages = {"a", "b"};
  Poll();
  line_.tmrFlashTimer(nullptr);
  // In the background colour the text disappears without its caption being changed.
  EXPECT_EQ(line_.lblMessage->Font.Color, line_.Color());
  EXPECT_EQ(line_.lblTime->Font.Color, line_.Color());
  line_.tmrFlashTimer(nullptr);
  EXPECT_EQ(line_.lblMessage->Font.Color, clSkyBlue);
}

TEST_F(MessageLine, UnavailableHostOrEmptyTextEndsThePass) {
  host_->available = false;
  host_->messages = {"never"};
  line_.StartPolling();
  Poll();
  // The host is not asked for a message at all while it is unavailable.
  EXPECT_EQ(host_->messageCalls, 0);
  EXPECT_TRUE(line_.tmrMessages->Enabled());  // the timer keeps running
  host_->available = true;
  host_->messages = {"", "after the empty one"};
  Poll();
  // The empty text ends the pass after one call, so the message behind it is not fetched and
  // nothing is stored.
  EXPECT_EQ(host_->messageCalls, 1);
  EXPECT_EQ(line_.Messages().GetCount(), 0);
}

TEST_F(MessageLine, FullBufferWithoutTerminatorIsReadWithinItsBytes) {
  // 256 characters leave no room for a terminating zero, while 255 just do. The second text must
  // come out with exactly its own length, without an 'x' left over from the first.
  host_->messages = {std::string(256, 'x'), std::string(255, 'y')};
  Poll();
  EXPECT_EQ(line_.lblMessage->Caption(), std::wstring(256, L'x'));
  line_.lblMessage->Click();
  EXPECT_EQ(line_.lblMessage->Caption(), std::wstring(255, L'y'));
}

TEST_F(MessageLine, HostTextIsReadInTheAnsiCodePage) {
  // Byte 0x80 is the euro sign in Windows code page 1252 but a control character in Latin-1, so it
  // shows which of the two is used; 0xE9 is the same letter in both.
  host_->messages = {"Caf\xE9 \x80"};
  Poll();
  EXPECT_EQ(line_.lblMessage->Caption(), L"Caf\u00E9 \u20AC");
}

TEST_F(MessageLine, ScaleTruncates) {
  line_.Scale(1.5);
  EXPECT_EQ(line_.bvLeft->Width(), 15);
  // The width that shows the truncation: 7 * 1.5 = 10.5 becomes 10, where rounding would give 11.
  // The other three products are whole numbers.
  EXPECT_EQ(line_.bvRight->Width(), 10);
  EXPECT_EQ(line_.lblTime->Width(), 105);
  EXPECT_EQ(line_.Width(), 480);
}

}  // namespace
