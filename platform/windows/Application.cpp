#include "platform/windows/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>

#include <csignal>
#include <thread>

#include "platform/windows/DisplayWatch.h"

namespace platform {

namespace {

// A program's report lines and diagnostics go to its standard output and error, which may be
// pipes (a log reader, a test). Once their reader has gone, a write fails with EPIPE, as on the
// system the programs were designed for; it must not end the program with SIGPIPE (an engine
// ended so takes its stack window with it).
void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

// The font configuration (fontconfig's XML files and its caches of the font folders) loaded on
// a thread of its own while the widgets' application connects to the display: the first text
// of the first window waited for it otherwise, a few milliseconds of every start. Qt's own
// initialisation of fontconfig then finds it loaded (fontconfig keeps one configuration per
// process, set once, whichever thread loads it first).
class FontConfigurationAhead {
 public:
  explicit FontConfigurationAhead(bool wanted) {
    if (wanted) loading_ = std::thread([] {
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
  }
  ~FontConfigurationAhead() {
    if (loading_.joinable()) loading_.join();
  }

 private:
  std::thread loading_;
};

QCoreApplication* MakeApplication(int& argc, char** argv, bool widgets) {
  const FontConfigurationAhead fonts(widgets);
  if (widgets) return new QApplication(argc, argv);
  return new QCoreApplication(argc, argv);
}

}  // namespace

Application::Application(int& argc, char** argv, bool widgets) : app_(MakeApplication(argc, argv, widgets)) {
  IgnoreBrokenPipes();
  if (widgets) displayWatch_ = std::make_unique<DisplayWatch>();
}

Application::Application(int& argc, char** argv, OffscreenText) {
  IgnoreBrokenPipes();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  app_ = std::make_unique<QGuiApplication>(argc, argv);
}

bool Application::CanDrawText() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

void Application::OnDisplayLost(std::function<void()> handler) { DisplayWatch::SetHandler(std::move(handler)); }

Application::~Application() = default;

}  // namespace platform
