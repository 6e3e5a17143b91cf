// The main window of the desktop program (form "Form1"): the file-to-import field, its ellipsis
// button, "Import", "Exit", the warning, the version and the fix marker. It is the view of the
// controller app::TForm1: it shows the controller's state (caption, path, Import enabled, the
// focused control, the marker) and forwards the ellipsis, the buttons, every key (before the
// controls see it), the path field's edits and its loss of the focus, and the window's close
// to it. It centres itself on the screen when shown.
//
// Keys of the window: Enter goes to the controller with the focused control (Import is the
// default button); in the path field Ctrl+Enter, F4 and Alt+Down open the file dialog, as the
// button of a button edit; Ctrl+Alt+F12 is recognised also where the X11 keymap sends it as
// the console-switch key, by that keysym or the key's code, or, where the X server keeps the
// press for its console switch, by the key's release after a Ctrl+Alt chord.
//
// Called by the program entry (gui/qt/program.h).
//
// Contract that is easy to get wrong:
//  * Every way of closing the window (Exit, the close box, Alt+F4, the end of the import, a
//    fatal data file report) passes through closeEvent, which calls the controller's
//    FormClose; the controller runs the close sequence once.
//  * The controller must outlive the window's last event; Bind() is called once, before the
//    window is shown.
//  * Closed() is emitted once the close sequence has run; the program entry ends its event
//    loop on it.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "app/main_window.h"
#include "gui/qt/form_helpers.h"

class QAction;
class QFileDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace gui {

class MainWindow : public QWidget, public app::MainWindowView {
  Q_OBJECT
 public:
  static constexpr int kWidth = 459;
  static constexpr int kHeight = 118;

  MainWindow();
  ~MainWindow() override;

  void Bind(app::TForm1* controller);
  // Copies the controller's state into the widgets.
  void Sync();

  // app::MainWindowView
  bool RunOpenDialog(std::string* path) override;
  void CloseWindow() override;
  void ShowGeneralError(const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void StateChanged() override { Sync(); }

  QAction* EllipsisAction() const { return ellipsis_; }
  // The file-open dialog's name filters, made from the designed filter text.
  static QStringList NameFilters(const std::string& filter);
  // The controller's key for a key press: F12 by its Qt key, or, on X11 (`xcb`), by its
  // console-switch keysym or its key code where the keymap gives it no Qt key.
  static app::Key KeyOf(int qt_key, quint32 native_scan_code, quint32 native_virtual_key,
                        const QString& platform_name);

  // Answers OpenDialog1 in place of the user (tests): the hook gets the dialog as the window
  // set it up, without it being shown, and returns the chosen path, or an empty text for a
  // cancel. An empty function lets the dialog run again.
  using OpenDialogHook = std::function<QString(QFileDialog&)>;
  static void SetOpenDialogHook(OpenDialogHook hook);

 Q_SIGNALS:
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FirstDelivery(QObject* watched) const;
  void TrackChord(const QKeyEvent& key_event, app::Key key);
  bool KeyPressed(QWidget* watched, const QKeyEvent& key_event);
  bool KeyReleased(QWidget* watched, const QKeyEvent& key_event);
  void Centre();

  app::TForm1* controller_ = nullptr;
  QLineEdit* inp2_;
  QAction* ellipsis_;
  QPushButton* import_;
  QPushButton* exit_;
  QLabel* marker_;
  BusyCursor busy_cursor_;
  bool centred_framed_ = false;  // centred again once the window manager framed the window
  // The key presses seen: Ctrl and Alt held together (without Shift) and nothing else since;
  // an F12 press not yet released.
  bool ctrl_alt_chord_ = false;
  bool f12_down_ = false;
};

}  // namespace gui
