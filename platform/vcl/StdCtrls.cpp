/*
 * Wraps Qt widgets as VCL-style controls. Each constructor creates the matching Qt widget, gives
 * it a default size and, for the interactive controls, connects a Qt signal to `OnChange` or
 * `Click`. Setters push values down to the widget, while check boxes and radio buttons also keep
 * their own `FChecked`, which must stay in step with what Qt shows. Clicks by the user and calls
 * from code meet in the same `Click` methods, so the rules for disabled controls and state changes
 * are kept there.
 */
#include "platform/vcl/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QRadioButton>
#include <QTextBlock>

#include "platform/vcl/Forms.h"

namespace {
// The cast is unchecked: `W` must be the widget class, or a base of it, that the control's
// constructor created. A null widget gives a null result, which callers that may run without a
// widget test for.
template <typename W>
W* As(const TControl* c) {
  return static_cast<W*>(c->Widget());
}
}  // namespace

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel) { Widget()->resize(40, 13); }

void TLabel::SetCaption(const System::WideString& caption) {
  TControl::SetCaption(caption);
  if (auto* label = As<QLabel>(this)) {
    // The doubled ampersand is parked as \x01 while single accelerator marks are removed, then
    // comes back as one: "Save && E&xit" becomes "Save & Exit". Removing marks first would lose
    // the literal ampersand.
    label->setText(ToQString(caption).replace("&&", "\x01").remove('&').replace("\x01", "&"));
    // A wrapping label keeps its size, since its height depends on the width it was given.
    if (AutoSize && !label->wordWrap()) {
      label->resize(label->sizeHint());
      // An aligned label's new size moves its neighbours, as setting its bounds does.
      if (Parent() && Align() != alNone) Parent()->AlignControls();
    }
  }
}

void TLabel::SetAlignment(TAlignment alignment) {
  FAlignment = alignment;
  // Qt takes horizontal and vertical alignment as one value, so `SetLayout` combines both stored
  // fields and applies them together.
  SetLayout(FLayout);
}

void TLabel::SetLayout(TTextLayout layout) {
  FLayout = layout;
  Qt::Alignment a = FAlignment == taCenter ? Qt::AlignHCenter : FAlignment == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  a |= layout == tlCenter ? Qt::AlignVCenter : layout == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  if (auto* label = As<QLabel>(this)) label->setAlignment(a);
}

void TLabel::SetWordWrap(bool wrap) {
  if (auto* label = As<QLabel>(this)) label->setWordWrap(wrap);
}

void TLabel::SetTransparent(bool transparent) {
  if (Widget()) Widget()->setAutoFillBackground(!transparent);
}

TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner, new QLineEdit) {
  Widget()->resize(121, 21);
  FClickFromMouse = false;
  // textChanged fires for typing and for `SetText` alike. Passing the widget as context ends the
  // connection when the widget is destroyed.
  QObject::connect(As<QLineEdit>(this), &QLineEdit::textChanged, Widget(), [this] {
    if (OnChange) OnChange(this);
  });
}

System::WideString TEdit::Text() const { return Widget() ? FromQString(As<QLineEdit>(this)->text()) : L""; }
void TEdit::SetText(const System::WideString& text) {
  if (Widget()) As<QLineEdit>(this)->setText(ToQString(text));
}
void TEdit::SetReadOnly(bool readOnly) { As<QLineEdit>(this)->setReadOnly(readOnly); }
void TEdit::SetNumbersOnly(bool numbersOnly) {
  auto* edit = As<QLineEdit>(this);
  // QLineEdit does not delete a validator it is given a replacement for, so the previous one is
  // deleted here to keep repeated calls from piling them up. The new one is a child of the edit
  // and goes with it.
  delete edit->validator();
  edit->setValidator(numbersOnly ? new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit) : nullptr);
}
TAlignment TEdit::Alignment() const {
  const Qt::Alignment a = As<QLineEdit>(this)->alignment();
  // Single bits are tested because the value also carries the vertical flag that `SetAlignment`
  // adds; comparing the whole value would fail.
  return a & Qt::AlignRight ? taRightJustify : a & Qt::AlignHCenter ? taCenter : taLeftJustify;
}
void TEdit::SetAlignment(TAlignment alignment) {
  const Qt::Alignment a = alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  As<QLineEdit>(this)->setAlignment(a | Qt::AlignVCenter);
}
void TEdit::SelectAll() { As<QLineEdit>(this)->selectAll(); }
int TEdit::SelStart() const { return As<QLineEdit>(this)->cursorPosition(); }
void TEdit::SetSelStart(int position) { As<QLineEdit>(this)->setCursorPosition(position); }

TMemo::TMemo(TComponent* AOwner) : TWinControl(AOwner, new QPlainTextEdit) {
  Widget()->resize(185, 89);
  FClickFromMouse = false;
  // Replaces Qt's default of showing bars when needed, so that the widget agrees with the initial
  // `FScrollBars`.
  SetScrollBars(ssNone);
  QObject::connect(As<QPlainTextEdit>(this), &QPlainTextEdit::textChanged, Widget(), [this] {
    if (OnChange) OnChange(this);
  });
}

