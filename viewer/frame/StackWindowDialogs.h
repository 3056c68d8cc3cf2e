// The modal dialogs of a stack window and the life of the window as they see it.
//
// A stack window's dialog (export, secondary reconstruction series, print wizard, calibration,
// annotation editor, choosers) runs a nested message loop in which anything may happen: keys,
// engine messages, a hanging protocol, another patient. Two rules make that safe:
// - while any such dialog is open, the application-wide key handlers of the main window and of
//   every stack window leave the keys to the dialog (`TStackWindowDialog::AnyOpen`);
// - a window that goes while one of its dialogs is open ends those dialogs, and its owner keeps
//   the window's objects until the last of them has closed and the handler that opened it has
//   returned (`TStackWindowLife::WhenDialogsClosed`); code after a dialog asks `WindowAlive`
//   before it acts for the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

struct TStackWindowLifeState;

class TStackWindowLife {
 public:
  TStackWindowLife();
  ~TStackWindowLife();
  TStackWindowLife(const TStackWindowLife&) = delete;
  TStackWindowLife& operator=(const TStackWindowLife&) = delete;

  // The window goes: its open dialogs are ended, the closures given to AtEnd run once, and
  // Alive turns false. Later calls do nothing.
  void End();
  bool Alive() const;
  bool HasOpenDialog() const;
  // Runs once when the window goes (the first End).
  void AtEnd(std::function<void()> run);
  // Runs `done` from the message loop once no dialog of the window is open any more; the
  // closure (and what it holds) is destroyed right after it ran.
  void WhenDialogsClosed(std::function<void()> done);

  // What closures that outlive a call keep: tells whether the window still lives.
  class Watch {
   public:
    Watch() = default;
    bool Alive() const;

   private:
    friend class TStackWindowLife;
    explicit Watch(std::shared_ptr<const TStackWindowLifeState> state) : state_(std::move(state)) {}
    std::shared_ptr<const TStackWindowLifeState> state_;
  };
  Watch Watcher() const { return Watch(state_); }

 private:
  friend class TStackWindowDialog;
  std::shared_ptr<TStackWindowLifeState> state_;
};

// One open modal dialog of a stack window, for as long as this object lives.
class TStackWindowDialog {
 public:
  // `end` closes the dialog when its window goes (for instance: the form's ModalResult := Cancel).
  // It may close other dialogs of the window, or destroy this object, before it returns.
  explicit TStackWindowDialog(TStackWindowLife& life, std::function<void()> end = {});
  ~TStackWindowDialog();
  TStackWindowDialog(const TStackWindowDialog&) = delete;
  TStackWindowDialog& operator=(const TStackWindowDialog&) = delete;

  bool WindowAlive() const;
  // Whether any stack window's dialog is open in the process.
  static bool AnyOpen();

 private:
  friend class TStackWindowLife;
  std::shared_ptr<TStackWindowLifeState> state_;
  const uint64_t id_;  // among the window's dialogs
  std::function<void()> end_;
};
