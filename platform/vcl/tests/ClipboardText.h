// The clipboard's text as a test reads it after a copy: any program's text, empty when it
// holds none.
#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QString>
#include <string>

inline std::wstring GetClipboardUnicodeText() {
  if (!QGuiApplication::clipboard()) return {};
  const std::u32string text = QGuiApplication::clipboard()->text(QClipboard::Clipboard).toStdU32String();
  return std::wstring(text.begin(), text.end());
}
