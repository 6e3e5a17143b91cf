// The message window (information, error or warning, one OK button), the yes/no question
// window and the recovery question window (TForm_FixRecov). The Qt presenter creates one for
// each message or question, runs it with RunModal and releases it. They only draw: the
// caption, the text (a question already ends in "?" or ".") and the default answer come from
// the dialog services.
//
// Contract that is easy to get wrong:
//  * The client width becomes the message label's width + 88 pixels, but never less than the
//    window's minimum (198 for messages, 200 for questions); the button panel stays centred.
//  * Esc closes any of them with the cancel result, which a question reads as No. Ctrl+C
//    alone (no Shift, no Alt) copies the message text, never the caption, and leaves the
//    window open.
#pragma once

#include <QDialog>
#include <QString>

#include "dialogs/presenter.h"

class QLabel;
class QPushButton;
class QWidget;

namespace gui {

class TForm_DisplayMessage : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 221;
  static constexpr int kDesignHeight = 88;
  static constexpr int kMinimumWidth = 198;
  static constexpr int kLabelWidthMargin = 88;

  explicit TForm_DisplayMessage(const dialogs::MessageModel& model, QWidget* parent = nullptr);

  QString MessageText() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FormShow();

  dialogs::Icon icon_;
  QString text_;
  QLabel* image_[3];
  QLabel* label1_;
  QWidget* panel1_;
  QPushButton* button1_;
};

class TForm_AskForYesNo : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDesignWidth = 234;
  static constexpr int kDesignHeight = 92;
  static constexpr int kMinimumWidth = 200;
  static constexpr int kLabelWidthMargin = 88;

  explicit TForm_AskForYesNo(const dialogs::QuestionModel& model, QWidget* parent = nullptr);

  // True exactly when the window ended with Yes.
  bool Answer() const { return result() == QDialog::Accepted; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  bool default_yes_;
  dialogs::Icon icon_;
  QString text_;
  QLabel* image1_;
  QLabel* image2_;
  QLabel* label1_;
  QWidget* panel1_;
  QPushButton* yes_;
  QPushButton* no_;
};

// Lays out a message-style window: client width from the label, at least `minimum`, the
// button panel centred on the bottom edge.
void FitMessageWindow(QDialog* window, QLabel* label, QWidget* panel, int minimum, int margin,
                      int design_height);

// The window that asks whether to put back a file left behind by an interrupted repair of a
// data file: it explains the situation, shows the left-over file's name and the sizes of both
// files, and asks Yes or No; every text arrives ready to show in the model. Only "&Yes" (the
// default button, focused when shown) gives the accepted result; "&No", Esc and the close box
// all give the cancel result, which the caller reads as "end the program".
class TForm_FixRecov : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 496;
  static constexpr int kHeight = 345;

  explicit TForm_FixRecov(const dialogs::RecoveryModel& model, QWidget* parent = nullptr);

  bool Answer() const { return result() == QDialog::Accepted; }

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace gui
