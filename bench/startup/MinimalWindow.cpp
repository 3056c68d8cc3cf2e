// minimal_window [--texts]: the smallest Qt 6 Widgets program that shows a window ("Minimal Qt
// window", 400 x 300): the yardstick of run_start.sh for how long a window takes from launch to
// the screen on this machine. With --texts the window shows what a start-up question shows
// besides, in plain Qt: a bold title, a text box of three lines, a question and an answer
// label with the pointing-hand cursor, so the fonts and the cursor theme are loaded before
// the map; the yardstick for what text costs a window that has some.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle("Minimal Qt window");
  window.resize(400, 300);
  if (argc > 1 && std::strcmp(argv[1], "--texts") == 0) {
    auto* title = new QLabel("About", &window);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->adjustSize();
    auto* text = new QPlainTextEdit(&window);
    text->setGeometry(0, 40, 400, 200);
    text->setPlainText("A DICOM review workstation.\n\nIt opens DICOMDIR file sets and folders of DICOM files.");
    auto* question = new QLabel("Application will start. Do you want to continue?", &window);
    question->setGeometry(5, 260, 230, 30);
    auto* yes = new QLabel("Yes", &window);
    yes->setGeometry(240, 260, 70, 30);
    yes->setCursor(Qt::PointingHandCursor);
  }
  window.show();
  return application.exec();
}
