/*
 * Converts text between code pages and UTF-16, scales 96-dpi design lengths to the system DPI,
 * caches the form fonts, and ties each top-level window of the one registered class to its Window
 * object through GWLP_USERDATA. Procedure links the object at WM_NCCREATE, answers DM_GETDEFID
 * from default_id_, and unlinks at WM_NCDESTROY, so FromHandle finds the object only while the
 * window lives. Every pump passes input through Process: the root form's PreTranslate first, then
 * IsDialogMessage, then translation and dispatch. RunModal shows a window, runs the test hook,
 * pumps until done, then hands control back to the owner.
 */
#include "gui/win32/win32_ui.h"

#include <map>
#include <utility>
#include <vector>

namespace gui::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"ImpcustForm";
// 0 means ask the system; only OverrideDpiForTesting sets it.
int g_dpi_override = 0;

// The first call with no buffer returns the needed length; a failed conversion (n <= 0) yields an
// empty string rather than an error, and empty input returns before any call.
std::wstring ToWide(UINT code_page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int n = ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()),
                                      nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    ::MultiByteToWideChar(code_page, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                          n);
  }
  return wide;
}

std::string FromWide(UINT code_page, std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int n = ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    ::WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                          n, nullptr, nullptr);
  }
  return bytes;
}

// The high bit marks a non-NT platform; the major version is the low byte, so 6.1 gives 6 > 5 and
// true.
bool VistaOrLater() {
  // GetVersion reports the version the program's manifest admits; 6 and above is Vista on.
  const DWORD version = ::GetVersion();
  return (version & 0x80000000u) == 0 && LOBYTE(LOWORD(version)) > 5;
}

ModalHook& Hook() {
  static ModalHook hook;
  return hook;
}

// FromHandle returns nullptr for windows not of the form class, so their messages skip
// PreTranslate and IsDialogMessage. PreTranslate comes first so key preview sees Tab, Enter and
// Esc before IsDialogMessage consumes them.
void Process(MSG& msg) {
  HWND root = msg.hwnd != nullptr ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  Window* window = root != nullptr ? Window::FromHandle(root) : nullptr;
  if (window != nullptr && window->PreTranslate(msg)) return;
  if (window != nullptr && ::IsDialogMessageW(root, &msg)) return;
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

}  // namespace

std::wstring TextToWide(std::string_view cp874) { return ToWide(874, cp874); }
std::string WideToText(std::wstring_view wide) { return FromWide(874, wide); }
std::wstring Utf8ToWide(std::string_view utf8) { return ToWide(CP_UTF8, utf8); }
std::wstring PathToWide(std::string_view ansi) { return ToWide(CP_ACP, ansi); }
std::string WideToPath(std::wstring_view wide) { return FromWide(CP_ACP, wide); }

