// The application object of a program with windows: it must exist before the first window
// and outlive the last. Code above platform makes one of these instead of a Qt object.
#pragma once

#include <functional>
#include <memory>

class QCoreApplication;

namespace platform {

class DisplayWatch;

class Application {
 public:
  // `widgets`: the program shows widgets (QApplication); otherwise only message windows
  // (QCoreApplication). argc and argv must outlive the object.
  Application(int& argc, char** argv, bool widgets);
  // A program without widgets that draws texts into pixels (fonts need a GUI application):
  // its GUI application runs on the offscreen platform, so it needs no display.
  struct OffscreenText {};
  Application(int& argc, char** argv, OffscreenText);
  // Whether texts can be drawn with fonts (TCanvas::TextOut): a GUI application exists.
  static bool CanDrawText();
  // What the program saves on the GUI thread when its display goes (the X server ended): the
  // process then ends with exit code 1, no destructor run (DisplayWatch.h); without a handler
  // it ends so too.
  static void OnDisplayLost(std::function<void()> handler);
  // Waits until the font configuration, loaded on a thread of its own from the widgets'
  // application's start, is in (at once when it is, or without widgets). Called before the
  // first window is made; later texts would otherwise load it a second time alongside. The
  // loading reads the environment: platform's changes of it wait here first, and a test program
  // waits before its tests run, which change it as they like.
  static void AwaitFontConfiguration();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

 private:
  std::unique_ptr<QCoreApplication> app_;
  std::unique_ptr<DisplayWatch> displayWatch_;  // declared after app_: ends before it
};

}  // namespace platform
