/*
 * Builds the company editor and report-template windows as thin views over their company models.
 * Each constructor lays out fixed-position widgets and wires every edit, click, F10 and Esc to the
 * model, followed by Sync. Sync copies the model's state back into the widgets and ends the modal
 * loop once the model reports a result. The syncing_ flag is raised during Sync so that the
 * signals and focus events it causes are not sent back to the model as user input. The editor also
 * reports focus changes to the model and moves focus where the model asks.
 */
#include "gui/qt/company_editor.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

#include "company/company_texts.h"
#include "gui/qt/folder_picker.h"
#include "gui/qt/form_helpers.h"

namespace gui {

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

QPushButton* AddButton(QWidget* parent, const char* name, const char* caption, QRect place) {
  auto* button = new QPushButton(Utf8(caption), parent);
  // The object name is what findChild looks a widget up by, as the recovery window's show handler
  // does for cxButton1.
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(place);
  return button;
}

// The window's menu of hidden items: never popped up, it only carries the F10 and Esc keys.
QMenu* AddHiddenMenu(QDialog* form, QAction** confirm, QAction** close) {
  // Parented to the form so it is deleted with it; the menu itself is never shown.
  auto* menu = new QMenu(form);
  menu->setObjectName(QStringLiteral("PopupMenu1"));
  *confirm = new QAction(Utf8(company::text::kButtonOk), form);
  (*confirm)->setObjectName(QStringLiteral("F101"));
  (*confirm)->setShortcut(QKeySequence(Qt::Key_F10));
  *close = new QAction(Utf8("ออก"), form);
  (*close)->setObjectName(QStringLiteral("MenuItem11"));
  (*close)->setShortcut(QKeySequence(Qt::Key_Escape));
  // A shortcut only fires for an action attached to a widget, and the menu is never shown, so
  // adding each action to the form is what makes F10 and Esc work. The window context limits them
  // to this window while it is active.
  for (QAction* action : {*confirm, *close}) {
    action->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(action);
    form->addAction(action);
  }
  return menu;
}

// Design positions in pixels; kFieldLeft is only the smallest left edge the fields may take.
constexpr int kFieldLeft = 180;
constexpr int kFieldHeight = 25;
constexpr int kLabelLeft = 16;
constexpr int kNameTop = 18;
constexpr int kDirectoryTop = 56;

}  // namespace

// The model's state is not read here beyond the final Sync, which copies it in before the window
// is shown.
TForm_OpenCompany_Edit::TForm_OpenCompany_Edit(company::CompanyEditorModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      model_(model) {
  setObjectName(QStringLiteral("Form_OpenCompany_Edit"));
  setWindowTitle(Utf8(company::text::kEditorCaption));
  setFont(FormFont());
  setFixedSize(kWidth, kHeight);

  auto* label2 = new QLabel(Utf8(company::text::kEditorNameLabel), this);
  label2->setObjectName(QStringLiteral("Label2"));
  label2->adjustSize();
  auto* label1 = new QLabel(Utf8(company::text::kEditorDirectoryLabel), this);
  label1->setObjectName(QStringLiteral("Label1"));
  label1->adjustSize();
  // The fields start after the wider label, so that a wider Thai face never runs under them.
  const int field_left =
      std::max(kFieldLeft, kLabelLeft + std::max(label1->width(), label2->width()) + 6);
  // With labels 150 and 170 pixels wide, field_left is max(180, 16+170+6) = 192 and the fields are
  // 494-192-16 = 286 wide; with narrow labels they stay at 180 and 298.
  const int field_width = kWidth - field_left - 16;
  // Each label vertically centred on its field.
  label2->move(kLabelLeft, kNameTop + (kFieldHeight - label2->height()) / 2);
  // A 17-pixel-high label on a 25-pixel field sits (25-17)/2 = 4 pixels below the field's top; the
  // division truncates.
  label1->move(kLabelLeft, kDirectoryTop + (kFieldHeight - label1->height()) / 2);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName(QStringLiteral("Edit1"));
  // The field refuses typing beyond the model's limit; the cast is needed because Qt takes an int.
  edit1_->setMaxLength(static_cast<int>(company::CompanyEditorModel::kNameMaxLength));
  edit1_->setGeometry(field_left, kNameTop, field_width, kFieldHeight);
  edit2_ = new FolderPicker(this);
  edit2_->setObjectName(QStringLiteral("Edit2"));
  edit2_->setGeometry(field_left, kDirectoryTop, field_width, kFieldHeight);
  ok_ = AddButton(this, "cxButton1", company::text::kButtonOk, QRect(158, 106, 85, 28));
  // Enter pressed in either field clicks OK, so it goes through the same save path as F10.
  ok_->setDefault(true);
  cancel_ = AddButton(this, "Btn_Cancel", company::text::kButtonCancel, QRect(251, 106, 85, 28));
  setTabOrder(edit1_, edit2_);
  setTabOrder(edit2_, ok_);
  setTabOrder(ok_, cancel_);

  QAction* confirm = nullptr;
  QAction* close = nullptr;
  // Both actions are created inside AddHiddenMenu and handed back through the pointers; popup_
  // keeps the menu that carries them.
  popup_ = AddHiddenMenu(this, &confirm, &close);

  // textEdited fires only for typing, never for Sync's setText, so no syncing_ check is needed;
  // the text is converted to code page 874 before the model sees it.
  connect(edit1_, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.TypeName(FromDisplay(text));
    // Sync after every keystroke because the model may change the OK button's state, the directory
    // field's state, focus or the result.
    Sync();
  });
  connect(edit2_->LineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    model_.SetDirectory(FromDisplay(text));
    Sync();
  });
  // textChanged also fires for typing and for Sync's own setText. Typed text has already set the
  // model's directory, so the equality test returns early; for example, typing a path leaves model
  // and field equal here.
  connect(edit2_, &FolderPicker::textChanged, this, [this](const QString& text) {
    // A folder chosen in the tree arrives here; typed text was forwarded above already.
    if (syncing_ || FromDisplay(text) == model_.directory()) return;
    model_.SetDirectory(FromDisplay(text));
    Sync();
  });
  // Shared by the OK button and F10: the model decides whether saving ends the window, and Sync
  // closes it only when a result is set.
  auto save = [this] {
    model_.Btn_SaveClick();
    Sync();
  };
  connect(ok_, &QPushButton::clicked, this, save);
  connect(confirm, &QAction::triggered, this, save);
  // Cancel, Esc and the close box all reach the overridden reject, so the model decides the
  // outcome instead of QDialog closing directly.
  connect(cancel_, &QPushButton::clicked, this, &TForm_OpenCompany_Edit::reject);
  connect(close, &QAction::triggered, this, &TForm_OpenCompany_Edit::reject);
  // The filters report focus changes to the model; the picker's inner line edit is watched because
  // it is the widget that actually takes focus.
  edit1_->installEventFilter(this);
  edit2_->LineEdit()->installEventFilter(this);
  // Before the window is shown isVisible() is false, so this first Sync never ends the dialog even
  // if a result is already set.
  Sync();
}

