// The please-wait window shown while the import works: a small borderless window, on top of
// the others, whose lowered panel reads the waiting text. The Qt presenter creates it in
// ShowWait and closes it in HideWait.
//
// Contract that is easy to get wrong:
//  * The window releases itself when it is closed. Callers hold it only through a QPointer,
//    so a HideWait right after ShowWait, or a second HideWait, never touches a released
//    window.
//  * It takes no input and does not block the other windows.
//  * SetDetail puts lines under the waiting text (rows done, a wait for another program); the
//    window keeps its designed 185 x 40 pixels while there are none and grows only as far as
//    the lines need, staying centred.
//  * On X11 it uses the screen's default colormap, not Qt's per-window one, so that full-screen
//    captures show it painted while the focused main window's colormap is installed.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace gui {

class TForm_Wait : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 185;
  static constexpr int kHeight = 40;
  // With detail lines: their margin, and the top of the waiting text in its band.
  static constexpr int kDetailMargin = 12;
  static constexpr int kTextTop = 9;

  explicit TForm_Wait(const QString& text, QWidget* parent = nullptr);

  QString PanelText() const;
  QString DetailText() const;
  // Shows `detail` under the waiting text (empty: none) and re-centres the window.
  void SetDetail(const QString& detail);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* panel1_;
  QLabel* detail_;
};

}  // namespace gui
