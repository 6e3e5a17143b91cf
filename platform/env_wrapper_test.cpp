/*
 * Checks that EnvWrapper hands each Env call to its target. RecordingEnv acts as the target: each
 * override stores a text of the call and its arguments in last and returns a distinct answer, and
 * its OpenFile hands out a NullFile whose address it keeps in opened. The test drives the wrapper
 * through a table of calls, comparing both the answer and the recorded text, then checks the
 * out-parameters and that the very same File object goes out through OpenFile and comes back
 * through CloseFile.
 */
#include "platform/env_wrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {
namespace {

// A file that does nothing; the wrapper must hand back this very object.
class NullFile final : public File {
 public:
  // An assignment yields the assigned value, so each call returns 0 and sets the out-count to 0.
  int Read(uint64_t, void*, size_t, size_t* got) override { return *got = 0; }
  int Write(uint64_t, const void*, size_t, size_t* put) override { return *put = 0; }
  int Truncate(uint64_t) override { return 0; }
  int Flush() override { return 0; }
  // The cast turns the assigned 0 into the int result.
  int Size(uint64_t* size) override { return static_cast<int>(*size = 0); }
  int Lock(uint64_t, uint64_t) override { return 0; }
  int Unlock(uint64_t, uint64_t) override { return 0; }
};

// Writes down each call with its arguments and answers with a value no default would give.
class RecordingEnv final : public Env {
 public:
  // Text of the most recent call; the test clears it before each case, so a call that never
  // reached the target leaves it empty.
  std::string last;
  File* opened = nullptr;
  File* closed = nullptr;

  int OpenFile(const std::string& name, OpenMode mode, std::unique_ptr<File>* out) override {
    last = "OpenFile " + name + " " + std::to_string(static_cast<int>(mode));
    *out = std::make_unique<NullFile>();
    // Kept so the test can compare it with the pointer the wrapper returns.
    opened = out->get();
    return 101;
  }
  int CloseFile(std::unique_ptr<File> file) override {
    last = "CloseFile";
    // Only the address is kept; the File is destroyed when file goes out of scope at return.
    closed = file.get();
    return 102;
  }
  int DeleteFile(const std::string& name) override { return Note("DeleteFile " + name, 103); }
  int RenameFile(const std::string& from, const std::string& to) override {
    return Note("RenameFile " + from + " " + to, 104);
  }
  int ReplaceFileWith(const std::string& from, const std::string& to) override {
    return Note("ReplaceFileWith " + from + " " + to, 105);
  }
  int ResolveLinks(const std::string& name, std::string* out) override {
    *out = "resolved";
    return Note("ResolveLinks " + name, 106);
  }
  // 1 converts to true.
  bool FileExists(const std::string& name) override { return Note("FileExists " + name, 1); }
  bool DirectoryExists(const std::string& name) override {
    return Note("DirectoryExists " + name, 1);
  }
  int CreateDirectory(const std::string& name) override {
    return Note("CreateDirectory " + name, 107);
  }
  int ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    *names = {"listed"};
    return Note("ListFiles " + dir, 108);
  }
  int GetCurrentDirectory(std::string* out) override {
    *out = "cwd";
    return Note("GetCurrentDirectory", 109);
  }
  int SetCurrentDirectory(const std::string& dir) override {
    return Note("SetCurrentDirectory " + dir, 110);
  }
  DriveType GetDriveType(const std::string& path) override {
    return static_cast<DriveType>(Note("GetDriveType " + path, 4));
  }
  bool GetEnvironmentVariable(const std::string& name, std::string* value) override {
    *value = "value";
    return Note("GetEnvironmentVariable " + name, 1);
  }
  void SleepMs(uint32_t ms) override { Note("SleepMs " + std::to_string(ms), 0); }
  uint64_t MonotonicMicros() override { return Note("MonotonicMicros", 111); }
  uint32_t RandomSeed() override { return Note("RandomSeed", 112); }
  int WindowsVersion() override { return Note("WindowsVersion", 113); }

 private:
  // Records the call and passes the answer through; each caller converts it to its own return
  // type.
  int Note(const std::string& call, int answer) {
    last = call;
    return answer;
  }
};

// Each lambda's result widens to long long, so one table covers bool, int, enum and unsigned
// returns; SleepMs returns nothing, so a comma expression supplies 0.
TEST(EnvWrapper, ForwardsEveryCallWithItsArgumentsAndGivesBackTheTargetsAnswer) {
  RecordingEnv target;
  EnvWrapper wrapper(&target);
  ASSERT_EQ(wrapper.target(), &target);
  std::string text;
  std::vector<std::string> names;
  const struct {
    std::function<long long()> call;
    const char* reaches;
    long long answer;
  } cases[] = {
      {[&] { return wrapper.DeleteFile("a"); }, "DeleteFile a", 103},
      {[&] { return wrapper.RenameFile("a", "b"); }, "RenameFile a b", 104},
      {[&] { return wrapper.ReplaceFileWith("a.new", "a"); }, "ReplaceFileWith a.new a", 105},
      {[&] { return wrapper.ResolveLinks("link", &text); }, "ResolveLinks link", 106},
      {[&] { return wrapper.FileExists("f"); }, "FileExists f", 1},
      {[&] { return wrapper.DirectoryExists("d"); }, "DirectoryExists d", 1},
      {[&] { return wrapper.CreateDirectory("d"); }, "CreateDirectory d", 107},
      {[&] { return wrapper.ListFiles("d", &names); }, "ListFiles d", 108},
      {[&] { return wrapper.GetCurrentDirectory(&text); }, "GetCurrentDirectory", 109},
      {[&] { return wrapper.SetCurrentDirectory("d"); }, "SetCurrentDirectory d", 110},
      {[&] { return static_cast<int>(wrapper.GetDriveType("C:")); }, "GetDriveType C:", 4},
      {[&] { return wrapper.GetEnvironmentVariable("V", &text); }, "GetEnvironmentVariable V", 1},
      {[&] { return (wrapper.SleepMs(7), 0); }, "SleepMs 7", 0},
      {[&] { return wrapper.MonotonicMicros(); }, "MonotonicMicros", 111},
      {[&] { return wrapper.RandomSeed(); }, "RandomSeed", 112},
      {[&] { return wrapper.WindowsVersion(); }, "WindowsVersion", 113},
  };
  for (const auto& c : cases) {
    // Cleared first so a call that skipped the target cannot pass on the previous case's text.
    target.last.clear();
    EXPECT_EQ(c.call(), c.answer) << c.reaches;
    EXPECT_EQ(target.last, c.reaches);
  }
  // What the target writes into the out-parameters reaches the caller.
  text.clear();
  // text was cleared, and each call below writes a string different from the one before it.
  wrapper.ResolveLinks("link", &text);
  EXPECT_EQ(text, "resolved");
  wrapper.GetEnvironmentVariable("V", &text);
  EXPECT_EQ(text, "value");
  wrapper.ListFiles("d", &names);
  EXPECT_EQ(names, std::vector<std::string>{"listed"});

  // The target's File is handed out and taken back as it is.
  std::unique_ptr<File> file;
  EXPECT_EQ(wrapper.OpenFile("f", OpenMode::kCreate, &file), 101);
  // The mode is recorded as its integer value.
  EXPECT_EQ(target.last, "OpenFile f " + std::to_string(static_cast<int>(OpenMode::kCreate)));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file.get(), target.opened);
  EXPECT_EQ(wrapper.CloseFile(std::move(file)), 102);
  // The wrapper neither wrapped nor replaced the File in either direction.
  EXPECT_EQ(target.closed, target.opened);
}

}  // namespace
}  // namespace platform
