// Windows side of system.h.
#include <windows.h>

#include <string>

#include "platform/env.h"
#include "platform/system.h"

namespace platform {

void SetThreadLocaleToUserDefault() { ::SetThreadLocale(LOCALE_USER_DEFAULT); }

bool IsDwmCompositionEnabled() {
  // Desktop composition came with major version 6; the library is loaded at run time because
  // older systems lack it.
  if (Env::Default()->WindowsVersion() < 600) return false;
  // The library is released again before returning, and only the one answer is kept.
  HMODULE dwm = ::LoadLibraryA("dwmapi.dll");
  if (!dwm) return false;
  using Fn = HRESULT(WINAPI*)(BOOL*);
  auto fn = reinterpret_cast<Fn>(
      reinterpret_cast<void*>(::GetProcAddress(dwm, "DwmIsCompositionEnabled")));
  BOOL enabled = FALSE;
  // A missing entry point or a failed call counts as composition being off.
  const bool on = fn && fn(&enabled) == S_OK && enabled;
  ::FreeLibrary(dwm);
  return on;
}

namespace {
bool IsConsole(DWORD which) {
  const HANDLE h = ::GetStdHandle(which);
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so a stream redirected to a file or a pipe
  // is not reported as a terminal.
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}
}  // namespace

bool StdoutIsTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }
bool StdinIsTerminal() { return IsConsole(STD_INPUT_HANDLE); }

bool StdoutIsUsable() {
  const HANDLE h = ::GetStdHandle(STD_OUTPUT_HANDLE);
  // A handle that names no file, console or pipe gives FILE_TYPE_UNKNOWN.
  return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

std::string ExecutablePath() {
  std::string buf(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    // A result equal to the buffer size means the path was cut off, so the buffer doubles: 260,
    // 520 and so on up to 33280, after which an empty string is returned.
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    if (buf.size() > 32768) return std::string();
    buf.resize(buf.size() * 2);
  }
}

}  // namespace platform