int SystemDpi() {
  // The override is checked on every call, ahead of the cached value, so tests can switch DPI. The
  // system value is read once per process; no DC or a non-positive value gives 96.
  if (g_dpi_override > 0) return g_dpi_override;
  static const int dpi = [] {
    HDC screen = ::GetDC(nullptr);
    const int value = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  return dpi;
}

// MulDiv rounds rather than truncates: at 144 dpi, Scale(85) = 85*144/96 = 127.5, which becomes
// 128.
int Scale(int length_at_96) { return ::MulDiv(length_at_96, SystemDpi(), 96); }

void OverrideDpiForTesting(int dpi) { g_dpi_override = dpi; }

HFONT FormFont(int pixel_size, bool bold) {
  // Keyed by the scaled height, so a different DPI override gets its own font; none is ever
  // deleted.
  static std::map<std::pair<int, int>, HFONT> fonts;  // (scaled size, weight) -> font
  const int height = Scale(pixel_size);
  const int weight = bold ? FW_BOLD : FW_NORMAL;
  // operator[] inserts nullptr on first use, which triggers creation; a failed CreateFontW stays
  // nullptr and is retried on the next call.
  HFONT& font = fonts[{height, weight}];
  if (font == nullptr) {
    // A negative height asks for the character height in pixels, as the design gives it.
    font = ::CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, THAI_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  }
  return font;
}

// For example, a 1920x1080 screen and a 301x200 window on Vista give x = 960 - 150 = 810 and y =
// 540 - 100 - 5 = 435.
POINT CentredTopLeft(SIZE screen, SIZE window, bool vista_or_later) {
  POINT p;
  p.x = screen.cx / 2 - window.cx / 2;
  p.y = screen.cy / 2 - window.cy / 2 - (vista_or_later ? 5 : 3);
  return p;
}

void CentreOnScreen(HWND hwnd) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  const SIZE screen = {::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  const POINT p = CentredTopLeft(screen, SIZE{r.right - r.left, r.bottom - r.top}, VistaOrLater());
  ::SetWindowPos(hwnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE OuterSize(int client_width_96, int client_height_96, DWORD style, DWORD ex_style) {
  RECT r = {0, 0, Scale(client_width_96), Scale(client_height_96)};
  ::AdjustWindowRectEx(&r, style, FALSE, ex_style);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The buffer has room for the terminator. The string is cut to the count GetWindowTextW reports,
// so a failure gives an empty string.
std::wstring WindowText(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  const int got = ::GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

// Empty text is measured as a space so the height is still one line while the width is 0.
// DT_NOPREFIX counts '&' as a character, and without DT_SINGLELINE the height covers every line
// break.
SIZE TextExtent(HFONT font, const std::wstring& text) {
  HDC dc = ::GetDC(nullptr);
  HGDIOBJ old = ::SelectObject(dc, font);
  RECT r = {0, 0, 0, 0};
  const std::wstring measured = text.empty() ? std::wstring(L" ") : text;
  ::DrawTextW(dc, measured.c_str(), static_cast<int>(measured.size()), &r,
              DT_CALCRECT | DT_NOPREFIX);
  ::SelectObject(dc, old);
  ::ReleaseDC(nullptr, dc);
  return SIZE{text.empty() ? 0 : r.right - r.left, r.bottom - r.top};
}

int TextWidth(HFONT font, const std::wstring& text) { return TextExtent(font, text).cx; }

// Unlinking first sends the messages DestroyWindow generates to DefWindowProc instead of to an
// object being torn down.
Window::~Window() {
  if (hwnd_ != nullptr) {
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
}

// The class name is checked before the user data is trusted, because other windows may store
// anything there; names of 32 characters or more are truncated and never match.
Window* Window::FromHandle(HWND hwnd) {
  wchar_t name[32] = {};
  if (::GetClassNameW(hwnd, name, 32) == 0 || std::wstring_view(name) != kFormClass) {
    return nullptr;
  }
  return reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool Window::CreateTopLevel(HWND owner, const std::wstring& caption, DWORD style, DWORD ex_style,
                            int client_width_96, int client_height_96) {
  // Registered once, on first use; a failed registration stays cached as 0, so every later call
  // fails.
  static const ATOM atom = [] {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &Window::Procedure;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hIcon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    wc.lpszClassName = kFormClass;
    return ::RegisterClassExW(&wc);
  }();
  if (atom == 0) return false;
  ex_style |= WS_EX_CONTROLPARENT;
  const SIZE outer = OuterSize(client_width_96, client_height_96, style, ex_style);
  // `this` travels as the creation parameter; messages that arrive before WM_NCCREATE find no link
  // and reach DefWindowProc.
  hwnd_ = ::CreateWindowExW(ex_style, kFormClass, caption.c_str(), style, CW_USEDEFAULT,
                            CW_USEDEFAULT, outer.cx, outer.cy, owner, nullptr,
                            ::GetModuleHandleW(nullptr), this);
  if (hwnd_ != nullptr) ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont()), 0);
  return hwnd_ != nullptr;
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Window*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  // Answered here rather than in HandleMessage, so every form gives IsDialogMessage its Enter
  // target; for example, default_id_ 1 returns MAKELRESULT(1, DC_HASDEFID), and 0 means there is
  // none.
  if (message == DM_GETDEFID) {
    return self->default_id_ != 0 ? MAKELRESULT(self->default_id_, DC_HASDEFID) : 0;
  }
  const LRESULT result = self->HandleMessage(message, wparam, lparam);
  // WM_NCDESTROY is the last message. Unlinking after the handler lets the handler still see the
  // object, and a null hwnd_ tells the destructor there is nothing left to destroy.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

LRESULT Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return DefaultMessage(message, wparam, lparam);
}

HWND Window::AddControl(const wchar_t* window_class, const std::wstring& text, DWORD style, int id,
                        int left, int top, int width, int height, HFONT font, DWORD ex_style) {
  HWND control = ::CreateWindowExW(
      ex_style, window_class, text.c_str(), WS_CHILD | WS_VISIBLE | style, Scale(left), Scale(top),
      Scale(width), Scale(height), hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
      ::GetModuleHandleW(nullptr), nullptr);
  if (control != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  return control;
}

void Window::SetDefaultButton(int id) {
  // The old default button goes back to a plain push style so only one button shows the default
  // frame.
  if (default_id_ != 0 && default_id_ != id) {
    ::SendMessageW(::GetDlgItem(hwnd_, default_id_), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
  default_id_ = id;
  ::SendMessageW(::GetDlgItem(hwnd_, id), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// done() is checked before each wait, so if it is already true no message is read. If it only
// becomes true without a new message arriving, the loop stays blocked.
void PumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    MSG msg;
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    // 0 means WM_QUIT was removed; reposting it lets an enclosing loop end too. -1 is an error and
    // just returns.
    if (got == 0) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
      return;
    }
    if (got < 0) return;
    Process(msg);
  }
}

// Never waits: it returns once the queue is empty, and messages posted while handling are handled
// in the same call.
void PumpPending() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Process(msg);
  }
}

void PumpPaintOnly() {
  MSG msg;
  // PM_QS_PAINT limits removal to paint messages, so pending input stays queued.
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT)) {
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (msg.message == WM_PAINT || msg.message == WM_NCPAINT || msg.message == WM_ERASEBKGND) {
      ::DispatchMessageW(&msg);
    }
  }
}

void RunModal(Window& window, HWND owner, const std::function<bool()>& done) {
  // The owner is re-enabled only if this call disabled it, so a nested modal over an already
  // disabled owner leaves it disabled.
  const bool owner_was_enabled = owner != nullptr && ::IsWindowEnabled(owner);
  if (owner_was_enabled) ::EnableWindow(owner, FALSE);
  ::ShowWindow(window.hwnd(), SW_SHOW);
  ::UpdateWindow(window.hwnd());
  ::SetForegroundWindow(window.hwnd());
  if (window.initial_focus() != nullptr) ::SetFocus(window.initial_focus());
  // The hook runs after the initial focus is set; if it answers the window, done() may already be
  // true when PumpUntil starts.
  if (Hook()) Hook()(window);
  PumpUntil(done);
  // The owner is re-enabled before the window is hidden, so activation returns to the owner rather
  // than to another application.
  if (owner_was_enabled) ::EnableWindow(owner, TRUE);
  ::ShowWindow(window.hwnd(), SW_HIDE);
  if (owner != nullptr) ::SetActiveWindow(owner);
}

// Passing nullptr turns the hook off, since RunModal tests it for emptiness.
void SetModalHook(ModalHook hook) { Hook() = std::move(hook); }

}  // namespace gui::win32
