// The display provider over a recording form: each engine command reaches the form's operation
// with its arguments (on/off commands with their flag), the form's answer comes back, and
// without a form nothing is called.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "hp/display/TsgDisplayCallbackProvider.h"
#include "platform/text/CForm.h"

namespace {

using ORN_hp::iHP_DISPLAY_CALLBACK;

// Records every call as one line: operation, key and arguments.
struct RecordingForm {
  // Lines stand in the order of arrival. The tests compare both their number and their text, so a
  // command that reaches the form twice, or reaches the wrong operation, shows up.
  std::vector<std::string> calls;
  // What Note gives back for the operation called; tests switch it to see that the provider passes
  // on a no as well as a yes.
  bool answer = true;
  bool throwOnLayout = false;

  // A null key becomes the text <null>, since building a std::string from a null pointer is
  // undefined.
  static std::string K(const char* key) { return key ? key : "<null>"; }
  // Narrows character by character, which is enough for plain ASCII names such as Hot Iron and
  // Lung.
  static std::string N(const std::wstring& name) { return std::string(name.begin(), name.end()); }
  bool Note(std::string line) {
    // The line is stored before the answer is given, so a call the form refuses still counts as
    // having reached it.
    calls.push_back(std::move(line));
    return answer;
  }

  void SetLayout(int columns, int rows) {
    // Recorded ahead of the throw, so a failed layout leaves its line too. The operation returns
    // nothing, so `answer` plays no part here.
    calls.push_back("SetLayout " + std::to_string(columns) + " " + std::to_string(rows));
    if (throwOnLayout) throw std::runtime_error("no area");
  }
  bool PlaceStack(const char* k, double l, double t, double w, double h) {
    // %f writes six decimals, which is why the expected lines in Commands spell 0.5 as 0.500000.
    return Note("PlaceStack " + K(k) + platform::FormatC(" %f %f %f %f", l, t, w, h));
  }
  bool ShowStack(const char* k) { return Note("ShowStack " + K(k)); }
  bool SetStackMatrix(const char* k, int a, int b) {
    return Note("SetStackMatrix " + K(k) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  bool ResetStackView(const char* k) { return Note("ResetStackView " + K(k)); }
  bool StartCine(const char* k, int loop, int rate) {
    return Note("StartCine " + K(k) + " " + std::to_string(loop) + " " + std::to_string(rate));
  }
  bool StartReconstruction(const char* k, int kind) {
    return Note("StartReconstruction " + K(k) + " " + std::to_string(kind));
  }
  // The flag is written as a word because the provider's show and hide commands both end in this
  // operation: HideInformation on S1 is recorded as "ShowInformation S1 off".
  bool ShowInformation(const char* k, bool on) { return Note("ShowInformation " + K(k) + (on ? " on" : " off")); }
  bool SetInverse(const char* k, bool on) { return Note("SetInverse " + K(k) + (on ? " on" : " off")); }
  bool LinkStack(const char* k, bool on) { return Note("LinkStack " + K(k) + (on ? " on" : " off")); }
  bool ApplyPresentationState(const char* k, int32_t number) {
    return Note("ApplyPresentationState " + K(k) + " " + std::to_string(number));
  }
  bool RemovePresentationState(const char* k) { return Note("RemovePresentationState " + K(k)); }
  bool ApplyPaletteColor(const char* k, const std::wstring& name) {
    return Note("ApplyPaletteColor " + K(k) + " '" + N(name) + "'");
  }
  bool ResetPaletteColor(const char* k) { return Note("ResetPaletteColor " + K(k)); }
  bool ApplyVoiPreset(const char* k, const std::wstring& name) {
    return Note("ApplyVoiPreset " + K(k) + " '" + N(name) + "'");
  }
  bool ResetVoiPreset(const char* k) { return Note("ResetVoiPreset " + K(k)); }
  bool SetWindowLevel(const char* k, double c, double w) {
    return Note("SetWindowLevel " + K(k) + platform::FormatC(" %f %f", c, w));
  }
  bool SetZoom(const char* k, double f) { return Note("SetZoom " + K(k) + platform::FormatC(" %f", f)); }
  bool FlipVertical(const char* k) { return Note("FlipVertical " + K(k)); }
  bool FlipHorizontal(const char* k) { return Note("FlipHorizontal " + K(k)); }
  // The angle is unsigned, so a turn of -90 is printed as 4294967296 - 90 = 4294967206.
  bool Rotate(const char* k, uint32_t degrees) { return Note("Rotate " + K(k) + " " + std::to_string(degrees)); }
};

using Provider = ORN_hp::TsgDisplayCallbackProvider<RecordingForm>;

// One row of the table the tests run: a label for failure messages, a command with fixed
// arguments, and the line the form should record for it.
struct Command {
  const char* name;
  // Takes the interface and not the provider's class, as the machine wrapper does, so one table
  // serves a provider with a form and one without.
  std::function<bool(iHP_DISPLAY_CALLBACK&)> run;
  const char* call;  // what reaches the form; null: the form is never called
};

const std::vector<Command>& Commands() {
  // Built on the first call and kept, so the reference handed out stays valid for later tests.
  // SetLayout has no row because its answer does not follow the form's `answer`; it has a test of
  // its own.
  static const std::vector<Command> commands = {
      {"PlaceStack", [](iHP_DISPLAY_CALLBACK& p) { return p.PlaceStack("S1", 0.0, 0.5, 0.5, 0.25); },
       "PlaceStack S1 0.000000 0.500000 0.500000 0.250000"},
      {"ShowStack", [](iHP_DISPLAY_CALLBACK& p) { return p.ShowStack("S1"); }, "ShowStack S1"},
      // The two counts pass in the engine's order; the form turns them for the window.
      {"SetStackMatrix", [](iHP_DISPLAY_CALLBACK& p) { return p.SetStackMatrix("S1", 2, 3); }, "SetStackMatrix S1 2 3"},
      {"ResetStackView", [](iHP_DISPLAY_CALLBACK& p) { return p.ResetStackView("S1"); }, "ResetStackView S1"},
      {"StartCine", [](iHP_DISPLAY_CALLBACK& p) { return p.StartCine("S1", 1, 25); }, "StartCine S1 1 25"},
      {"StartReconstruction", [](iHP_DISPLAY_CALLBACK& p) { return p.StartReconstruction("S1", 3); },
       "StartReconstruction S1 3"},
      {"ShowInformation", [](iHP_DISPLAY_CALLBACK& p) { return p.ShowInformation("S1"); }, "ShowInformation S1 on"},
      {"HideInformation", [](iHP_DISPLAY_CALLBACK& p) { return p.HideInformation("S1"); }, "ShowInformation S1 off"},
      {"SetInverse", [](iHP_DISPLAY_CALLBACK& p) { return p.SetInverse("S1"); }, "SetInverse S1 on"},
      {"ClearInverse", [](iHP_DISPLAY_CALLBACK& p) { return p.ClearInverse("S1"); }, "SetInverse S1 off"},
      {"LinkStack", [](iHP_DISPLAY_CALLBACK& p) { return p.LinkStack("S1"); }, "LinkStack S1 on"},
      {"UnlinkStack", [](iHP_DISPLAY_CALLBACK& p) { return p.UnlinkStack("S1"); }, "LinkStack S1 off"},
      // The entry number goes on unchanged (0 is the image without a state); the window
      // refuses a number its list does not hold.
      {"ApplyPresentationState 0", [](iHP_DISPLAY_CALLBACK& p) { return p.ApplyPresentationState("S1", 0); },
       "ApplyPresentationState S1 0"},
      {"ApplyPresentationState 2", [](iHP_DISPLAY_CALLBACK& p) { return p.ApplyPresentationState("S1", 2); },
       "ApplyPresentationState S1 2"},
      {"ApplyPresentationState -1", [](iHP_DISPLAY_CALLBACK& p) { return p.ApplyPresentationState("S1", -1); },
       "ApplyPresentationState S1 -1"},
      {"RemovePresentationState", [](iHP_DISPLAY_CALLBACK& p) { return p.RemovePresentationState("S1"); },
       "RemovePresentationState S1"},
      {"ApplyPaletteColor", [](iHP_DISPLAY_CALLBACK& p) { return p.ApplyPaletteColor("S1", L"Hot Iron"); },
       "ApplyPaletteColor S1 'Hot Iron'"},
      {"ResetPaletteColor", [](iHP_DISPLAY_CALLBACK& p) { return p.ResetPaletteColor("S1"); }, "ResetPaletteColor S1"},
      {"ApplyVoiPreset", [](iHP_DISPLAY_CALLBACK& p) { return p.ApplyVoiPreset("S1", L"Lung"); },
       "ApplyVoiPreset S1 'Lung'"},
      {"ResetVoiPreset", [](iHP_DISPLAY_CALLBACK& p) { return p.ResetVoiPreset("S1"); }, "ResetVoiPreset S1"},
      {"SetWindowLevel", [](iHP_DISPLAY_CALLBACK& p) { return p.SetWindowLevel("S1", 40.0, 400.0); },
       "SetWindowLevel S1 40.000000 400.000000"},
      {"SetZoom 0 (fit)", [](iHP_DISPLAY_CALLBACK& p) { return p.SetZoom("S1", 0.0); }, "SetZoom S1 0.000000"},
      {"FlipVertical", [](iHP_DISPLAY_CALLBACK& p) { return p.FlipVertical("S1"); }, "FlipVertical S1"},
      {"FlipHorizontal", [](iHP_DISPLAY_CALLBACK& p) { return p.FlipHorizontal("S1"); }, "FlipHorizontal S1"},
      // The angle goes on unchanged: the form takes it modulo 360 (and reads 2^32-90 as -90).
      {"Rotate 270", [](iHP_DISPLAY_CALLBACK& p) { return p.Rotate("S1", 270); }, "Rotate S1 270"},
      {"Rotate 450", [](iHP_DISPLAY_CALLBACK& p) { return p.Rotate("S1", 450); }, "Rotate S1 450"},
      {"Rotate -90", [](iHP_DISPLAY_CALLBACK& p) { return p.Rotate("S1", static_cast<uint32_t>(-90)); },
       "Rotate S1 4294967206"},
      // Refused before the form: a null preset name.
      {"ApplyPaletteColor null", [](iHP_DISPLAY_CALLBACK& p) { return p.ApplyPaletteColor("S1", nullptr); }, nullptr},
      {"ApplyVoiPreset null", [](iHP_DISPLAY_CALLBACK& p) { return p.ApplyVoiPreset("S1", nullptr); }, nullptr},
      {"NoOpCommand1", [](iHP_DISPLAY_CALLBACK& p) { return p.NoOpCommand1("S1", 7); }, nullptr},
      {"NoOpCommand2", [](iHP_DISPLAY_CALLBACK& p) { return p.NoOpCommand2("S1"); }, nullptr},
  };
  return commands;
}

TEST(DisplayCallbackProvider, EachCommandReachesItsFormOperationAndGivesItsAnswer) {
  // Both passes are needed: with yes alone, a provider that returned true whatever the form said
  // would pass, and with no alone, one that returned false would.
  for (const bool answer : {true, false}) {
    for (const Command& command : Commands()) {
      SCOPED_TRACE(std::string(command.name) + (answer ? " (form says yes)" : " (form says no)"));
      // A new form for each row keeps `calls` down to the command under test; with a shared form
      // the count of 1 below would fail from the second row on.
      RecordingForm form;
      form.answer = answer;
      Provider provider(&form);
      const bool result = command.run(provider);
      if (command.call == nullptr) {
        // A row without an expected line must answer no even in the pass where the form would say
        // yes, which shows that the no comes from the provider itself.
        EXPECT_FALSE(result);
        EXPECT_TRUE(form.calls.empty());
      } else {
        EXPECT_EQ(result, answer);
        // ASSERT ends the test when nothing was recorded, so calls[0] below is not read from an
        // empty vector.
        ASSERT_EQ(form.calls.size(), 1u);
        EXPECT_EQ(form.calls[0], command.call);
      }
    }
  }
}

TEST(DisplayCallbackProvider, WithoutAFormEveryCommandAnswersNo) {
  Provider provider(nullptr);
  // One provider serves the whole table, as without a form no record has to be kept apart between
  // rows.
  for (const Command& command : Commands()) {
    SCOPED_TRACE(command.name);
    EXPECT_FALSE(command.run(provider));
  }
  // No main window means no layout was made.
  EXPECT_FALSE(provider.SetLayout(2, 1));
}

TEST(DisplayCallbackProvider, LayoutAnswersYesUnlessTheFormThrows) {
  RecordingForm form;
  Provider provider(&form);
  // The form's layout has no answer of its own: a normal return is a yes, even if it "fails".
  form.answer = false;
  EXPECT_TRUE(provider.SetLayout(2, 1));
  form.throwOnLayout = true;
  // The exception turns into a no here, unlike the one from ShowStack, which the next test expects
  // to come through.
  EXPECT_FALSE(provider.SetLayout(3, 3));
  // Two lines mean the layout that threw did reach the form, so its no came from the exception and
  // not from a refusal ahead of the call.
  ASSERT_EQ(form.calls.size(), 2u);
  EXPECT_EQ(form.calls[0], "SetLayout 2 1");
  EXPECT_EQ(form.calls[1], "SetLayout 3 3");
}

TEST(DisplayCallbackProvider, OtherExceptionsOfTheFormPassToTheCaller) {
  // RecordingForm's operations are not virtual, so this ShowStack hides the base one by name. It
  // takes effect because the provider below is instantiated with ThrowingForm itself; the Provider
  // alias, made for RecordingForm, would call the base version.
  struct ThrowingForm : RecordingForm {
    bool ShowStack(const char*) { throw std::runtime_error("gone"); }
  } form;
  ORN_hp::TsgDisplayCallbackProvider<ThrowingForm> provider(&form);
  // The provider lets the exception through unchanged; on the engine's path it is the machine
  // wrapper's Display that catches it and answers Unexpected.
  EXPECT_THROW(provider.ShowStack("S1"), std::runtime_error);
}

}  // namespace
