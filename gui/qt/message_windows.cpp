/*
 * Builds the three modal message windows: a plain message with one of three icons and an OK
 * button, a yes/no question, and the leftover-data recovery question with its fixed layout. Each
 * constructor lays out its widgets at designed pixel positions from a dialogs model and converts
 * the model's texts with ToDisplay. The first two size themselves only when shown: showEvent runs
 * FormShow first, which fills the label, picks the visible icon, grows the window to the text
 * through FitMessageWindow and focuses the default button, before QDialog's own show handling. Yes
 * and OK accept the dialog and No rejects it.
 */
#include "gui/qt/message_windows.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "gui/qt/form_helpers.h"

namespace gui {

namespace {

constexpr int kIconLeft = 12;
constexpr int kIconTop = 12;
constexpr int kButtonWidth = 66;
constexpr int kButtonHeight = 25;
// The button panel is 29 pixels high and sits 4 pixels above the window's bottom edge.
constexpr int kPanelHeight = 29;
constexpr int kPanelBottomGap = 4;
constexpr int kLabelTop = 12;

// Every icon is created hidden at the same 32-pixel square; FormShow makes the one matching the
// model visible.
QLabel* MakeIcon(QWidget* parent, const char* name, IconKind kind) {
  auto* image = new QLabel(parent);
  image->setObjectName(QString::fromLatin1(name));
  image->setPixmap(PaintIcon(kind));
  image->setGeometry(kIconLeft, kIconTop, 32, 32);
  image->setVisible(false);
  return image;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, int left) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(left, 2, kButtonWidth, kButtonHeight);
  return button;
}

// Plain text, so a model text is shown literally and never read as rich text; bold labels use a
// 15-pixel bold face.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                 bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  if (bold) label->setFont(FormFont(15, true));
  label->move(left, top);
  label->adjustSize();
  return label;
}

}  // namespace

// The width is the label's width plus the margin, but at least the minimum. The height is the
// larger of the designed height and what the text needs: a label at 12 that is 15 high needs 12 +
// 15 + 8 + 29 + 4 = 68.
void FitMessageWindow(QDialog* window, QLabel* label, QWidget* panel, int minimum, int margin,
                      int design_height) {
  label->adjustSize();
  const int width = std::max(label->width() + margin, minimum);
  // One line fits the designed height; a longer text grows the window downwards.
  const int needed = label->y() + label->height() + 8 + kPanelHeight + kPanelBottomGap;
  const int height = std::max(design_height, needed);
  window->setFixedSize(width, height);
  // The panel is centred horizontally; with a width of 400 a 160-wide panel starts at 120.
  panel->move((width - panel->width()) / 2, height - kPanelHeight - kPanelBottomGap);
}

