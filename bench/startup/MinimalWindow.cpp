// minimal_window: the smallest Qt 6 Widgets program that shows a window ("Minimal Qt window",
// 400 x 300): the yardstick of run_start.sh for how long a window takes from launch to the
// screen on this machine.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal Qt window");
  window.resize(400, 300);
  window.show();
  return application.exec();
}
