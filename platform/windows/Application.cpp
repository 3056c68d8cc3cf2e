#include "platform/windows/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <csignal>

#include "platform/windows/DisplayWatch.h"

namespace platform {

namespace {

// A program's report lines and diagnostics go to its standard output and error, which may be
// pipes (a log reader, a test). Once their reader has gone, a write fails with EPIPE, as on the
// system the programs were designed for; it must not end the program with SIGPIPE (an engine
// ended so takes its stack window with it).
void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace

Application::Application(int& argc, char** argv, bool widgets)
    : app_(widgets ? std::unique_ptr<QCoreApplication>(new QApplication(argc, argv))
                   : std::make_unique<QCoreApplication>(argc, argv)) {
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
