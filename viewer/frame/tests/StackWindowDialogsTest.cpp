// A window that goes ends each of its open dialogs once, also when a dialog's end closes
// another dialog of the window, closes its own, or opens one.
#include "viewer/frame/StackWindowDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

TEST(StackWindowDialogs, EndingTheWindowEndsEachOpenDialogOnceWhateverTheEndsClose) {
  struct Scene {
    TStackWindowLife life;
    std::vector<std::unique_ptr<TStackWindowDialog>> dialogs;
    std::vector<int> ended;
    // Opens dialog k, whose end counts and then does `then`.
    void Open(std::function<void(Scene&)> then = {}) {
      const size_t k = dialogs.size();
      ended.push_back(0);
      dialogs.push_back(std::make_unique<TStackWindowDialog>(life, [this, k, then] {
        ++ended[k];
        if (then) then(*this);
      }));
    }
  };
  using Then = std::function<void(Scene&)>;
  const auto close = [](size_t k) { return Then([k](Scene& s) { s.dialogs[k].reset(); }); };
  const Then closeAll = [](Scene& s) {
    for (auto& d : s.dialogs) d.reset();
  };
  const struct {
    const char* Name;
    std::vector<Then> Opened;  // what each dialog's end does after it counted (none: nothing)
    std::vector<int> Ended;    // how often each dialog's end ran
  } cases[] = {
      {"the first end closes the second dialog", {close(1), {}}, {1, 0}},
      {"the second end closes the first dialog", {{}, close(0)}, {1, 1}},
      {"an end closes its own dialog", {close(0), {}}, {1, 1}},
      {"an end closes every dialog", {{}, closeAll, {}}, {1, 1, 0}},
      // A dialog opened once the window has gone ends at once, and only then.
      {"an end opens a dialog", {[](Scene& s) { s.Open(); }, {}}, {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Scene scene;
    for (const Then& then : c.Opened) scene.Open(then);
    EXPECT_TRUE(scene.life.HasOpenDialog());
    scene.life.End();
    EXPECT_FALSE(scene.life.Alive());
    EXPECT_EQ(scene.ended, c.Ended);
    scene.life.End();  // a second end does nothing
    EXPECT_EQ(scene.ended, c.Ended);
    scene.dialogs.clear();
    EXPECT_FALSE(scene.life.HasOpenDialog());
    EXPECT_FALSE(TStackWindowDialog::AnyOpen());
  }
}

}  // namespace
