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
  const struct {
    const char* Name;
    std::function<void(Scene&)> Open;
    std::vector<int> Ended;  // how often each dialog's end ran
  } cases[] = {
      {"the first end closes the second dialog",
       [](Scene& s) {
         s.Open([](Scene& s) { s.dialogs[1].reset(); });
         s.Open();
       },
       {1, 0}},
      {"the second end closes the first dialog",
       [](Scene& s) {
         s.Open();
         s.Open([](Scene& s) { s.dialogs[0].reset(); });
       },
       {1, 1}},
      {"an end closes its own dialog",
       [](Scene& s) {
         s.Open([](Scene& s) { s.dialogs[0].reset(); });
         s.Open();
       },
       {1, 1}},
      {"an end closes every dialog",
       [](Scene& s) {
         s.Open();
         s.Open([](Scene& s) {
           for (auto& d : s.dialogs) d.reset();
         });
         s.Open();
       },
       {1, 1, 0}},
      // A dialog opened once the window has gone ends at once, and only then.
      {"an end opens a dialog",
       [](Scene& s) {
         s.Open([](Scene& s) { s.Open(); });
         s.Open();
       },
       {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Scene scene;
    c.Open(scene);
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
