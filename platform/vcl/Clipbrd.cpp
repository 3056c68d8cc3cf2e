/*
 * Puts text on Qt's clipboard under one flag for the whole program: emptying and setting data
 * succeed just between OpenClipboard and CloseClipboard.
 */
#include "platform/vcl/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace {
bool clipboardOpen = false;
}  // namespace

bool OpenClipboard() {
  if (clipboardOpen || !QGuiApplication::clipboard()) return false;
  clipboardOpen = true;
  return true;
}

bool EmptyClipboard() {
  if (!clipboardOpen) return false;
  QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  return true;
}

bool SetClipboardData(uint32_t format, const char16_t* block, size_t units) {
  if (!clipboardOpen || format != CF_UNICODETEXT || !block || units == 0) return false;
  // The NUL counts towards units: "ab" with units 3 gives length 2, while with units 2 the scan
  // runs to the end and the block is refused.
  size_t length = 0;
  while (length < units && block[length] != u'\0') ++length;
  if (length == units) return false;  // no terminating NUL inside the block
  QGuiApplication::clipboard()->setText(QString::fromUtf16(block, static_cast<qsizetype>(length)),
                                        QClipboard::Clipboard);
  return true;
}

bool CloseClipboard() {
  const bool wasOpen = clipboardOpen;
  clipboardOpen = false;
  return wasOpen;
}
