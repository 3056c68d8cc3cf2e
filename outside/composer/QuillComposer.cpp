// QuillComposer.exe, the page composer: started as `QuillComposer.exe "<job folder root>" <run
// id>`, it opens the run's five events, finds the job files the workstation writes below the
// root by itself and shows each job's pages in the job's matrix, with the pictures and the
// overlay notes of their presentation states. Print prints every page through Qt's print
// support (a PDF file by default). CAN_CLOSE is answered NO while some page was not printed,
// YES otherwise; CLOSE closes it; ACTIVATE brings it to the front. Its window shows first on
// ACTIVATE.
//
// Its own "QuillComposer.ini" beside it, section [QUILL COMPOSER]: Printer (a system printer;
// empty: a PDF file), OutputDIR (the PDF folder; default "Printed" below the root).
#include "outside/composer/TfmComposer.h"
#include "platform/files/OpenFileLimit.h"
#include "platform/files/WriterJournal.h"
#include "platform/windows/Application.h"
#include "platform/windows/Messages.h"

int main(int argc, char** argv) {
  // Descriptors enough for a save or a settling of thousands of files (OpenFileLimit.h).
  platform::RaiseOpenFileLimit();
  // What writers of ours that were killed left, and nothing else (platform/files/WriterJournal.h).
  platform::RemoveEndedWritersTemporaries();
  platform::Application app(argc, argv, true);
  if (argc < 3) return 2;
  outside_print::TfmComposer form(argv[1], argv[2]);
  // Started in the background: the window stays off the screen, over nothing and taking no
  // input, also while jobs come in, until ACTIVATE brings it up; without the events nothing
  // could, so it shows at once.
  if (!form.HasEvents()) form.Show();
  return platform::RunMessageLoop();
}