void TForm_OpenCompany_Edit::Sync() {
  // Raised so that the textChanged and FocusIn events caused by the updates and setFocus below are
  // ignored by the handlers above.
  syncing_ = true;
  const QString name = ToDisplay(model_.name());
  // Comparing first avoids a needless setText, which would emit textChanged and move the cursor to
  // the end while the user types.
  if (edit1_->text() != name) edit1_->setText(name);
  const QString directory = PathToDisplay(model_.directory());
  if (edit2_->text() != directory) edit2_->setText(directory);
  edit2_->setEnabled(model_.directory_enabled());
  ok_->setEnabled(model_.ok_enabled());
  ApplyFocus();
  syncing_ = false;
  // kNone keeps the window open; kOk maps to Accepted and any other result to Rejected. The flag
  // is already lowered, so a signal raised while closing is handled normally.
  if (model_.result() != company::ModalResult::kNone && isVisible()) {
    QDialog::done(model_.result() == company::ModalResult::kOk ? Accepted : Rejected);
  }
}

// The hasFocus tests keep focus where it is when it is already right. For the directory, the inner
// line edit is tested because FolderPicker forwards focus to it.
void TForm_OpenCompany_Edit::ApplyFocus() {
  switch (model_.focus()) {
    case company::CompanyEditorModel::Focus::kName:
      if (!edit1_->hasFocus()) edit1_->setFocus();
      break;
    case company::CompanyEditorModel::Focus::kDirectory:
      if (!edit2_->LineEdit()->hasFocus()) edit2_->setFocus();
      break;
    case company::CompanyEditorModel::Focus::kNone:
      break;
  }
}

// The model's cancel handler may leave the result unset, in which case Sync keeps the window open.
void TForm_OpenCompany_Edit::reject() {
  model_.Btn_CancelClick();
  Sync();
}

// Centres the window first. Sync runs after the base handler, so the requested focus is applied
// once the window is visible, and a result that is already set closes it at once.
void TForm_OpenCompany_Edit::showEvent(QShowEvent* event) {
  PrepareFormOnShow(this);
  QDialog::showEvent(event);
  Sync();
}

