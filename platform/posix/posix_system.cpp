// POSIX side of system.h.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <vector>

#include "platform/cp874.h"
#include "platform/system.h"

namespace platform {

void SetThreadLocaleToUserDefault() {
  // An empty name takes the locale from the environment; if that is refused, "C" is set.
  if (!std::setlocale(LC_ALL, "")) std::setlocale(LC_ALL, "C");
}

bool IsDwmCompositionEnabled() { return false; }

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

// F_GETFD succeeds only while descriptor 1 is open.
bool StdoutIsUsable() { return ::fcntl(STDOUT_FILENO, F_GETFD) != -1; }

// readlink neither terminates its result nor tells truncation apart from a full buffer, so a
// result of buffer size doubles the buffer from 4096 and retries, giving up above 1 MiB.
std::string ExecutablePath() {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return std::string();
    if (static_cast<size_t>(n) < buf.size()) {
      return Utf8ToCp874(std::string_view(buf.data(), static_cast<size_t>(n)));
    }
    if (buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
}

}  // namespace platform
