/*
 * Tests DryRunEnv against a fresh temporary folder per test. Each test seeds two disk files,
 * drives the Env through OpenFile, File calls and the platform's whole-file helpers, and then
 * checks what the Env reports. The fixture's own helpers read and write the disk directly with
 * std::filesystem and streams, never through the Env. A change that leaked past memory therefore
 * shows as a difference between two Disk() snapshots, or as disk bytes other than those seeded.
 */
#include "app/dry_run_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace app {
namespace {

namespace fs = std::filesystem;
using platform::OpenMode;

class DryRunEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the run's random seed and the test's name, so no two tests of a run
    // share a folder; remove_all first clears whatever an earlier run with the same seed and test
    // left behind.
    dir_ = fs::temp_directory_path() /
           ("impcust-dryrun-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // At 10000 bytes a.dat spans three 4 KiB pages (0..4095, 4096..8191, 8192..9999), so the write
    // and cut tests below touch more than one page.
    WriteDisk("a.dat", std::string(10000, 'a'));
    WriteDisk("b.txt", "bee");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteDisk(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string ReadDisk(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  std::string Read(DryRunEnv& env, const std::string& name) {
    std::string out;
    // EXPECT rather than ASSERT, so a failed read names the file and the test still reaches its
    // later comparisons.
    EXPECT_EQ(platform::ReadWholeFile(&env, Path(name), &out), 0) << name;
    return out;
  }
  // Every file on disk with its bytes.
  std::map<std::string, std::string> Disk() {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      // Keys are full paths and folders map to "<dir>", so a folder created on disk counts as a
      // difference too, not only a changed or new file.
      out[e.path().string()] =
          e.is_regular_file() ? ReadDisk(e.path().lexically_relative(dir_).string()) : "<dir>";
    }
    return out;
  }

  fs::path dir_;
};

TEST_F(DryRunEnvTest, ChangesAreSeenThroughTheEnvAndNeverReachTheDisk) {
  const auto before = Disk();
  DryRunEnv env(platform::Env::Default());
  std::unique_ptr<platform::File> f;
  ASSERT_EQ(env.OpenFile(Path("a.dat"), OpenMode::kShared, &f), 0);
  size_t n = 0;
  ASSERT_EQ(f->Write(4090, "XYZWV", 5, &n), 0);  // across a page boundary
  ASSERT_EQ(f->Write(12000, "end", 3, &n), 0);   // beyond the end: the gap reads as zero
  uint64_t size = 0;
  f->Size(&size);
  EXPECT_EQ(size, 12003u);
  ASSERT_EQ(env.CloseFile(std::move(f)), 0);

  std::string expected = std::string(10000, 'a');
  expected.replace(4090, 5, "XYZWV");
  // The write at 12000 left the 2000 bytes 10000..11999 unwritten; they read as zeros, which gives
  // the 12003 bytes checked above.
  expected += std::string(2000, '\0') + "end";
  EXPECT_EQ(Read(env, "a.dat"), expected);

  ASSERT_EQ(platform::WriteWholeFile(&env, Path("new.ini"), "K=V\r\n"), 0);
  EXPECT_TRUE(env.FileExists(Path("new.ini")));
  EXPECT_EQ(Read(env, "new.ini"), "K=V\r\n");
  // "sub" exists only in memory, yet the write into it succeeds, so the Env's folder check sees
  // folders it created; contrast the kErrPathNotFound for a missing folder in the rename test.
  ASSERT_EQ(env.CreateDirectory(Path("sub")), 0);
  EXPECT_TRUE(env.DirectoryExists(Path("sub")));
  ASSERT_EQ(platform::WriteWholeFile(&env, Path("sub/x"), "x"), 0);

  // The snapshot covers every path under the folder, so new.ini, sub or sub/x appearing, or a.dat
  // changing, fails here.
  EXPECT_EQ(Disk(), before);
}

TEST_F(DryRunEnvTest, CutThenGrowReadsZerosNotTheOldBytes) {
  DryRunEnv env(platform::Env::Default());
  std::unique_ptr<platform::File> f;
  ASSERT_EQ(env.OpenFile(Path("a.dat"), OpenMode::kExclusive, &f), 0);
  // Cutting to 5000 and growing to 9000 must leave 5000..8999 as zeros although the disk still
  // holds 'a' there; pages read lazily from the disk after the cut would bring the old bytes back.
  ASSERT_EQ(f->Truncate(5000), 0);
  ASSERT_EQ(f->Truncate(9000), 0);
  std::string got(9000, '?');
  size_t n = 0;
  ASSERT_EQ(f->Read(0, got.data(), got.size(), &n), 0);
  EXPECT_EQ(n, 9000u);
  EXPECT_EQ(got, std::string(5000, 'a') + std::string(4000, '\0'));
  env.CloseFile(std::move(f));
  // Read straight from the disk, so the cut and the growth above never reached it.
  EXPECT_EQ(ReadDisk("a.dat"), std::string(10000, 'a'));
}

TEST_F(DryRunEnvTest, DeleteRenameAndListFollowTheMemoryView) {
  DryRunEnv env(platform::Env::Default());
  ASSERT_EQ(env.RenameFile(Path("b.txt"), Path("c.txt")), 0);
  EXPECT_FALSE(env.FileExists(Path("b.txt")));
  EXPECT_EQ(Read(env, "c.txt"), "bee");
  // Renaming onto an existing name fails instead of replacing it; ReplaceFileWith is the call that
  // replaces.
  EXPECT_EQ(env.RenameFile(Path("c.txt"), Path("a.dat")), platform::kErrAlreadyExists);
  ASSERT_EQ(env.DeleteFile(Path("a.dat")), 0);
  // The second delete sees the deletion held in memory, not the disk file, which is still there.
  EXPECT_EQ(env.DeleteFile(Path("a.dat")), platform::kErrFileNotFound);
  std::unique_ptr<platform::File> f;
  EXPECT_EQ(env.OpenFile(Path("a.dat"), OpenMode::kShared, &f), platform::kErrFileNotFound);
  // Neither memory nor disk holds the folder "no", so the error is path-not-found, not
  // file-not-found.
  EXPECT_EQ(env.OpenFile(Path("no/such"), OpenMode::kCreate, &f), platform::kErrPathNotFound);

  std::vector<std::string> names;
  ASSERT_EQ(env.ListFiles(dir_.string(), &names), 0);
  // The listing merges disk and memory: a.dat deleted and b.txt renamed away leave only c.txt,
  // which exists only in memory; names come back without their folder.
  EXPECT_EQ(names, std::vector<std::string>{"c.txt"});
  EXPECT_EQ(ReadDisk("b.txt"), "bee");
  EXPECT_EQ(ReadDisk("a.dat").size(), 10000u);
}

TEST_F(DryRunEnvTest, AOneStepReplaceAndLinkResolutionNeverReachTheDisk) {
  // A settings file is replaced as config::ReplaceFile does it: resolve, write beside, replace.
  std::vector<std::string> names = {"b.txt", "fresh.txt"};
#ifndef _WIN32
  // A symbolic link to b.txt; ResolveLinks must return the link's own path, so the replace below
  // changes the link's entry in memory, not b.txt.
  fs::create_symlink("b.txt", dir_ / "link.txt");
  names.push_back("link.txt");
#endif
  const auto before = Disk();
  DryRunEnv env(platform::Env::Default());
  for (const std::string& name : names) {
    std::string target;
    ASSERT_EQ(env.ResolveLinks(Path(name), &target), 0) << name;
    EXPECT_EQ(target, Path(name)) << "links are not looked up on the disk";
    ASSERT_EQ(platform::WriteWholeFile(&env, target + ".new", name), 0) << name;
    ASSERT_EQ(env.ReplaceFileWith(target + ".new", target), 0) << name;
    EXPECT_EQ(Read(env, name), name);
    // The replace consumes the ".new" file, as a rename would.
    EXPECT_FALSE(env.FileExists(target + ".new")) << name;
  }
  EXPECT_EQ(Disk(), before);
}

TEST_F(DryRunEnvTest, SharingAndLocksHoldBetweenItsHandles) {
  DryRunEnv env(platform::Env::Default());
  std::unique_ptr<platform::File> a, b, c;
  ASSERT_EQ(env.OpenFile(Path("a.dat"), OpenMode::kShared, &a), 0);
  ASSERT_EQ(env.OpenFile(Path("a.dat"), OpenMode::kShared, &b), 0);
  // Two shared handles coexist, and an exclusive open is refused while any of them is open.
  EXPECT_EQ(env.OpenFile(Path("a.dat"), OpenMode::kExclusive, &c), platform::kErrSharingViolation);
  ASSERT_EQ(a->Lock(0x7FFFFFF0, 4), 0);  // beyond the end of the file
  // Locks are byte ranges kept apart from the file's size; 0x7FFFFFF2 lies inside a's range
  // 0x7FFFFFF0..0x7FFFFFF3.
  EXPECT_EQ(b->Lock(0x7FFFFFF2, 1), platform::kErrLockViolation);
  // A lock belongs to the handle that took it, so another handle cannot release it.
  EXPECT_EQ(b->Unlock(0x7FFFFFF0, 4), platform::kErrNotLocked);
  env.CloseFile(std::move(a));  // closing releases the lock
  EXPECT_EQ(b->Lock(0x7FFFFFF2, 1), 0);
  env.CloseFile(std::move(b));
  EXPECT_EQ(env.OpenFile(Path("a.dat"), OpenMode::kExclusive, &c), 0);
  env.CloseFile(std::move(c));
}

TEST_F(DryRunEnvTest, RelativeNamesKeepTheirFileWhenTheDirectoryChanges) {
  std::string cwd;
  platform::Env* disk = platform::Env::Default();
  ASSERT_EQ(disk->GetCurrentDirectory(&cwd), 0);
  DryRunEnv env(disk);
  // This really changes the process's current directory through the base, which is why the
  // starting directory was saved and is restored at the end.
  ASSERT_EQ(env.SetCurrentDirectory(dir_.string()), 0);
  // The relative name is resolved against dir_ now and keeps that file afterwards.
  ASSERT_EQ(platform::WriteWholeFile(&env, "rel.txt", "r"), 0);
  // Created on disk because a folder that exists only in memory cannot be made current.
  fs::create_directories(dir_ / "other");
  ASSERT_EQ(env.SetCurrentDirectory("other"), 0);
  // Names resolve against the new directory: "rel.txt" now means other/rel.txt, while "../rel.txt"
  // reaches the file held in memory.
  EXPECT_FALSE(env.FileExists("rel.txt"));
  EXPECT_TRUE(env.FileExists("../rel.txt"));
  ASSERT_EQ(env.SetCurrentDirectory(cwd), 0);
  EXPECT_FALSE(fs::exists(dir_ / "rel.txt"));
}

}  // namespace
}  // namespace app