bool TForm_OpenCompany_Edit::eventFilter(QObject* watched, QEvent* event) {
  // FocusIn during Sync comes from ApplyFocus, which applies the model's own choice, so reporting
  // it back is skipped. The event is always passed on.
  if (event->type() == QEvent::FocusIn && !syncing_) {
    if (watched == edit1_) {
      model_.FocusChanged(company::CompanyEditorModel::Focus::kName);
    } else if (watched == edit2_->LineEdit()) {
      model_.FocusChanged(company::CompanyEditorModel::Focus::kDirectory);
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Follows the editor's pattern. The model's focus choice is applied only once, on show.
TForm_OpenCompany_ReportTemplate::TForm_OpenCompany_ReportTemplate(
    company::ReportTemplateDialogModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      model_(model) {
  setObjectName(QStringLiteral("Form_OpenCompany_ReportTemplate"));
  setWindowTitle(Utf8(company::text::kTemplateCaption));
  setFont(FormFont());
  setFixedSize(kWidth, kHeight);

  group_ = new QGroupBox(Utf8(company::text::kTemplateGroupCaption), this);
  group_->setObjectName(QStringLiteral("cxGroupBox1"));
  group_->setGeometry(8, 6, kWidth - 16, 100);
  // TabFocus lets Tab reach the group, which showEvent focuses when the folder field should not be
  // focused.
  group_->setFocusPolicy(Qt::TabFocus);
  default_option_ = new QRadioButton(Utf8(company::text::kTemplateDefaultOption), group_);
  default_option_->setObjectName(QStringLiteral("cxRadioButton1"));
  default_option_->move(16, 30);
  default_option_->adjustSize();
  custom_option_ = new QRadioButton(Utf8(company::text::kTemplateCustomOption), group_);
  custom_option_->setObjectName(QStringLiteral("cxRadioButton2"));
  custom_option_->move(16, 64);
  custom_option_->adjustSize();
  edit1_ = new FolderPicker(group_);
  edit1_->setObjectName(QStringLiteral("Edit1"));
  // The picker sits inside the group beside the second radio button: 118 pixels in and
  // 491-16-118-12 = 345 pixels wide.
  edit1_->setGeometry(118, 62, kWidth - 16 - 118 - 12, kFieldHeight);
  ok_ = AddButton(this, "cxButton1", company::text::kButtonOk, QRect(156, 118, 85, 28));
  ok_->setDefault(true);
  auto* cancel =
      AddButton(this, "Btn_Cancel", company::text::kButtonCancel, QRect(250, 118, 85, 28));

  QAction* confirm = nullptr;
  QAction* close = nullptr;
  popup_ = AddHiddenMenu(this, &confirm, &close);

  // One handler for both buttons: the model is told only whether the custom option is now checked.
  auto radio_clicked = [this] {
    if (syncing_) return;
    model_.cxRadioButton1Click(custom_option_->isChecked());
    Sync();
  };
  connect(default_option_, &QRadioButton::clicked, this, radio_clicked);
  connect(custom_option_, &QRadioButton::clicked, this, radio_clicked);
  // Folder changes update the model without a Sync; the syncing_ test drops the echo of Sync's own
  // setText.
  connect(edit1_, &FolderPicker::textChanged, this, [this](const QString& text) {
    if (syncing_) return;
    model_.SetFolder(FromDisplay(text));
  });
  auto save = [this] {
    model_.cxButton1Click();
    Sync();
  };
  connect(ok_, &QPushButton::clicked, this, save);
  connect(confirm, &QAction::triggered, this, save);
  connect(cancel, &QPushButton::clicked, this, &TForm_OpenCompany_ReportTemplate::reject);
  connect(close, &QAction::triggered, this, &TForm_OpenCompany_ReportTemplate::reject);
  Sync();
}

void TForm_OpenCompany_ReportTemplate::Sync() {
  syncing_ = true;
  // Both buttons are set from the one flag, so exactly one of them is checked.
  default_option_->setChecked(!model_.custom_ticked());
  custom_option_->setChecked(model_.custom_ticked());
  const QString folder = PathToDisplay(model_.folder());
  if (edit1_->text() != folder) edit1_->setText(folder);
  edit1_->setEnabled(model_.folder_enabled());
  syncing_ = false;
  // The same closing rule as the editor: the modal loop ends only once the model holds a result
  // and the window is visible.
  if (model_.result() != company::ModalResult::kNone && isVisible()) {
    QDialog::done(model_.result() == company::ModalResult::kOk ? Accepted : Rejected);
  }
}

// Esc, Cancel and the close box go through the model's handler; the window closes only if Sync
// then finds a result.
void TForm_OpenCompany_ReportTemplate::reject() {
  model_.MenuItem11Click();
  Sync();
}

// Unlike the editor, this window sets focus only here and does not Sync after showing, so a focus
// change made while it is open stays with the user.
void TForm_OpenCompany_ReportTemplate::showEvent(QShowEvent* event) {
  PrepareFormOnShow(this);
  QDialog::showEvent(event);
  if (model_.focus_on_folder()) {
    edit1_->setFocus();
  } else {
    group_->setFocus();
  }
}

}  // namespace gui
