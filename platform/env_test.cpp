/*
 * Tests the Env returned by Env::Default() against the real file system and process, together with
 * JoinPath, ScratchDir and child processes started from the platform_probe program. EnvTest gives
 * each test its own folder under the temp directory and builds every path with JoinPath, so names
 * such as "sub\\one.dat" reach the Env with backslashes on every platform. Its Content and Open
 * helpers record a failure with the file name but still return, so callers check the result before
 * using it. EnvProcessTest adds a second process: Probe runs one probe command to its end, while
 * Hold and Release keep a child holding a file and a lock, coordinated through two flag files in
 * the test folder.
 */
#include "platform/env.h"

#include <gtest/gtest.h>
#ifdef _WIN32
// For SetEnvironmentVariableA.
#include "platform/win32/windows_api.h"
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>

#include "platform/process.h"
#include "platform/scratch_dir.h"
#include "platform/system.h"

namespace platform {
namespace {

// A fresh folder under the system temp dir, removed afterwards. Paths are handed to the Env
// with '\' separators, as the system's callers build them.
class EnvTest : public ::testing::Test {
 protected:
  // The folder name joins two random_device draws so separate runs pick different folders; the
  // create_directories overload used here throws on failure instead of returning an error.
  void SetUp() override {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("impcust-env-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
  }
  // The error_code overload turns a failed removal into an ignored error instead of an exception
  // thrown out of TearDown.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Uses JoinPath rather than std::filesystem, so the separator is whatever JoinPath adds; the
  // JoinPath test shows when it adds one.
  std::string Path(const std::string& name) const { return JoinPath(dir_.string(), name); }
  // On failure the expectation names the file and whatever ReadWholeFile left in c is returned,
  // which then fails the caller's comparison.
  std::string Content(const std::string& name) {
    std::string c;
    EXPECT_EQ(ReadWholeFile(env_, Path(name), &c), kErrNone) << name;
    return c;
  }
  // On failure the expectation is recorded and the returned pointer may be null, so callers check
  // it before use.
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode) {
    std::unique_ptr<File> f;
    EXPECT_EQ(env_->OpenFile(Path(name), mode, &f), kErrNone) << name;
    return f;
  }