System::WideString TMemo::Text() const { return Widget() ? FromQString(As<QPlainTextEdit>(this)->toPlainText()) : L""; }
void TMemo::SetText(const System::WideString& text) { As<QPlainTextEdit>(this)->setPlainText(ToQString(text)); }
int TMemo::LineCount() const {
  // An empty document still has one block in Qt, hence the special case for 0. "a" with a trailing
  // line break counts as 2.
  return As<QPlainTextEdit>(this)->toPlainText().isEmpty() ? 0 : As<QPlainTextEdit>(this)->blockCount();
}
void TMemo::SetReadOnly(bool readOnly) { As<QPlainTextEdit>(this)->setReadOnly(readOnly); }
void TMemo::SelectAll() { As<QPlainTextEdit>(this)->selectAll(); }
void TMemo::SetWordWrap(bool wrap) {
  As<QPlainTextEdit>(this)->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TMemo::SetScrollBars(TScrollStyle style) {
  FScrollBars = style;
  auto* edit = As<QPlainTextEdit>(this);
  const bool vertical = style == ssVertical || style == ssBoth, horizontal = style == ssHorizontal || style == ssBoth;
  edit->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner, new QComboBox) {
  Widget()->resize(145, 21);
  FClickFromMouse = false;
  auto* box = As<QComboBox>(this);
  box->setEditable(true);
  // Qt emits activated when the user picks an item, even the current one, and not for
  // setCurrentIndex, which keeps `SetItemIndex` silent.
  QObject::connect(box, QOverload<int>::of(&QComboBox::activated), box, [this] {
    if (OnChange) OnChange(this);
  });
}

void TComboBox::SetStyle(TComboBoxStyle style) { As<QComboBox>(this)->setEditable(style == csDropDown); }
int TComboBox::ItemCount() const { return As<QComboBox>(this)->count(); }
void TComboBox::AddItem(const System::WideString& item) { As<QComboBox>(this)->addItem(ToQString(item)); }
void TComboBox::ClearItems() { As<QComboBox>(this)->clear(); }
System::WideString TComboBox::Item(int index) const { return FromQString(As<QComboBox>(this)->itemText(index)); }
int TComboBox::ItemIndex() const { return As<QComboBox>(this)->currentIndex(); }
void TComboBox::SetItemIndex(int index) { As<QComboBox>(this)->setCurrentIndex(index); }
int TComboBox::ContentWidth() const {
  auto* box = As<QComboBox>(this);
  // With this policy the size hint is measured again from the items on every call.
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return box->sizeHint().width();
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner, new QPushButton) {
  Widget()->resize(75, 25);
  FClickFromMouse = false;
  QObject::connect(As<QPushButton>(this), &QPushButton::clicked, Widget(), [this] { Click(); });
}

void TButton::SetCaption(const System::WideString& caption) {
  TControl::SetCaption(caption);
  As<QPushButton>(this)->setText(ToQString(caption));
}

void TButton::Click() {
  // Needed because code can call `Click` directly, where Qt's own blocking of disabled buttons
  // does not apply.
  if (!Enabled()) return;
  if (ModalResult != 0) {
    // The form that holds the button.
    for (TWinControl* p = Parent(); p; p = p->Parent())
      if (auto* form = dynamic_cast<TCustomForm*>(p)) {
        // The result is set before the click handler runs, so the handler finds it in place. The
        // search stops at the nearest enclosing form.
        form->SetModalResult(ModalResult);
        break;
      }
  }
  TControl::Click();
}

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner, new QCheckBox) {
  Widget()->resize(97, 17);
  FClickFromMouse = false;
  QObject::connect(As<QCheckBox>(this), &QCheckBox::clicked, Widget(), [this](bool on) {
    // Qt has already toggled the box when this runs. For a box just ticked, `on` is true,
    // `FChecked` becomes false, and `Click` turns it to true and reports one change.
    FChecked = !on;  // the click below flips it
    Click();
  });
}

void TCheckBox::SetCaption(const System::WideString& caption) {
  TControl::SetCaption(caption);
  As<QCheckBox>(this)->setText(ToQString(caption));
}

void TCheckBox::SetChecked(bool checked) {
  // Without this return, setting the same state again would run the click handler. The setChecked
  // call below does not emit clicked, so it cannot loop back here.
  if (checked == FChecked) return;
  FChecked = checked;
  As<QCheckBox>(this)->setChecked(checked);
  TControl::Click();
}

void TCheckBox::Click() {
  if (Enabled()) SetChecked(!FChecked);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner, new QRadioButton) {
  Widget()->resize(113, 17);
  FClickFromMouse = false;
  // Qt's own exclusion would clear sibling widgets without updating their `FChecked`; `SetChecked`
  // does that work instead.
  As<QRadioButton>(this)->setAutoExclusive(false);
  QObject::connect(As<QRadioButton>(this), &QRadioButton::clicked, Widget(), [this] { Click(); });
}

void TRadioButton::SetCaption(const System::WideString& caption) {
  TControl::SetCaption(caption);
  As<QRadioButton>(this)->setText(ToQString(caption));
}

void TRadioButton::SetChecked(bool checked) {
  const bool changed = checked != FChecked;
  FChecked = checked;
  As<QRadioButton>(this)->setChecked(checked);
  // Siblings are cleared before the click handler runs, so the handler sees exactly one checked
  // button among those of this parent. Their fields are set directly, which runs no handler for
  // them.
  if (checked && Parent())
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); other && other != this && other->FChecked) {
        other->FChecked = false;
        As<QRadioButton>(other)->setChecked(false);
      }
  // Clearing a button is silent; only a change to checked counts as a click.
  if (changed && checked) TControl::Click();
}

void TRadioButton::Click() {
  if (!Enabled()) return;
  if (FChecked) {
    // With Qt's exclusion off, a user's click on a checked button has just unchecked the widget.
    // This puts the mark back, without a second click notice.
    As<QRadioButton>(this)->setChecked(true);
    return;
  }
  SetChecked(true);
}

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner, new QGroupBox) { Widget()->resize(185, 105); }

void TGroupBox::SetCaption(const System::WideString& caption) {
  TControl::SetCaption(caption);
  As<QGroupBox>(this)->setTitle(ToQString(caption));
}
