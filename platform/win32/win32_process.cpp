// Windows side of process.h.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/process.h"
#include "platform/system.h"

namespace platform {

namespace {

// Quotes one argument so that the C run-time of the child splits it back exactly.
void AppendQuoted(const std::string& arg, std::string* cmd) {
  // An argument with no space, tab, newline, vertical tab or quote goes in bare. An empty argument
  // fails the first test and is written as "", so the child still sees an empty element in its
  // argv.
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    *cmd += arg;
    return;
  }
  *cmd += '"';
  // Backslashes are only counted here and written once the next character shows what they mean.
  // Before a quote each one is doubled and the quote escaped; anywhere else they stay literal.
  // Traced: a\"b becomes "a\\\"b", while C:\dir\x keeps its backslashes single.
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      cmd->append(backslashes * 2 + 1, '\\');
    } else {
      cmd->append(backslashes, '\\');
    }
    backslashes = 0;
    *cmd += c;
  }
  cmd->append(backslashes * 2, '\\');
  *cmd += '"';
}

// Owns the one process handle returned by CreateProcessA. Because the destructor ends a child that
// is still running, dropping the pointer never leaves the child behind.
class Win32Child final : public ChildProcess {
 public:
  explicit Win32Child(HANDLE process) : process_(process) {}
  ~Win32Child() override {
    // A zero timeout only polls. WAIT_TIMEOUT means the child is still alive, so it is terminated
    // with exit code 1 and waited for before its handle is closed.
    if (::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      ::TerminateProcess(process_, 1);
      ::WaitForSingleObject(process_, INFINITE);
    }
    ::CloseHandle(process_);
  }

  // Returns 0 and fills exit_code only when the child has ended. On timeout it returns
  // kErrWaitTimeout; if the wait or the exit-code query fails it returns the Windows error number.
  // In both of those cases exit_code is left untouched, and INFINITE as timeout_ms waits without
  // limit.
  int Wait(uint32_t timeout_ms, int* exit_code) override {
    const DWORD r = ::WaitForSingleObject(process_, timeout_ms);
    if (r == WAIT_TIMEOUT) return kErrWaitTimeout;
    if (r != WAIT_OBJECT_0) return static_cast<int>(::GetLastError());
    DWORD code = 0;
    if (!::GetExitCodeProcess(process_, &code)) return static_cast<int>(::GetLastError());
    *exit_code = static_cast<int>(code);
    return 0;
  }

 private:
  HANDLE process_;
};

// Whether the last part of a path has an extension ("tool.exe", not "tool" or "dir.d\\tool").
bool HasExtension(const std::string& path) {
  // Only the part after the last dot is checked for a separator. "dir.d\\tool" has a backslash
  // after its last dot, so it counts as having no extension, while a trailing dot as in "tool."
  // counts as one.
  const size_t dot = path.find_last_of('.');
  return dot != std::string::npos && path.find_first_of("\\/", dot) == std::string::npos;
}