// Only a title bar is asked for, with no close box or system menu, so the OK button is the way
// out.
TForm_DisplayMessage::TForm_DisplayMessage(const dialogs::MessageModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      icon_(model.icon),
      text_(ToDisplay(model.text)) {
  setObjectName(QStringLiteral("Form_DisplayMessage"));
  setWindowTitle(ToDisplay(model.caption));
  setFont(FormFont());
  setFixedSize(kDesignWidth, kDesignHeight);
  image_[0] = MakeIcon(this, "Image1", IconKind::kInformation);
  image_[1] = MakeIcon(this, "Image2", IconKind::kError);
  image_[2] = MakeIcon(this, "Image3", IconKind::kWarning);
  label1_ = new QLabel(this);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->move(60, kLabelTop);
  label1_->setTextFormat(Qt::PlainText);
  panel1_ = new QWidget(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->resize(160, kPanelHeight);
  // The single button is centred in its 160-wide panel: (160 - 66) / 2 = 47.
  button1_ = MakeButton(panel1_, "cxButton1", ToDisplay(model.ok_button), (160 - kButtonWidth) / 2);
  button1_->setDefault(true);
  connect(button1_, &QPushButton::clicked, this, &QDialog::accept);
}

QString TForm_DisplayMessage::MessageText() const { return text_; }

void TForm_DisplayMessage::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TForm_DisplayMessage::FormShow() {
  label1_->setText(text_);
  // kError selects Image2 and kWarning Image3; any other icon falls back to the information image.
  const int index = icon_ == dialogs::Icon::kError ? 1 : icon_ == dialogs::Icon::kWarning ? 2 : 0;
  for (int i = 0; i < 3; ++i) image_[i]->setVisible(i == index);
  FitMessageWindow(this, label1_, panel1_, kMinimumWidth, kLabelWidthMargin, kDesignHeight);
  PrepareFormOnShow(this);
  button1_->setFocus();
}

void TForm_DisplayMessage::keyPressEvent(QKeyEvent* event) {
  // The modifiers must be exactly Ctrl, so Ctrl+Shift+C and other keys go on to QDialog's own
  // handling.
  if (event->key() == Qt::Key_C && event->modifiers() == Qt::ControlModifier) {
    CopyTextToClipboard(text_);
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Yes is the default unless the model asks for No; the close box rejects the dialog, the same
// answer as No.
TForm_AskForYesNo::TForm_AskForYesNo(const dialogs::QuestionModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      default_yes_(model.default_button != dialogs::DefaultButton::kNo),
      icon_(model.icon),
      text_(ToDisplay(model.text)) {
  setObjectName(QStringLiteral("Form_AskForYesNo"));
  setWindowTitle(ToDisplay(model.caption));
  setFont(FormFont());
  setFixedSize(kDesignWidth, kDesignHeight);
  image1_ = MakeIcon(this, "Image1", IconKind::kQuestion);
  image2_ = MakeIcon(this, "Image2", IconKind::kWarning);
  label1_ = new QLabel(this);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->move(64, kLabelTop);
  label1_->setTextFormat(Qt::PlainText);
  panel1_ = new QWidget(this);
  panel1_->setObjectName(QStringLiteral("Panel1"));
  panel1_->resize(150, kPanelHeight);
  yes_ = MakeButton(panel1_, "cxButton1", ToDisplay(model.yes_button), 6);
  no_ = MakeButton(panel1_, "cxButton2", ToDisplay(model.no_button), 150 - 6 - kButtonWidth);
  connect(yes_, &QPushButton::clicked, this, &QDialog::accept);
  connect(no_, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_AskForYesNo::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TForm_AskForYesNo::FormShow() {
  label1_->setText(text_);
  // A warning shows the warning image; every other icon shows the question image.
  image1_->setVisible(icon_ != dialogs::Icon::kWarning);
  image2_->setVisible(icon_ == dialogs::Icon::kWarning);
  QPushButton* default_button = default_yes_ ? yes_ : no_;
  // The default button is chosen only here, once the model's choice is known, and it also takes
  // the focus.
  default_button->setDefault(true);
  FitMessageWindow(this, label1_, panel1_, kMinimumWidth, kLabelWidthMargin, kDesignHeight);
  PrepareFormOnShow(this);
  default_button->setFocus();
}

TForm_FixRecov::TForm_FixRecov(const dialogs::RecoveryModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form_FixRecov"));
  setWindowTitle(ToDisplay(model.caption));
  setFont(FormFont());
  setFixedSize(kWidth, kHeight);

  auto* label1 = new QLabel(ToDisplay(model.explanation), this);
  label1->setObjectName(QStringLiteral("Label1"));
  label1->setTextFormat(Qt::PlainText);
  label1->setWordWrap(true);
  label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label1->setGeometry(32, 20, 429, 144);
  // A Thai face taller than the designed one would clip the paragraph: step its size down
  // until the paragraph fits its box.
  for (int pixels = 15; pixels > 10 && label1->heightForWidth(429) > 144; --pixels) {
    // Each pass sets the font one pixel smaller than the count it checked; while the paragraph
    // stays too tall for 429 by 144, the last size tried is 10 pixels.
    label1->setFont(FormFont(pixels - 1));
  }
  AddLabel(this, "Label2", ToDisplay(model.file_label), 32, 184);
  AddLabel(this, "Label4", ToDisplay(model.leftover_label), 32, 208);
  AddLabel(this, "Label5", ToDisplay(model.normal_label), 32, 232);
  AddLabel(this, "Label_FName", ToDisplay(model.file_name), 240, 184, true);
  AddLabel(this, "Label_Sav", ToDisplay(model.leftover_size), 240, 208, true);
  AddLabel(this, "Label_Dat", ToDisplay(model.normal_size), 240, 232, true);
  AddLabel(this, "Label3", ToDisplay(model.question), 32, 268);

  auto* panel1 = new QWidget(this);
  panel1->setObjectName(QStringLiteral("Panel1"));
  // The 150-wide panel is centred and its bottom is 8 pixels above the window's bottom; the
  // buttons at 6 and 78 leave 6 pixels on each side.
  panel1->setGeometry((kWidth - 150) / 2, kHeight - 29 - 8, 150, 29);
  auto* yes = new QPushButton(ToDisplay(model.yes_button), panel1);
  yes->setObjectName(QStringLiteral("cxButton1"));
  yes->setGeometry(6, 2, 66, 25);
  yes->setDefault(true);
  auto* no = new QPushButton(ToDisplay(model.no_button), panel1);
  no->setObjectName(QStringLiteral("cxButton2"));
  no->setGeometry(78, 2, 66, 25);
  connect(yes, &QPushButton::clicked, this, &QDialog::accept);
  connect(no, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm_FixRecov::showEvent(QShowEvent* event) {
  PrepareFormOnShow(this);
  // The Yes button is found by the object name the constructor gave it, so that name has to stay
  // in step with this lookup.
  findChild<QPushButton*>(QStringLiteral("cxButton1"))->setFocus();
  QDialog::showEvent(event);
}

}  // namespace gui
