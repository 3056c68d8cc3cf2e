#include "platform/windows/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <csignal>
#include <mutex>
#include <thread>

#include "platform/process/EnvironmentReaders.h"
#include "platform/windows/DisplayWatch.h"

namespace platform {

namespace {

// A program's report lines and diagnostics go to its standard output and error, which may be
// pipes (a log reader, a test). Once their reader has gone, a write fails with EPIPE, as on the
// system the programs were designed for; it must not end the program with SIGPIPE (an engine
// ended so takes its stack window with it).
void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

// The font configuration (fontconfig's XML files and its caches of the font folders) loaded on
// a thread of its own while the program reads its settings: the first text of the first window
// waited for it otherwise, a few milliseconds of every start. Qt's own initialisation of
// fontconfig then finds it loaded (fontconfig keeps one configuration per process, set once,
// whichever thread loads it first; a text drawn before the wait loads it alongside, which costs
// time, nothing else). fontconfig reads the environment (getenv) as it loads, which a change of
// the environment meanwhile would pull from under it: the thread starts once the widgets'
// application is made (Qt takes its start-up variables out of the environment as it connects to
// the display), and every change of the environment through platform waits for its end.
std::mutex& FontConfigurationGuard() {
  static auto* guard = new std::mutex;  // never destroyed, as the thread below
  return *guard;
}

std::thread& FontConfigurationLoading() {
  // Never destroyed: a program that ends without the wait must not end in std::terminate.
  static auto* loading = new std::thread;
  return *loading;
}

void StartFontConfigurationLoading() {
  const std::lock_guard<std::mutex> hold(FontConfigurationGuard());
  if (FontConfigurationLoading().joinable()) return;
  FontConfigurationLoading() = std::thread([] {
    if (!FcInit()) return;
    // The list Qt's font database is filled from: its first pass reads the caches' pages in.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_FILE, FC_INDEX,
                                           FC_LANG, FC_CHARSET, FC_FOUNDRY, FC_SCALABLE, FC_PIXEL_SIZE, FC_WIDTH,
                                           FC_FAMILYLANG, FC_CAPABILITY, FC_FONTFORMAT, nullptr);
    if (pattern && fields) FcFontSetDestroy(FcFontList(nullptr, pattern, fields));
    if (fields) FcObjectSetDestroy(fields);
    if (pattern) FcPatternDestroy(pattern);
  });
  SetEnvironmentReaderWait(&Application::AwaitFontConfiguration);
}

QCoreApplication* MakeApplication(int& argc, char** argv, bool widgets) {
  if (!widgets) return new QCoreApplication(argc, argv);
  auto* application = new QApplication(argc, argv);
  StartFontConfigurationLoading();
  return application;
}

}  // namespace

Application::Application(int& argc, char** argv, bool widgets) : app_(MakeApplication(argc, argv, widgets)) {
  IgnoreBrokenPipes();
  if (widgets) displayWatch_ = std::make_unique<DisplayWatch>();
}

Application::Application(int& argc, char** argv, OffscreenText) {
  IgnoreBrokenPipes();
  AwaitFontConfiguration();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  app_ = std::make_unique<QGuiApplication>(argc, argv);
}

bool Application::CanDrawText() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

void Application::OnDisplayLost(std::function<void()> handler) { DisplayWatch::SetHandler(std::move(handler)); }

void Application::AwaitFontConfiguration() {
  const std::lock_guard<std::mutex> hold(FontConfigurationGuard());
  if (FontConfigurationLoading().joinable()) FontConfigurationLoading().join();
}

Application::~Application() { AwaitFontConfiguration(); }

}  // namespace platform
