// POSIX side of process.h.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/cp874.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/system.h"

// The calling process's own environment, which ChildEnvironment copies to build the child's
// environment.
extern char** environ;

namespace platform {

namespace {

// Owns one spawned pid: while pid_ is positive the child has not been reaped; once Wait reaps it,
// pid_ becomes -1 and code_ keeps the result, so later Waits return it at once.
class PosixChild final : public ChildProcess {
 public:
  explicit PosixChild(pid_t pid) : pid_(pid) {}
  // A child still unreaped when its handle goes is killed and waited for, with the wait retried on
  // EINTR, so it neither outlives the handle nor stays a zombie.
  ~PosixChild() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  // Polls with WNOHANG every 2 ms until the child ends or timeout_ms has passed on the monotonic
  // clock, so changes to the wall clock do not move the deadline; a timeout of 0 still makes one
  // poll.
  int Wait(uint32_t timeout_ms, int* exit_code) override {
    if (pid_ <= 0) {
      *exit_code = code_;
      return 0;
    }
    struct timespec start;
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
      int status = 0;
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        // A death by signal is reported as 128 plus its number, e.g. SIGKILL (9) gives 137.
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        *exit_code = code_;
        return 0;
      }
      // EINTR is not an error here: it falls through to the time check and another poll.
      if (r < 0 && errno != EINTR) return 31;
      struct timespec now;
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const long long elapsed_ms =
          (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000LL;
      if (elapsed_ms >= static_cast<long long>(timeout_ms)) return kErrWaitTimeout;
      struct timespec pause = {0, 2 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
  }

 private:
  pid_t pid_;
  int code_ = 0;
};

}  // namespace

namespace {

// Names arrive in code page 874 with either separator, e.g. "bin\tool" reaches the OS as
// "bin/tool" in UTF-8.
std::string OsName(const std::string& name) {
  std::string os = Cp874ToUtf8(name);
  for (char& c : os) {
    if (c == '\\') c = '/';
  }
  return os;
}

int SpawnError(int e) { return e == ENOENT ? 2 : e == EACCES ? 5 : e == ENOMEM ? 8 : 31; }

// The parent's environment with `extra` ("NAME=value") set on top.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  for (const std::string& x : extra) {
    // The prefix keeps the '=' so that "PATH=" does not match an entry such as "PATHEXT=...".
    const std::string name = x.substr(0, x.find('=') + 1);
    bool replaced = false;
    for (std::string& e : env) {
      // Every matching entry is replaced, and a later entry of extra overrides an earlier one for
      // the same name.
      if (e.compare(0, name.size(), name) == 0) {
        e = x;
        replaced = true;
      }
    }
    if (!replaced) env.push_back(x);
  }
  return env;
}

// Pairs the init and destroy of a posix_spawn_file_actions_t; destroy runs only if init succeeded,
// and copying is deleted so it runs once.
class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  bool ok_ = false;
};

// Opens the redirection files in the parent first, so that a name that cannot be opened fails
// the start with its own error instead of a child that ends at once.
int Redirect(FileActions& actions, const std::string& name, int target, int flags,
             std::vector<int>* fds) {
  if (name.empty()) return 0;
  // O_CLOEXEC keeps the parent's descriptor out of any other child; the dup2 target in the child
  // is a fresh descriptor and stays open across exec.
  const int fd = ::open(OsName(name).c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return errno == ENOENT ? 3 : errno == EACCES ? 5 : 31;
  // Recorded before adddup2 so the caller closes the descriptor even when adding the action fails.
  fds->push_back(fd);
  if (::posix_spawn_file_actions_adddup2(actions.get(), fd, target) != 0) return 31;
  return 0;
}

}  // namespace

const char* NullDevice() { return "/dev/null"; }

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 std::unique_ptr<ChildProcess>* out) {
  return StartProcess(program, args, ProcessOptions(), out);
}

int StartProcess(const std::string& program, const std::vector<std::string>& args,
                 const ProcessOptions& options, std::unique_ptr<ChildProcess>* out) {
  // Cleared first so every failure leaves *out empty.
  out->reset();
  const std::string os_program = OsName(program);
  std::vector<std::string> argv_store;
  argv_store.push_back(os_program);
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers point into argv_store and env_store, which are not touched again and outlive
  // posix_spawn.
  for (std::string& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_store = ChildEnvironment(options.environment);
  std::vector<char*> envp;
  for (std::string& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);

  FileActions actions;
  if (!actions.ok()) return 8;
  std::vector<int> fds;
  int err = Redirect(actions, options.stdin_file, STDIN_FILENO, O_RDONLY, &fds);
  if (err == 0) {
    err = Redirect(actions, options.stdout_file, STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC, &fds);
  }
  if (err == 0) {
    // stderr naming the same file as stdout is duplicated from the child's stdout instead of being
    // opened a second time with O_TRUNC, so both streams share one offset; the stdout dup2 action
    // is queued first, so it has already run.
    if (!options.stderr_file.empty() && options.stderr_file == options.stdout_file) {
      if (::posix_spawn_file_actions_adddup2(actions.get(), STDOUT_FILENO, STDERR_FILENO) != 0) {
        err = 31;
      }
    } else {
      err =
          Redirect(actions, options.stderr_file, STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC, &fds);
    }
  }
  pid_t pid = 0;
  if (err == 0) {
    // posix_spawn does not search PATH: the program must be a path.
    const int e =
        ::posix_spawn(&pid, os_program.c_str(), actions.get(), nullptr, argv.data(), envp.data());
    if (e != 0) err = SpawnError(e);
  }
  // The parent's copies are closed on success and failure alike; the child holds its own
  // duplicates.
  for (int fd : fds) ::close(fd);
  if (err != 0) return err;
  *out = std::make_unique<PosixChild>(pid);
  return 0;
}

int RunProcess(const std::string& program, const std::vector<std::string>& args) {
  return RunProcess(program, args, ProcessOptions());
}

// Waits in hour-long slices until the child ends; -1 when the start fails or Wait fails other than
// by timeout.
int RunProcess(const std::string& program, const std::vector<std::string>& args,
               const ProcessOptions& options) {
  std::unique_ptr<ChildProcess> child;
  if (StartProcess(program, args, options, &child) != 0) return -1;
  int code = -1;
  for (;;) {
    const int e = child->Wait(60 * 60 * 1000, &code);
    if (e == 0) return code;
    if (e != kErrWaitTimeout) return -1;
  }
}

// Keeps ExecutablePath up to its last separator, e.g. "/opt/app/tool" and "helper" give
// "/opt/app/helper"; an empty path gives the name alone.
std::string SiblingExecutable(const std::string& name) {
  std::string dir = ExecutablePath();
  while (!dir.empty() && !IsSeparator(dir.back())) dir.pop_back();
  return dir + name;
}

}  // namespace platform
