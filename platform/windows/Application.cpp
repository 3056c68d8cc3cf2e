#include "platform/windows/Application.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

namespace platform {

Application::Application(int& argc, char** argv, bool widgets)
    : app_(widgets ? std::unique_ptr<QCoreApplication>(new QApplication(argc, argv))
                   : std::make_unique<QCoreApplication>(argc, argv)) {}

Application::Application(int& argc, char** argv, OffscreenText) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  app_ = std::make_unique<QGuiApplication>(argc, argv);
}

bool Application::CanDrawText() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

Application::~Application() = default;

}  // namespace platform