  // The process-wide default Env; the fixture never deletes it.
  Env* env_ = Env::Default();
  std::filesystem::path dir_;
};

// The cases array is built in listing order, so every failing call runs before any check and later
// calls see what earlier ones did. All OpenFile calls share f.
TEST_F(EnvTest, ErrorNumbersAreThoseOfWindows) {
  ASSERT_EQ(WriteWholeFile(env_, Path("a.dat"), "a"), kErrNone);
  ASSERT_EQ(WriteWholeFile(env_, Path("b.dat"), "b"), kErrNone);
  std::unique_ptr<File> f;
  std::vector<std::string> names;
  // Besides missing files and folders, RenameFile must refuse an existing target (ReplaceFileWith
  // is the call that replaces), and a name with an embedded zero byte, here the 7 bytes "a.dat",
  // NUL, "x", must be rejected as a whole.
  const struct {
    const char* what;
    int got;
    int want;
  } cases[] = {
      {"open missing file", env_->OpenFile(Path("none.dat"), OpenMode::kShared, &f),
       kErrFileNotFound},
      {"open read-only missing file", env_->OpenFile(Path("none.dat"), OpenMode::kReadOnly, &f),
       kErrFileNotFound},
      {"open in missing folder", env_->OpenFile(Path("nodir\\x.dat"), OpenMode::kShared, &f),
       kErrPathNotFound},
      {"create in missing folder", env_->OpenFile(Path("nodir\\x.dat"), OpenMode::kCreate, &f),
       kErrPathNotFound},
      {"delete missing file", env_->DeleteFile(Path("none.dat")), kErrFileNotFound},
      {"delete in missing folder", env_->DeleteFile(Path("nodir\\x.dat")), kErrPathNotFound},
      {"rename missing file", env_->RenameFile(Path("none.dat"), Path("c.dat")), kErrFileNotFound},
      {"rename onto existing file", env_->RenameFile(Path("a.dat"), Path("b.dat")),
       kErrAlreadyExists},
      {"create existing folder", env_->CreateDirectory(dir_.string()), kErrAlreadyExists},
      {"create folder in missing folder", env_->CreateDirectory(Path("nodir\\sub")),
       kErrPathNotFound},
      {"list missing folder", env_->ListFiles(Path("nodir"), &names), kErrPathNotFound},
      {"name cut by a zero byte",
       env_->OpenFile(Path(std::string("a.dat\0x", 7)), OpenMode::kCreate, &f), kErrInvalidName},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // Every open in the table failed, so none of them may have stored a File in f.
  EXPECT_EQ(f, nullptr);
  // Had the zero-byte name been cut to "a.dat", the kCreate open would have emptied this file.
  EXPECT_EQ(Content("a.dat"), "a");
  EXPECT_EQ(Content("b.dat"), "b") << "a refused rename must leave the target alone";
}

// A folder counts for DirectoryExists but not for FileExists, and ListFiles returns bare file
// names only, so "inner" is left out of the listing.
TEST_F(EnvTest, FilesFoldersAndRenames) {
  ASSERT_EQ(env_->CreateDirectory(Path("sub")), kErrNone);
  EXPECT_TRUE(env_->DirectoryExists(Path("sub")));
  EXPECT_FALSE(env_->FileExists(Path("sub")));
  ASSERT_EQ(WriteWholeFile(env_, Path("sub\\one.dat"), "1"), kErrNone);
  ASSERT_EQ(env_->RenameFile(Path("sub\\one.dat"), Path("sub\\two.dat")), kErrNone);
  EXPECT_FALSE(env_->FileExists(Path("sub\\one.dat")));
  EXPECT_TRUE(env_->FileExists(Path("sub\\two.dat")));
  ASSERT_EQ(env_->CreateDirectory(Path("sub\\inner")), kErrNone);
  std::vector<std::string> names;
  ASSERT_EQ(env_->ListFiles(Path("sub"), &names), kErrNone);
  EXPECT_EQ(names, std::vector<std::string>{"two.dat"}) << "folders are not listed";
  ASSERT_EQ(env_->DeleteFile(Path("sub\\two.dat")), kErrNone);
  EXPECT_FALSE(env_->FileExists(Path("sub\\two.dat")));
}

TEST_F(EnvTest, ReplaceFileWithTakesTheOldPlaceInOneStep) {
  ASSERT_EQ(WriteWholeFile(env_, Path("a.cfg"), "old"), kErrNone);
  ASSERT_EQ(WriteWholeFile(env_, Path("a.cfg.new"), "new"), kErrNone);
  // The source disappears and the target holds its content, with no moment checked in between.
  ASSERT_EQ(env_->ReplaceFileWith(Path("a.cfg.new"), Path("a.cfg")), kErrNone);
  EXPECT_EQ(Content("a.cfg"), "new");
  EXPECT_FALSE(env_->FileExists(Path("a.cfg.new")));
  // A missing target is simply created; a missing source changes nothing.
  ASSERT_EQ(WriteWholeFile(env_, Path("b.new"), "b"), kErrNone);
  ASSERT_EQ(env_->ReplaceFileWith(Path("b.new"), Path("b.cfg")), kErrNone);
  EXPECT_EQ(Content("b.cfg"), "b");
  EXPECT_NE(env_->ReplaceFileWith(Path("absent.new"), Path("a.cfg")), kErrNone);
  EXPECT_EQ(Content("a.cfg"), "new");

  // A read-only target is refused and stays as it was.
  ASSERT_EQ(WriteWholeFile(env_, Path("a.cfg.new"), "newer"), kErrNone);
  // All three write bits are cleared so no class of user may write the target.
  const auto write = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                     std::filesystem::perms::others_write;
  std::filesystem::permissions(dir_ / "a.cfg", write, std::filesystem::perm_options::remove);
  EXPECT_EQ(env_->ReplaceFileWith(Path("a.cfg.new"), Path("a.cfg")), kErrAccessDenied);
  // Only owner write is given back, enough to make the file writable again before the test ends.
  std::filesystem::permissions(dir_ / "a.cfg", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(Content("a.cfg"), "new");
  // The refused replace left the source in place as well.
  EXPECT_TRUE(env_->FileExists(Path("a.cfg.new")));

  // A plain name is its own resolution.
  std::string resolved;
  ASSERT_EQ(env_->ResolveLinks(Path("a.cfg"), &resolved), kErrNone);
  EXPECT_EQ(resolved, Path("a.cfg"));
}

// Offsets and sizes are traced on "hello world", an 11-byte file.
TEST_F(EnvTest, ReadsWritesCutsAndGrows) {
  ASSERT_EQ(WriteWholeFile(env_, Path("a.dat"), "hello world"), kErrNone);
  auto f = Open("a.dat", OpenMode::kShared);
  ASSERT_NE(f, nullptr);
  char buf[28] = {};
  size_t got = 0;
  // Asking for 28 bytes from offset 1 yields the 10 remaining bytes and still kErrNone.
  ASSERT_EQ(f->Read(1, buf, sizeof buf, &got), kErrNone);
  EXPECT_EQ(std::string(buf, got), "ello world") << "short at the end, not an error";
  // Offset 100 lies past the end: still success, with got set to 0.
  ASSERT_EQ(f->Read(100, buf, sizeof buf, &got), kErrNone);
  EXPECT_EQ(got, 0u);
  size_t put = 0;
  ASSERT_EQ(f->Write(13, "XY", 2, &put), kErrNone);  // beyond the end: the gap reads as zeros
  EXPECT_EQ(put, 2u);
  uint64_t size = 0;
  ASSERT_EQ(f->Size(&size), kErrNone);
  // 11 bytes, a gap at offsets 11 and 12, then "XY" at 13 and 14, gives 15.
  EXPECT_EQ(size, 15u);
  // Bytes 10 to 14 are the final "d", the two gap zeros and "XY".
  ASSERT_EQ(f->Read(10, buf, 5, &got), kErrNone);
  EXPECT_EQ(std::string(buf, got), std::string("d\0\0XY", 5));
  // Cutting to 1 byte keeps only "h"; the new size is checked through the handle and again by a
  // fresh read after closing.
  ASSERT_EQ(f->Truncate(1), kErrNone);
  ASSERT_EQ(f->Flush(), kErrNone);
  ASSERT_EQ(f->Size(&size), kErrNone);
  EXPECT_EQ(size, 1u);
  // CloseFile takes the pointer by value, so f is empty afterwards and can be reused below.
  EXPECT_EQ(env_->CloseFile(std::move(f)), kErrNone);
  EXPECT_EQ(Content("a.dat"), "h");
  // Creating over an existing file empties it.
  f = Open("a.dat", OpenMode::kCreate);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Size(&size), kErrNone);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(env_->CloseFile(std::move(f)), kErrNone);
}

// Each pair gets its own fresh file sN.dat, and the first handle stays open while the second open
// is tried, so one case cannot affect the next.
TEST_F(EnvTest, ShareModesBetweenHandlesOfOneProcess) {
  const struct {
    OpenMode first, second;
    int want;
  } cases[] = {
      {OpenMode::kShared, OpenMode::kShared, kErrNone},
      {OpenMode::kShared, OpenMode::kReadOnly, kErrNone},
      {OpenMode::kReadOnly, OpenMode::kShared, kErrNone},
      {OpenMode::kShared, OpenMode::kExclusive, kErrSharingViolation},
      {OpenMode::kShared, OpenMode::kCreate, kErrSharingViolation},
      {OpenMode::kReadOnly, OpenMode::kCreate, kErrSharingViolation},
      {OpenMode::kExclusive, OpenMode::kShared, kErrSharingViolation},
      {OpenMode::kExclusive, OpenMode::kReadOnly, kErrSharingViolation},
      {OpenMode::kCreate, OpenMode::kExclusive, kErrSharingViolation},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string name = "s";
    name += std::to_string(i++);
    name += ".dat";
    ASSERT_EQ(WriteWholeFile(env_, Path(name), "keep"), kErrNone);
    auto first = Open(name, c.first);
    ASSERT_NE(first, nullptr);
    std::unique_ptr<File> second;
    EXPECT_EQ(env_->OpenFile(Path(name), c.second, &second), c.want) << name;
    // A refused open must not hand out a File, and an accepted one must.
    EXPECT_EQ(second != nullptr, c.want == kErrNone) << name;
    // A refused create must not have emptied the file under the first handle.
    size_t got = 0;
    char buf[8];
    ASSERT_EQ(first->Read(0, buf, sizeof buf, &got), kErrNone);
    // Only a first handle opened with kCreate emptied the file itself, so only then is an empty
    // read expected.
    EXPECT_EQ(std::string(buf, got), c.first == OpenMode::kCreate ? "" : "keep") << name;
    if (second) env_->CloseFile(std::move(second));
    // Deletion is refused while the first handle is open, whatever its mode, including kReadOnly.
    EXPECT_EQ(env_->DeleteFile(Path(name)), kErrSharingViolation) << "open files stay";
    env_->CloseFile(std::move(first));
    // Closing gives the file free again.
    auto again = Open(name, OpenMode::kExclusive);
    ASSERT_NE(again, nullptr);
    env_->CloseFile(std::move(again));
    EXPECT_EQ(env_->DeleteFile(Path(name)), kErrNone);
  }
}

// Windows answers an unlock of a range the handle does not hold with ERROR_NOT_LOCKED; Wine
// answers ERROR_LOCK_VIOLATION. Either way the unlock must fail and change nothing.
bool IsUnlockRefusal(int e) {
#ifdef _WIN32
  return e == kErrNotLocked || e == kErrLockViolation;
#else
  return e == kErrNotLocked;
#endif
}

// Locks taken through a stay with a, so b and even a itself are refused overlapping ranges, while
// ranges that only touch succeed.
TEST_F(EnvTest, ByteRangeLocksBelongToTheHandle) {
  ASSERT_EQ(WriteWholeFile(env_, Path("l.dat"), "x"), kErrNone);
  auto a = Open("l.dat", OpenMode::kShared);
  auto b = Open("l.dat", OpenMode::kShared);
  ASSERT_TRUE(a && b);
  // On a 1-byte file, far beyond its end; and the ranges a slot owner and the other-users
  // test use, which lie within 32 bits.
  ASSERT_EQ(a->Lock(0x7FFFFFF0, 4), kErrNone);
  // 0x7FFFFFFF - 5 is 0x7FFFFFFA, one byte above a's first range, which covers 0x7FFFFFF0 to
  // 0x7FFFFFF3.
  ASSERT_EQ(a->Lock(0x7FFFFFFF - 5, 1), kErrNone);
  // Bytes 3 through 12.
  ASSERT_EQ(a->Lock(3, 10), kErrNone);
  // 0x7FFFFFF2 lies in 0x7FFFFFF0..0x7FFFFFF3; 0x7FFF0001 plus 0xFFFF ends at 0x80000000, so that
  // range spans 0x7FFF0001..0x7FFFFFFF and takes in both high ranges of a; byte 13 starts right
  // after 3+10, and 0..2 ends right before 3.
  const struct {
    File* file;
    uint64_t offset, length;
    int want;
  } cases[] = {
      {b.get(), 0x7FFFFFF2, 1, kErrLockViolation},       // inside a's range
      {b.get(), 0x7FFF0001, 0xFFFF, kErrLockViolation},  // covers a's slot byte
      {a.get(), 0x7FFFFFF3, 2, kErrLockViolation},       // a handle cannot lock over itself
      {a.get(), 3, 10, kErrLockViolation},               // not even the same range twice
      {b.get(), 13, 1, kErrNone},                        // adjacent ranges do not touch
      {b.get(), 0, 3, kErrNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.file->Lock(c.offset, c.length), c.want) << std::hex << c.offset << "+" << c.length;
  }
  // Unlocks must match a held range exactly, and only its owner can release it.
  EXPECT_TRUE(IsUnlockRefusal(a->Unlock(3, 5)));
  EXPECT_TRUE(IsUnlockRefusal(a->Unlock(0, 3)));
  EXPECT_TRUE(IsUnlockRefusal(b->Unlock(3, 10)));
  EXPECT_EQ(b->Lock(5, 1), kErrLockViolation) << "a's range survived the refused unlocks";
  // The exact range releases, after which b gets byte 5; a second unlock of the same range finds
  // nothing held.
  EXPECT_EQ(a->Unlock(3, 10), kErrNone);
  EXPECT_EQ(b->Lock(5, 1), kErrNone);
  EXPECT_TRUE(IsUnlockRefusal(a->Unlock(3, 10)));
  // Closing a handle releases its locks.
  EXPECT_EQ(env_->CloseFile(std::move(a)), kErrNone);
  // b now takes both of a's former high ranges, which works only because CloseFile released them.
  // b's own locks go with its close below.
  EXPECT_EQ(b->Lock(0x7FFFFFF0, 4), kErrNone);
  EXPECT_EQ(b->Lock(0x7FFFFFFF - 5, 1), kErrNone);
  env_->CloseFile(std::move(b));
}

// A folder opened as a file is refused with kErrAccessDenied in both reading modes, and f stays
// null.
TEST_F(EnvTest, SpecialFilesAreRefusedWithoutWaiting) {
  std::unique_ptr<File> f;
  EXPECT_EQ(env_->OpenFile(dir_.string(), OpenMode::kReadOnly, &f), kErrAccessDenied);
  EXPECT_EQ(env_->OpenFile(dir_.string(), OpenMode::kShared, &f), kErrAccessDenied);
  EXPECT_EQ(f, nullptr);
#ifdef _WIN32
  GTEST_SKIP() << "folders checked; a named pipe cannot be made inside a folder on Windows";
#else
  const std::string fifo = (dir_ / "pipe.dat").string();
  // Opening a FIFO for reading normally waits for a writer, so each mode must fail at once instead
  // of blocking.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (OpenMode mode : {OpenMode::kReadOnly, OpenMode::kShared, OpenMode::kCreate}) {
    EXPECT_EQ(env_->OpenFile(fifo, mode, &f), kErrAccessDenied);
  }
  EXPECT_EQ(f, nullptr);
#endif
}

TEST_F(EnvTest, ThaiFileNamesRoundTrip) {
  const std::string thai = "\xA1\xD2\xC3\xA4\xE9\xD2.dat";  // cp874 bytes of a Thai word
  ASSERT_EQ(WriteWholeFile(env_, Path(thai), "t"), kErrNone);
  EXPECT_TRUE(env_->FileExists(Path(thai)));
  std::vector<std::string> names;
  // The listing must give back exactly the bytes written, so the name survives the trip to disk
  // and back.
  ASSERT_EQ(env_->ListFiles(dir_.string(), &names), kErrNone);
  EXPECT_EQ(names, std::vector<std::string>{thai});
#ifndef _WIN32
  // On disk the name is UTF-8.
  EXPECT_TRUE(std::filesystem::exists(
      dir_ / std::filesystem::path(u8"\u0E01\u0E32\u0E23\u0E04\u0E49\u0E32.dat")));
#endif
}

TEST_F(EnvTest, CurrentDirectoryComesBackAsTheOsReportsIt) {
  std::string before;
  ASSERT_EQ(env_->GetCurrentDirectory(&before), kErrNone);
  ASSERT_EQ(env_->CreateDirectory(Path("cwd")), kErrNone);
  ASSERT_EQ(env_->SetCurrentDirectory(Path("cwd")), kErrNone);
  // A relative name resolves against the new current directory.
  ASSERT_EQ(WriteWholeFile(env_, "rel.dat", "r"), kErrNone);
  std::string now;
  ASSERT_EQ(env_->GetCurrentDirectory(&now), kErrNone);
  EXPECT_NE(env_->SetCurrentDirectory(Path("missing")), kErrNone);
  // Restored before the checks, so a failed expectation below does not leave the process inside
  // the folder TearDown deletes.
  ASSERT_EQ(env_->SetCurrentDirectory(before), kErrNone);
  EXPECT_TRUE(env_->FileExists(Path("cwd\\rel.dat")));
  // now comes from the OS and may spell the folder differently from Path("cwd"), so the file is
  // looked up through both spellings.
  EXPECT_TRUE(env_->FileExists(JoinPath(now, "rel.dat")));
  // A folder below the root is reported without a trailing separator in either style; a drive root
  // keeps its backslash, as the Windows-only test checks.
  EXPECT_NE(now.back(), '\\');
  EXPECT_NE(now.back(), '/');
}

TEST_F(EnvTest, ProcessServices) {
  std::set<uint32_t> seeds;
  // 100 calls must give 100 distinct seeds.
  for (int i = 0; i < 100; ++i) seeds.insert(env_->RandomSeed());
  EXPECT_EQ(seeds.size(), 100u);
  const uint64_t t0 = env_->MonotonicMicros();
  env_->SleepMs(30);
  EXPECT_GE(env_->MonotonicMicros() - t0, 20000u);  // the coarsest Windows tick is ~16 ms
  std::string value = "unchanged";
  // A missing variable returns false and leaves value untouched.
  EXPECT_FALSE(env_->GetEnvironmentVariable("IMPCUST_SURELY_NOT_SET_42", &value));
  EXPECT_EQ(value, "unchanged");
  // The temp folder lies on a real drive, so any kind but kNoRoot is accepted.
  EXPECT_NE(env_->GetDriveType(dir_.string()), DriveType::kNoRoot);
  EXPECT_FALSE(ExecutablePath().empty());
  EXPECT_TRUE(StdoutIsUsable());
#ifndef _WIN32
  ::setenv("IMPCUST_THAI_VALUE", "\u0E01\u0E02", 1);
  // The value is stored as UTF-8 and must come back in the same single-byte encoding as the Thai
  // file name above.
  ASSERT_TRUE(env_->GetEnvironmentVariable("IMPCUST_THAI_VALUE", &value));
  EXPECT_EQ(value, "\xA1\xA2");
  ::unsetenv("IMPCUST_THAI_VALUE");
  // Non-Windows builds report version 0; Windows builds at least 501.
  EXPECT_EQ(env_->WindowsVersion(), 0);
#else
  EXPECT_GE(env_->WindowsVersion(), 501);
#endif
}

// Sets (or with nullptr removes) a variable of this process the way the system does.
void SetProcessVariable(const char* name, const char* value) {
#ifdef _WIN32
  ::SetEnvironmentVariableA(name, value);
#else
  // A null value removes the variable; an empty string keeps it set but empty, which the next test
  // tells apart.
  if (value == nullptr) {
    ::unsetenv(name);
  } else {
    ::setenv(name, value, 1);
  }
#endif
}

TEST_F(EnvTest, EnvironmentVariablesSetEmptyLongAndUnset) {
  const char* name = "IMPCUST_ENV_TEST_VALUE";
  const std::string long_value(3000, 'v');  // more than a first guess of the length holds
  std::string value = "unchanged";
  // An empty value still counts as set, so the lookup returns true with an empty string.
  SetProcessVariable(name, "");
  EXPECT_TRUE(env_->GetEnvironmentVariable(name, &value)) << "set, if empty";
  EXPECT_EQ(value, "");
  SetProcessVariable(name, long_value.c_str());
  ASSERT_TRUE(env_->GetEnvironmentVariable(name, &value));
  EXPECT_EQ(value, long_value);
  // A value ending in a backslash comes back unchanged.
  SetProcessVariable(name, "C:\\TEMP\\");
  ASSERT_TRUE(env_->GetEnvironmentVariable(name, &value));
  EXPECT_EQ(value, "C:\\TEMP\\");
  SetProcessVariable(name, nullptr);
  // value is reset so the unchanged check shows the failed lookup wrote nothing.
  value = "unchanged";
  EXPECT_FALSE(env_->GetEnvironmentVariable(name, &value));
  EXPECT_EQ(value, "unchanged");
}

#ifdef _WIN32
// What the start-up relies on: the drive kind comes from the root of the path's first
// character, so a network path never counts as removable, and a drive root comes back from
// the current directory with its backslash.
TEST_F(EnvTest, DriveKindsAndADriveRootAsTheCurrentDirectory) {
  // No part of the path needs to exist; only its drive root matters.
  EXPECT_EQ(env_->GetDriveType("C:\\no\\such\\folder"), DriveType::kFixed);
  // A network path has no drive letter root, so it gives kNoRoot.
  EXPECT_EQ(env_->GetDriveType("\\\\server\\share\\acc"), DriveType::kNoRoot);
  std::string before, root;
  ASSERT_EQ(env_->GetCurrentDirectory(&before), kErrNone);
  // Takes the drive letter of the current folder, so "C:\\work" gives "C:\\".
  const std::string drive_root = before.substr(0, 1) + ":\\";
  ASSERT_EQ(env_->SetCurrentDirectory(drive_root), kErrNone);
  ASSERT_EQ(env_->GetCurrentDirectory(&root), kErrNone);
  EXPECT_EQ(root, drive_root);
  ASSERT_EQ(env_->SetCurrentDirectory(before), kErrNone);
}
#endif

// An empty dir yields the name alone; a dir already ending in either separator gets none added;
// otherwise a backslash is added, even before an empty name, so "x" and "" give "x\\".
TEST(JoinPath, AddsOneSeparatorOnlyWhereNeeded) {
  const struct {
    const char *dir, *name, *want;
  } cases[] = {
      {"", "a.dat", "a.dat"},
      {"C:\\data", "a.dat", "C:\\data\\a.dat"},
      {"C:\\", "a.dat", "C:\\a.dat"},
      {"/tmp/", "a.dat", "/tmp/a.dat"},
      {"x", "", "x\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.dir, c.name), c.want) << c.dir;
}

TEST(ScratchDir, IsFreshAndGoesAwayWithItsContent) {
  Env* env = Env::Default();
  std::string kept;
  {
    // Two scratch folders with the same prefix must get distinct paths.
    ScratchDir a("impcust-scratch"), b("impcust-scratch");
    ASSERT_FALSE(a.path().empty());
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(env->DirectoryExists(a.path()));
    ASSERT_EQ(env->CreateDirectory(a.Join("sub")), kErrNone);
    ASSERT_EQ(WriteWholeFile(env, a.Join("sub\\f.dat"), "x"), kErrNone);
    std::vector<std::string> names;
    ASSERT_EQ(env->ListFiles(b.path(), &names), kErrNone);
    // b is fresh: nothing written into a appears in it.
    EXPECT_TRUE(names.empty());
    // The path is copied out before the scope closes, so the removal can be checked afterwards.
    kept = a.path();
  }
  // a took its subfolder and file with it when it went out of scope.
  EXPECT_FALSE(env->DirectoryExists(kept));
}

// Tests against a second, real process: the platform_probe program beside this test.
class EnvProcessTest : public EnvTest {
 protected:
  // Skipping in SetUp ends the test before its body runs; the fixture folder is still created and
  // removed.
  void SetUp() override {
    EnvTest::SetUp();
    probe_ = SiblingExecutable("platform_probe");
    if (!env_->FileExists(probe_)) GTEST_SKIP() << "platform_probe not found beside the test";
  }

  // Returns the probe's exit code, which the tests compare with the kErr constants.
  int Probe(const std::vector<std::string>& args) { return RunProcess(probe_, args); }

  // Starts a probe that opens `name` in `mode`, locks (offset, length) and holds both until
  // Release(). Returns false when it did not get that far.
  bool Hold(const std::string& name, const char* mode, uint64_t offset, uint64_t length) {
    // Both flags live in the test folder: the probe is given ready_ to create once it holds the
    // file and lock, and release_ to wait for.
    ready_ = Path("ready.flag");
    release_ = Path("release.flag");
    if (StartProcess(probe_,
                     {"hold", Path(name), mode, std::to_string(offset), std::to_string(length),
                      ready_, release_},
                     &holder_) != 0) {
      return false;
    }
    // Polls every 10 ms, 2000 rounds in all; Wait(0) returning 0 means the child already ended,
    // that is, before it signalled ready.
    for (int waited = 0; waited < 20000; waited += 10) {
      if (env_->FileExists(ready_)) return true;
      int code = 0;
      if (holder_->Wait(0, &code) == 0) {
        ADD_FAILURE() << "probe ended early with " << code;
        return false;
      }
      env_->SleepMs(10);
    }
    return false;
  }
  // Writing release_ lets the child close its handle and exit within 30 s. Both flags are deleted
  // so a later Hold in the same test does not find a stale ready flag and return at once.
  int Release() {
    EXPECT_EQ(WriteWholeFile(env_, release_, "go"), kErrNone);
    int code = -1;
    EXPECT_EQ(holder_->Wait(30000, &code), 0);
    holder_.reset();
    env_->DeleteFile(ready_);
    env_->DeleteFile(release_);
    return code;
  }

  std::string probe_, ready_, release_;
  std::unique_ptr<ChildProcess> holder_;
};

TEST_F(EnvProcessTest, LockHeldByTheParentIsRefusedToAChildUntilTheHandleCloses) {
  ASSERT_EQ(WriteWholeFile(env_, Path("p.dia"), std::string(1, '\0')), kErrNone);
  auto f = Open("p.dia", OpenMode::kShared);
  ASSERT_NE(f, nullptr);
  // 0x7FFFFFFF - 7 is 0x7FFFFFF8, that is 2147483640, the first probe offset below.
  ASSERT_EQ(f->Lock(0x7FFFFFFF - 7, 1), kErrNone);
  // Bytes 3 through 2005, which take in byte 4.
  ASSERT_EQ(f->Lock(3, 2003), kErrNone);
  EXPECT_EQ(Probe({"lock", Path("p.dia"), "2147483640", "1"}), kErrLockViolation);
  // 2147418113 is 0x7FFF0001; with length 65535 the range reaches 0x7FFFFFFF and so covers
  // 2147483640.
  EXPECT_EQ(Probe({"lock", Path("p.dia"), "2147418113", "65535"}), kErrLockViolation);
  EXPECT_EQ(Probe({"lock", Path("p.dia"), "4", "1"}), kErrLockViolation);
  // 2147483639 is the byte just below the locked one, so the child gets it.
  EXPECT_EQ(Probe({"lock", Path("p.dia"), "2147483639", "1"}), kErrNone);
  env_->CloseFile(std::move(f));
  // After the close both ranges are free to the child.
  EXPECT_EQ(Probe({"lock", Path("p.dia"), "2147483640", "1"}), kErrNone);
  EXPECT_EQ(Probe({"lock", Path("p.dia"), "3", "2003"}), kErrNone);
}

TEST_F(EnvProcessTest, LockHeldByAChildIsRefusedToTheParent) {
  ASSERT_EQ(WriteWholeFile(env_, Path("c.dia"), std::string(1, '\0')), kErrNone);
  ASSERT_TRUE(Hold("c.dia", "s", 3, 1));
  auto f = Open("c.dia", OpenMode::kShared);
  ASSERT_NE(f, nullptr);
  // 3..2005 overlaps the child's byte 3; 4..2005 starts just after it and succeeds.
  EXPECT_EQ(f->Lock(3, 2003), kErrLockViolation);
  EXPECT_EQ(f->Lock(4, 2002), kErrNone);
  EXPECT_EQ(Release(), 0);
  EXPECT_EQ(f->Lock(3, 1), kErrNone) << "the child's lock ended with it";
  env_->CloseFile(std::move(f));
}

TEST_F(EnvProcessTest, StandardStreamsAndEnvironmentReachTheChild) {
  ASSERT_EQ(WriteWholeFile(env_, Path("in.txt"), "line one\nline two\n"), kErrNone);
  ProcessOptions options;
  options.stdin_file = Path("in.txt");
  options.stdout_file = Path("out.txt");
  options.stderr_file = Path("err.txt");
  // The value holds a space and a second '=', so the whole text after the first '=' must reach the
  // child.
  options.environment = {"IMPCUST_PROBE_VALUE=a b=c"};
  EXPECT_EQ(RunProcess(probe_, {"echo", "IMPCUST_PROBE_VALUE"}, options), 0);
  std::string out = Content("out.txt");
  // Carriage returns are dropped so the comparison holds whether the child writes CRLF or LF line
  // ends.
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  EXPECT_EQ(out, "IMPCUST_PROBE_VALUE=a b=c\nline one\nline two\n");
  std::string err = Content("err.txt");
  // Only the start of stderr is checked.
  EXPECT_EQ(err.substr(0, 5), "error");

  // One file for both outputs, an empty input, nothing set.
  options.stdin_file = NullDevice();
  options.stderr_file = options.stdout_file;
  options.environment.clear();
  EXPECT_EQ(RunProcess(probe_, {"echo", "IMPCUST_PROBE_VALUE"}, options), 0);
  out = Content("out.txt");
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  // Both streams went to one file, so the error line follows the echoed variable.
  EXPECT_EQ(out, "IMPCUST_PROBE_VALUE=\nerror\n");

  // A stdout file in a missing folder makes StartProcess fail with kErrPathNotFound and hand back
  // no child.
  options.stdout_file = Path("missing\\out.txt");
  std::unique_ptr<ChildProcess> child;
  EXPECT_EQ(StartProcess(probe_, {"echo", "X"}, options, &child), kErrPathNotFound);
  EXPECT_EQ(child, nullptr);
}

TEST_F(EnvProcessTest, ShareModesBetweenProcesses) {
  ASSERT_EQ(WriteWholeFile(env_, Path("m.dat"), "keep"), kErrNone);
  {
    auto f = Open("m.dat", OpenMode::kShared);
    ASSERT_NE(f, nullptr);
    // While this process holds the file in kShared, the child's open succeeds for "s" and "r" and
    // is refused for "x" and "c".
    EXPECT_EQ(Probe({"open", Path("m.dat"), "s"}), kErrNone);
    EXPECT_EQ(Probe({"open", Path("m.dat"), "r"}), kErrNone);
    EXPECT_EQ(Probe({"open", Path("m.dat"), "x"}), kErrSharingViolation);
    EXPECT_EQ(Probe({"open", Path("m.dat"), "c"}), kErrSharingViolation);
    env_->CloseFile(std::move(f));
  }
  EXPECT_EQ(Content("m.dat"), "keep") << "a refused create in another process emptied it";
  // The child holds the file in "x" with an empty lock range.
  ASSERT_TRUE(Hold("m.dat", "x", 0, 0));
  std::unique_ptr<File> f;
  // All three modes are refused while the child holds it, including kReadOnly.
  EXPECT_EQ(env_->OpenFile(Path("m.dat"), OpenMode::kShared, &f), kErrSharingViolation);
  EXPECT_EQ(env_->OpenFile(Path("m.dat"), OpenMode::kReadOnly, &f), kErrSharingViolation);
  EXPECT_EQ(env_->OpenFile(Path("m.dat"), OpenMode::kCreate, &f), kErrSharingViolation);
  EXPECT_EQ(Release(), 0);
  // The refused kCreate did not empty the file.
  EXPECT_EQ(Content("m.dat"), "keep");
  // Once the child has exited the file can be opened in "x" again.
  EXPECT_EQ(Probe({"open", Path("m.dat"), "x"}), kErrNone);
}

}  // namespace
}  // namespace platform
