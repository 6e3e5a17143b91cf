// Shared services of the Win32 windows: text conversion at the display boundary, the system
// DPI scaling of the 96-dpi design places, the Thai form font, centring on the screen, a base
// class that routes a window's messages to its object, and the one message pump through which
// every window of the program (main window and modal windows) runs.
//
// Called by every window of gui/win32/ and by the Win32 presenter.
//
// Contract that is easy to get wrong:
//  * Texts from the controllers are code page 874 and go through TextToWide / WideToText,
//    whatever the system's ANSI code page is. File names go to the platform layer's ANSI calls,
//    so they cross with the ANSI code page (PathToWide / WideToPath).
//  * Places and sizes are written at 96 dpi and pass through Scale() once, at creation.
//  * RunModal is the only way a window of this program is shown modally. A hook installed with
//    SetModalHook runs inside the modal loop, once the window is shown and before it waits for
//    the first message; tests use it to drive the window as a user would.
//  * Keys reach a window's PreTranslate before IsDialogMessage and the control see them (the
//    main window's key preview, the grid's shortcuts, F10 in the editors).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace gui::win32 {

// Code page 874 text to and from the wide characters the windows show.
std::wstring TextToWide(std::string_view cp874);
std::string WideToText(std::wstring_view wide);
// The windows' own fixed texts, written as UTF-8 in the source.
std::wstring Utf8ToWide(std::string_view utf8);
// File names: the ANSI code page, as the platform layer's calls take them.
std::wstring PathToWide(std::string_view ansi);
std::string WideToPath(std::wstring_view wide);

// The system DPI (96 when unknown) and a 96-dpi length scaled to it.
int SystemDpi();
int Scale(int length_at_96);
// For tests: pretend the system DPI is `dpi` (0: ask the system again).
void OverrideDpiForTesting(int dpi);

// Tahoma at `pixel_size` (at 96 dpi, scaled) in the Thai character set. Cached; never freed
// before the program ends.
HFONT FormFont(int pixel_size = 15, bool bold = false);

// Where a window of outer size `window` goes on a screen of size `screen`: horizontally
// centred, vertically centred and then raised by 5 pixels on Windows Vista and later, by 3
// otherwise; divisions truncate.
POINT CentredTopLeft(SIZE screen, SIZE window, bool vista_or_later);
// Moves `hwnd` to that place on the primary screen.
void CentreOnScreen(HWND hwnd);
// Outer size of a window with the given client size (96-dpi values, scaled here).
SIZE OuterSize(int client_width_96, int client_height_96, DWORD style, DWORD ex_style);

// The window text of `hwnd`, and the text width of `text` in `font`.
std::wstring WindowText(HWND hwnd);
int TextWidth(HFONT font, const std::wstring& text);
SIZE TextExtent(HFONT font, const std::wstring& text);

// A top-level or child window owned by one C++ object; messages go to HandleMessage.
class Window {
 public:
  virtual ~Window();
  HWND hwnd() const { return hwnd_; }
  // Keys and other input before the control gets them; true: consumed.
  virtual bool PreTranslate(MSG& msg) {
    (void)msg;
    return false;
  }
  // The Window object of a top-level window, or nullptr.
  static Window* FromHandle(HWND hwnd);
  HWND initial_focus() const { return initial_focus_; }

 protected:
  // Creates the window of the program's own class; the client area is (width, height) at 96 dpi.
  bool CreateTopLevel(HWND owner, const std::wstring& caption, DWORD style, DWORD ex_style,
                      int client_width_96, int client_height_96);
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT DefaultMessage(UINT message, WPARAM wparam, LPARAM lparam) {
    return ::DefWindowProcW(hwnd_, message, wparam, lparam);
  }
  // A child control at a 96-dpi place, with `font`.
  HWND AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style, int id,
                  int left, int top, int width, int height, HFONT font = FormFont(),
                  DWORD ex_style = 0);

  // Marks the default button (the one Enter presses); the window answers DM_GETDEFID with it.
  void SetDefaultButton(int id);

  HWND hwnd_ = nullptr;
  HWND initial_focus_ = nullptr;  // gets the focus when RunModal shows the window

 private:
  int default_id_ = 0;
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
};

// Runs the message loop until `done()` is true. Keys go to the top-level window's
// PreTranslate, then to IsDialogMessage (Tab, Enter, Esc).
void PumpUntil(const std::function<bool()>& done);
// Handles every message already waiting, as the loop would (tests drive windows with it).
void PumpPending();
// Dispatches the paint messages waiting, and only those (no user input is handled).
void PumpPaintOnly();

// Shows `window` modally over `owner` (disabled meanwhile) until `done()` is true, then hides
// it and gives the owner back the activation.
void RunModal(Window& window, HWND owner, const std::function<bool()>& done);
using ModalHook = std::function<void(Window&)>;
void SetModalHook(ModalHook hook);


}  // namespace gui::win32
