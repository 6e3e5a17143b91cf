// The main window for Windows (form "Form1"): the view of app::TForm1. It shows the controller's
// caption, path, "Import" state, focus and fix marker, and forwards the ellipsis, the two
// buttons, every key (key preview), the path field's edits and its loss of the focus, and every
// way of closing the window to the controller.
//
// Keys of the window: Enter goes to the controller with the focused control ("Import" is the
// default button, Enter on "Exit" exits); a held Enter's repeats are ignored. In the path field
// Ctrl+Enter, F4 and Alt+Down open the file dialog, as the button of a button edit.
//
// Contract that is easy to get wrong:
//  * Closing the window in any way (Exit, the close box, Alt+F4, the controller's own
//    CloseWindow) calls the controller's FormClose once and leaves the window hidden; Closed()
//    then ends the program's loop.
//  * The file-open dialog opens in the controller's LastCsvFolder() and never changes the
//    current directory; its path crosses to the controller in the ANSI code page (the platform
//    layer opens it with the ANSI calls), as does the text typed into the path field.
//  * Leaving the path field counts only when the focus went to another control of this window
//    (not to a message, the file dialog or another program); it is handled after the focus
//    change completed and after a click in progress was released, so a click on "Exit" still
//    exits.
#pragma once

#include <functional>
#include <string>

#include "app/main_window.h"
#include "gui/win32/win32_ui.h"

namespace gui::win32 {

class MainWindow : public Window, public app::MainWindowView {
 public:
  static constexpr int kWidth = 459;
  static constexpr int kHeight = 118;
  enum Control : int {
    kIdCaption = 100,  // cxLabel2
    kIdPath = 101,     // Inp_2
    kIdEllipsis = 102, // Inp_2's ellipsis button
    kIdImport = IDOK,  // cxButton1
    kIdExit = 103,     // cxButton2
    kIdWarning = 104,  // Label1
    kIdVersion = 105,  // Label3
    kIdMarker = 106,   // Label2
  };

  MainWindow();
  ~MainWindow() override;
  void Bind(app::TForm1* controller);
  // Copies the controller's state into the controls.
  void Sync();
  // Shows the window and runs FormShow.
  void Show();
  bool Closed() const { return closed_; }

  // app::MainWindowView
  bool RunOpenDialog(std::string* path) override;
  void CloseWindow() override;
  void ShowGeneralError(const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void StateChanged() override { Sync(); }

  bool PreTranslate(MSG& msg) override;

  // Tests drive the file-open dialog through this: it is called with the dialog's window once
  // the dialog is ready (an empty function removes it).
  using OpenDialogDriver = std::function<void(HWND dialog)>;
  static void SetOpenDialogDriver(OpenDialogDriver driver);

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void PlaceMarker();
  // Plain Enter and the path field's dialog keys; true when the key was consumed.
  bool EnterOrDialogKey(const MSG& msg, const app::KeyModifiers& modifiers);
  app::FocusTarget TargetOf(HWND control) const;

  app::TForm1* controller_ = nullptr;
  bool closed_ = false;
  bool busy_ = false;
  bool syncing_ = false;  // the path field's text is being set from the controller
};

}  // namespace gui::win32
