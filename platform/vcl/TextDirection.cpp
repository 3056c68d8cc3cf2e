#include "platform/vcl/TextDirection.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTextOption>

namespace platform {

void SetMemoRightToLeft(TMemo* memo, bool rightToLeft) {
  auto* edit = memo ? qobject_cast<QPlainTextEdit*>(memo->Widget()) : nullptr;
  if (!edit) return;
  edit->setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  QTextOption option = edit->document()->defaultTextOption();
  option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  option.setAlignment(rightToLeft ? (Qt::AlignRight | Qt::AlignAbsolute) : (Qt::AlignLeft | Qt::AlignAbsolute));
  edit->document()->setDefaultTextOption(option);
}

TKeyboardLanguage KeyboardLanguage() {
  TKeyboardLanguage result;
  const QInputMethod* input = QGuiApplication::inputMethod();
  if (!input) return result;
  const QLocale::Language language = input->locale().language();
  if (language == QLocale::C || language == QLocale::AnyLanguage) return result;
  result.known = true;
  result.name = QLocale::languageToString(language).toStdWString();
  result.rightToLeft = language == QLocale::Arabic || language == QLocale::Hebrew;
  return result;
}

}  // namespace platform
