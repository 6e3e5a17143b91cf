// What the Win32 window tests share: typing, keys and clicks delivered through the program's
// own message loop (so key preview, IsDialogMessage and the controls all take part), a script
// of the modal windows a run is expected to open, places in dpi-scaled units, and screenshots.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <typeinfo>

#include "gui/win32/win32_ui.h"

namespace gui::win32::test {

// The thread's keyboard state with these modifiers held (or released).
inline void HoldModifiers(bool ctrl, bool alt, bool shift) {
  BYTE keys[256] = {};
  ::GetKeyboardState(keys);
  keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
  keys[VK_MENU] = keys[VK_LMENU] = alt ? 0x80 : 0;
  keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
  ::SetKeyboardState(keys);
}

// A key press at `target` (the focused control when null), handled by the loop.
inline void PressKey(UINT vk, bool ctrl = false, bool alt = false, bool shift = false,
                     HWND target = nullptr) {
  if (target == nullptr) target = ::GetFocus();
  HoldModifiers(ctrl, alt, shift);
  // F10 and keys with Alt alone arrive as system keys.
  const UINT down = (vk == VK_F10 || (alt && !ctrl)) ? WM_SYSKEYDOWN : WM_KEYDOWN;
  ::PostMessageW(target, down, vk, 1);
  ::PostMessageW(target, down == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP, vk, 0xC0000001);
  PumpPending();
  HoldModifiers(false, false, false);
}

// Typed characters, one WM_CHAR each.
inline void TypeText(HWND edit, const std::wstring& text) {
  for (wchar_t c : text) ::PostMessageW(edit, WM_CHAR, c, 1);
  PumpPending();
}

// Empties an edit as Ctrl+A, Delete would.
inline void ClearEdit(HWND edit) {
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  ::SendMessageW(edit, WM_CLEAR, 0, 0);
  PumpPending();
}

inline void Click(HWND button) {
  ::SendMessageW(button, BM_CLICK, 0, 0);
  PumpPending();
}

// A control's place in its window's client area, in pixels.
inline RECT PlaceOf(HWND control) {
  RECT r;
  ::GetWindowRect(control, &r);
  ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

inline SIZE ClientSize(HWND window) {
  RECT r;
  ::GetClientRect(window, &r);
  return SIZE{r.right, r.bottom};
}

// The id of the window's default button (what Enter presses), 0 when none.
inline int DefaultButtonId(HWND window) {
  const LRESULT r = ::SendMessageW(window, DM_GETDEFID, 0, 0);
  return HIWORD(r) == DC_HASDEFID ? LOWORD(r) : 0;
}

// An import file (code page 874): the three titles the header check needs in 20 columns, then
// `rows` customers C101, C102, ... named "บริษัท ทดสอบ N", then `empty_codes` rows without a
// customer code.
std::string ImportCsv(int rows, int empty_codes = 0);

// Writes `bytes` to the file `path` (replacing it).
void WriteBytes(const std::string& path, const std::string& bytes);

// Saves the window as it is on the screen to $IMPCUST_SCREENSHOT_DIR/<name>.bmp (nothing
// without that variable).
void Screenshot(HWND window, const std::string& name);

// The modal windows a run is expected to open, in order, each with what the user does in it.
// Unexpected windows are closed (WM_CLOSE) and counted as failures.
class ModalScript {
 public:
  ModalScript();
  ~ModalScript();
  template <typename Form>
  void Expect(std::function<void(Form&)> action) {
    steps_.push_back({typeid(Form).name(), [action](Window& w) {
                        action(dynamic_cast<Form&>(w));
                      }});
  }
  bool Done() const { return steps_.empty(); }
  const std::string& Failures() const { return failures_; }

 private:
  struct Step {
    std::string type;
    std::function<void(Window&)> action;
  };
  std::deque<Step> steps_;
  std::string failures_;
};

}  // namespace gui::win32::test