// The parent's environment block with `extra` ("NAME=value") set on top; names compare
// without regard to case, as Windows does.
std::string ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  // The ANSI block holds NUL-terminated entries one after another and ends at an empty entry.
  if (char* block = ::GetEnvironmentStringsA()) {
    for (const char* e = block; *e != '\0'; e += std::strlen(e) + 1) env.emplace_back(e);
    ::FreeEnvironmentStringsA(block);
  }
  for (const std::string& x : extra) {
    // The name keeps its '=', so "PATH=" matches only PATH and never PATHEXT.
    const std::string name = x.substr(0, x.find('=') + 1);
    bool replaced = false;
    for (std::string& e : env) {
      // Every entry with that name is replaced, not just the first. A later entry of extra for the
      // same name overwrites an earlier one.
      if (e.size() >= name.size() && ::_strnicmp(e.c_str(), name.c_str(), name.size()) == 0) {
        e = x;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(x);
  }
  // Each entry is followed by a NUL and one more NUL ends the block, the layout CreateProcessA
  // takes for an ANSI environment.
  std::string out;
  for (const std::string& e : env) {
    out += e;
    out += '\0';
  }
  out += '\0';
  return out;
}

// The three standard handles of a child, each inheritable and owned here until the start.
class StdHandles {
 public:
  // Closes whatever is still held. By then the child has its own inherited copies, so closing
  // after the start does not take its streams away.
  ~StdHandles() {
    for (HANDLE h : handles_) {
      if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
  }
  // A redirection to `name`, or else a duplicate of the parent's own handle `which` (none
  // when the parent has none).
  int Set(int slot, const std::string& name, bool output, DWORD which) {
    // INVALID_HANDLE_VALUE marks an empty slot; the child then gets no handle for that stream.
    HANDLE h = INVALID_HANDLE_VALUE;
    if (!name.empty()) {
      SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
      // Output files are created or truncated, while input files must already exist. The share
      // flags let others open the same file while it is in use.
      h = ::CreateFileA(name.c_str(), output ? GENERIC_WRITE : GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &sa,
                        output ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      // Only a file that cannot be opened is an error. A parent without that standard handle, or a
      // failed duplicate, just leaves the slot empty and still returns 0.
      if (h == INVALID_HANDLE_VALUE) return static_cast<int>(::GetLastError());
    } else {
      const HANDLE own = ::GetStdHandle(which);
      if (own != nullptr && own != INVALID_HANDLE_VALUE &&
          !::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &h, 0, TRUE,
                             DUPLICATE_SAME_ACCESS)) {
        h = INVALID_HANDLE_VALUE;
      }
    }
    handles_[slot] = h;
    return 0;
  }
  // Puts a second handle on the already open file, so stdout and stderr share one file position.
  // Opening the same name a second time would give two positions starting at 0, writing over each
  // other.
  void Share(int from, int to) {
    if (handles_[from] == INVALID_HANDLE_VALUE) return;
    HANDLE h = INVALID_HANDLE_VALUE;
    if (::DuplicateHandle(::GetCurrentProcess(), handles_[from], ::GetCurrentProcess(), &h, 0, TRUE,
                          DUPLICATE_SAME_ACCESS)) {
      handles_[to] = h;
    }
  }
  HANDLE get(int slot) const { return handles_[slot]; }
  // Only real handles may go into the inherit list, so null and INVALID_HANDLE_VALUE are left out.
  std::vector<HANDLE> Valid() const {
    std::vector<HANDLE> v;
    for (HANDLE h : handles_) {
      if (h != nullptr && h != INVALID_HANDLE_VALUE) v.push_back(h);
    }
    return v;
  }

 private:
  HANDLE handles_[3] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
};

}  // namespace

const char* NullDevice() { return "NUL"; }

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 std::unique_ptr<ChildProcess>* out) {
  return StartProcess(program, args, ProcessOptions(), out);
}

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const ProcessOptions& options, std::unique_ptr<ChildProcess>* out) {
  // Cleared first, so after any failure the caller holds no child.
  out->reset();
  std::string path = program;
  // "tool" becomes "tool.exe", and this one path serves both as the module name and as the quoted
  // first word of the command line.
  if (!HasExtension(path)) path += ".exe";
  std::string cmd;
  AppendQuoted(path, &cmd);
  for (const std::string& a : args) {
    cmd += ' ';
    AppendQuoted(a, &cmd);
  }
  StdHandles std_handles;
  int err = std_handles.Set(0, options.stdin_file, false, STD_INPUT_HANDLE);
  if (err == 0) err = std_handles.Set(1, options.stdout_file, true, STD_OUTPUT_HANDLE);
  if (err == 0) {
    // When stdout and stderr name the same non-empty file, it is opened once and shared through
    // Share instead of being opened twice.
    if (!options.stderr_file.empty() && options.stderr_file == options.stdout_file) {
      std_handles.Share(1, 2);
    } else {
      err = std_handles.Set(2, options.stderr_file, true, STD_ERROR_HANDLE);
    }
  }
  // A failed redirection returns before anything is started, and StdHandles closes whatever was
  // already opened.
  if (err != 0) return err;

  // Only the three standard handles are inherited: the child's files and locks are its own,
  // whatever else of the parent happens to be inheritable.
  std::vector<HANDLE> inherit = std_handles.Valid();
  SIZE_T list_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_store(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_store.data());
  bool have_list = false;
  // With no handles to pass, no list is built, and inheritance is switched off altogether in the
  // CreateProcessA call.
  if (!inherit.empty() && list_size > 0 &&
      ::InitializeProcThreadAttributeList(list, 1, 0, &list_size)) {
    have_list =
        ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherit.data(),
                                    inherit.size() * sizeof(HANDLE), nullptr, nullptr);
    if (!have_list) ::DeleteProcThreadAttributeList(list);
  }
  STARTUPINFOEXA si = {};
  // cb tells CreateProcessA which structure it is given. The extended size goes only together with
  // EXTENDED_STARTUPINFO_PRESENT.
  si.StartupInfo.cb = have_list ? sizeof si : sizeof si.StartupInfo;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = std_handles.get(0);
  si.StartupInfo.hStdOutput = std_handles.get(1);
  si.StartupInfo.hStdError = std_handles.get(2);
  if (have_list) si.lpAttributeList = list;
  std::string environment;
  if (!options.environment.empty()) environment = ChildEnvironment(options.environment);
  PROCESS_INFORMATION pi = {};
  const BOOL started = ::CreateProcessA(
      path.c_str(), cmd.data(), nullptr, nullptr, inherit.empty() ? FALSE : TRUE,
      have_list ? EXTENDED_STARTUPINFO_PRESENT : 0,
      environment.empty() ? nullptr : environment.data(), nullptr, &si.StartupInfo, &pi);
  // GetLastError is read straight after the call, before DeleteProcThreadAttributeList can change
  // it.
  err = started ? 0 : static_cast<int>(::GetLastError());
  if (have_list) ::DeleteProcThreadAttributeList(list);
  // The list is deleted whether or not the start succeeded. Of the two new handles only the
  // process handle is kept, by Win32Child.
  if (err != 0) return err;
  ::CloseHandle(pi.hThread);
  *out = std::make_unique<Win32Child>(pi.hProcess);
  return 0;
}

int RunProcess(const std::string& program, const std::vector<std::string>& args) {
  return RunProcess(program, args, ProcessOptions());
}

int RunProcess(const std::string& program, const std::vector<std::string>& args,
               const ProcessOptions& options) {
  std::unique_ptr<ChildProcess> child;
  if (StartProcess(program, args, options, &child) != 0) return -1;
  int code = -1;
  // Returns -1 both when the child cannot be started and when the wait fails; otherwise it returns
  // the child's own exit code.
  return child->Wait(INFINITE, &code) == 0 ? code : -1;
}

std::string SiblingExecutable(const std::string& name) {
  // Drops the file name but keeps the trailing separator, as IsSeparator judges it. For
  // C:\bin\impcust-cli.exe and "isamtool" the result is C:\bin\isamtool.exe; if ExecutablePath is
  // empty, the result is just the name plus ".exe".
  std::string dir = ExecutablePath();
  while (!dir.empty() && !IsSeparator(dir.back())) dir.pop_back();
  return dir + name + ".exe";
}

}  // namespace platform
