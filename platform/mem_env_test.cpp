/*
 * Exercises MemEnv through fresh instances: name resolution and folder rules, reads, writes, locks
 * and the size limit on handles that share one file, and the fixed answers that Reset makes
 * repeat.
 */
#include "platform/mem_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform {
namespace {

// Uses EXPECT rather than ASSERT, so a failed read still returns an empty string and the caller's
// comparison reports too, with the name in the message.
std::string Content(Env* env, const std::string& name) {
  std::string content;
  EXPECT_EQ(ReadWholeFile(env, name, &content), kErrNone) << name;
  return content;
}

TEST(MemEnv, FilesAndFoldersLiveInMemoryUnderTheirResolvedNames) {
  std::unique_ptr<Env> env = NewMemEnv();
  std::string cwd;
  ASSERT_EQ(env->GetCurrentDirectory(&cwd), kErrNone);
  EXPECT_EQ(cwd, "\\fz");

  // A relative name, a '/' name and an absolute one reach the same file; case counts.
  ASSERT_EQ(WriteWholeFile(env.get(), "A.DAT", "abc"), kErrNone);
  EXPECT_EQ(Content(env.get(), "/fz/A.DAT"), "abc");
  // In C++ this string is \fz\\A.DAT; Resolve collapses the doubled separator.
  EXPECT_EQ(Content(env.get(), "\\fz\\\\A.DAT"), "abc");
  EXPECT_FALSE(env->FileExists("a.dat"));

  std::unique_ptr<File> f;
  const struct {
    const char* name;
    OpenMode mode;
    int error;
  } refused[] = {
      {"missing.dat", OpenMode::kShared, kErrFileNotFound},
      {"nofolder\\new.dat", OpenMode::kCreate, kErrPathNotFound},
      {"\\fz", OpenMode::kReadOnly, kErrAccessDenied},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(env->OpenFile(r.name, r.mode, &f), r.error) << r.name;
    EXPECT_EQ(f, nullptr) << r.name;
  }
  // The explicit length 7 keeps the embedded zero byte, which the two-argument string constructor
  // does not cut off; OpenFile refuses such a name before resolving it.
  EXPECT_EQ(env->OpenFile(std::string("A.DAT\0x", 7), OpenMode::kShared, &f), kErrInvalidName);

  ASSERT_EQ(env->CreateDirectory("sub"), kErrNone);
  EXPECT_EQ(env->CreateDirectory("sub"), kErrAlreadyExists);
  EXPECT_EQ(env->CreateDirectory("no\\deeper"), kErrPathNotFound);
  ASSERT_EQ(WriteWholeFile(env.get(), "sub\\B.DAT", "b"), kErrNone);
  std::vector<std::string> names;
  ASSERT_EQ(env->ListFiles("\\fz", &names), kErrNone);
  // The folder "sub" and "sub\B.DAT" are not direct files of "\fz", so only A.DAT is listed.
  EXPECT_EQ(names, std::vector<std::string>{"A.DAT"}) << "folders and files below are not listed";
  ASSERT_EQ(env->SetCurrentDirectory("sub"), kErrNone);
  EXPECT_EQ(Content(env.get(), "B.DAT"), "b");
  EXPECT_EQ(env->SetCurrentDirectory("\\nowhere"), kErrPathNotFound);

  // Renames refuse an existing target; the one-step replace takes its place.
  ASSERT_EQ(WriteWholeFile(env.get(), "B.NEW", "new"), kErrNone);
  EXPECT_EQ(env->RenameFile("B.NEW", "B.DAT"), kErrAlreadyExists);
  ASSERT_EQ(env->ReplaceFileWith("B.NEW", "B.DAT"), kErrNone);
  EXPECT_EQ(Content(env.get(), "B.DAT"), "new");
  EXPECT_FALSE(env->FileExists("B.NEW"));
  ASSERT_EQ(env->ListFiles("\\fz\\sub", &names), kErrNone);
  EXPECT_EQ(names, std::vector<std::string>{"B.DAT"}) << "nothing left beside the file";
  ASSERT_EQ(env->DeleteFile("B.DAT"), kErrNone);
  EXPECT_EQ(env->DeleteFile("B.DAT"), kErrFileNotFound);
}

TEST(MemEnv, ReadsWritesLocksAndTheSizeLimit) {
  MemEnv env;
  std::unique_ptr<File> a, b, ro;
  ASSERT_EQ(env.OpenFile("F.DAT", OpenMode::kCreate, &a), kErrNone);
  size_t moved = 0;
  // Writing at offset 4 of the new empty file leaves bytes 0 to 3 zero and makes the file 6 bytes
  // long.
  ASSERT_EQ(a->Write(4, "xy", 2, &moved), kErrNone);
  EXPECT_EQ(moved, 2u);
  std::string bytes;
  ASSERT_TRUE(env.Get("F.DAT", &bytes));
  EXPECT_EQ(bytes, std::string("\0\0\0\0xy", 6)) << "a write beyond the end fills with zeros";
  char buf[8];
  ASSERT_EQ(a->Read(3, buf, sizeof buf, &moved), kErrNone);
  // From offset 3 of the 6-byte file, min(8, 6 - 3) = 3 bytes come back.
  EXPECT_EQ(std::string(buf, moved), std::string("\0xy", 3)) << "a read stops at the end";
  ASSERT_EQ(a->Read(60, buf, sizeof buf, &moved), kErrNone);
  EXPECT_EQ(moved, 0u);

  // Locks exclude between handles, unlock only exactly, and go with their handle.
  ASSERT_EQ(env.OpenFile("F.DAT", OpenMode::kShared, &b), kErrNone);
  ASSERT_EQ(a->Lock(100, 10), kErrNone);
  // The held range covers bytes 100 to 109, so a lock at 109 overlaps while one starting at 110
  // does not.
  EXPECT_EQ(b->Lock(109, 1), kErrLockViolation);
  EXPECT_EQ(a->Lock(105, 1), kErrLockViolation) << "the own handle is excluded too";
  EXPECT_EQ(b->Lock(110, 5), kErrNone) << "beyond the end and next to a lock";
  EXPECT_EQ(a->Lock(0, 0), kErrInvalidParameter);
  EXPECT_EQ(a->Unlock(100, 5), kErrNotLocked);
  EXPECT_EQ(b->Unlock(100, 10), kErrNotLocked) << "another handle's lock";
  ASSERT_EQ(env.CloseFile(std::move(a)), kErrNone);
  // CloseFile destroys a, and the MemFile destructor removes a's ranges from the shared Node.
  EXPECT_EQ(b->Lock(100, 10), kErrNone) << "closing released the lock";

  // A read-only handle neither writes nor cuts.
  ASSERT_EQ(env.OpenFile("F.DAT", OpenMode::kReadOnly, &ro), kErrNone);
  EXPECT_EQ(ro->Write(0, "z", 1, &moved), kErrAccessDenied);
  EXPECT_EQ(ro->Truncate(0), kErrAccessDenied);

  // Nothing grows beyond the limit; what was there stays.
  EXPECT_EQ(b->Write(MemEnv::kMaxFileBytes, "z", 1, &moved), kErrDiskFull);
  EXPECT_EQ(moved, 0u);
  EXPECT_EQ(b->Truncate(MemEnv::kMaxFileBytes + 1), kErrDiskFull);
  uint64_t size = 0;
  ASSERT_EQ(b->Size(&size), kErrNone);
  EXPECT_EQ(size, 6u);
  ASSERT_EQ(b->Truncate(2), kErrNone);
  ASSERT_EQ(ro->Size(&size), kErrNone);
  // The cut made through b shows through ro because both share one Node.
  EXPECT_EQ(size, 2u) << "every handle sees the one file";
  EXPECT_EQ(env.CloseFile(std::move(b)), kErrNone);
  EXPECT_EQ(env.CloseFile(std::move(ro)), kErrNone);
}

TEST(MemEnv, ConsultsNothingOutsideAndRepeatsExactlyAfterReset) {
  MemEnv env;
  std::string value;
  EXPECT_FALSE(env.GetEnvironmentVariable("PATH", &value));
  EXPECT_EQ(env.GetDriveType("C:\\"), DriveType::kFixed);
  const auto run = [&env] {
    std::vector<uint64_t> seen;
    seen.push_back(env.RandomSeed());
    seen.push_back(env.RandomSeed());
    const uint64_t before = env.MonotonicMicros();
    env.SleepMs(5);
    seen.push_back(env.MonotonicMicros() - before);
    return seen;
  };
  const std::vector<uint64_t> first = run();
  // The seeds count 1 and 2. Between the two clock readings the sleep adds 5000 and the second
  // reading adds its own 1, giving 5001.
  EXPECT_EQ(first, (std::vector<uint64_t>{1, 2, 5001})) << "a sleep advances the clock at once";

  env.Put("left.dat", "x");
  ASSERT_EQ(env.CreateDirectory("sub"), kErrNone);
  ASSERT_EQ(env.SetCurrentDirectory("sub"), kErrNone);
  // Reset also moves the current directory from sub back to \fz, as Resolve("x") then shows.
  env.Reset();
  EXPECT_FALSE(env.FileExists("\\fz\\left.dat"));
  EXPECT_FALSE(env.DirectoryExists("\\fz\\sub"));
  EXPECT_EQ(env.Resolve("x"), "\\fz\\x");
  // Reset sets the clock to 0 and the seed to 1, so the run repeats its numbers exactly.
  EXPECT_EQ(run(), first);
}

}  // namespace
}  // namespace platform
