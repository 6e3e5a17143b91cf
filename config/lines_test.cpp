#include "config/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/fault_env.h"
#include "platform/scratch_dir.h"

namespace config {
namespace {

TEST(SplitLines, EveryLineEndCountsAndNothingIsAdded) {
  const struct {
    const char* in;
    LineTable out;
  } cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},
      {"", {}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.in), c.out) << c.in;
}

TEST(JoinLinesCrLf, EndsEveryLineAndDropsEmptyOnesOnRequest) {
  EXPECT_EQ(JoinLinesCrLf({"a", "", "b"}, false), "a\r\n\r\nb\r\n");
  EXPECT_EQ(JoinLinesCrLf({"a", "", "b"}, true), "a\r\nb\r\n");
}

TEST(SetSettingLine, ReplacesFirstMatchIgnoringCaseElseAppends) {
  LineTable t = {"", "KEY_X=1", "key=old", "KEY=second", ";KEY=comment"};
  SetSettingLine(t, "KEY", "new");
  EXPECT_EQ(t, (LineTable{"", "KEY_X=1", "KEY=new", "KEY=second", ";KEY=comment"}));
  SetSettingLine(t, "OTHER", "");
  EXPECT_EQ(t.back(), "OTHER=");
  EXPECT_EQ(t.size(), 6u);
}

class ReplaceFileTest : public ::testing::Test {
 protected:
  std::string Read(const std::string& name) {
    std::string content;
    platform::ReadWholeFile(platform::Env::Default(), name, &content);
    return content;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    platform::Env::Default()->ListFiles(dir_.path(), &names);
    std::sort(names.begin(), names.end());
    return names;
  }

  // Names in the OS's own separator, so that std::filesystem takes them too.
  std::string In(const std::string& name) const {
    return (std::filesystem::path(dir_.path()) / name).string();
  }

  platform::ScratchDir dir_{"config-replace"};
  const std::string path_ = In("QXACC.CFG");
  const std::string old_ = "OTHER=1\r\nLOOKANDFEEL=0\r\n";
};

TEST_F(ReplaceFileTest, ReplacesTheWholeFileAndLeavesNothingBeside) {
  ASSERT_EQ(platform::WriteWholeFile(platform::Env::Default(), path_, old_), platform::kErrNone);
  EXPECT_EQ(ReplaceFile(platform::Env::Default(), path_, "NEW=2\r\n"), platform::kErrNone);
  EXPECT_EQ(Read(path_), "NEW=2\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"QXACC.CFG"});
  // A file that is not there yet is created.
  const std::string fresh = In("USERDRV.INI");
  EXPECT_EQ(ReplaceFile(platform::Env::Default(), fresh, "a;b\r\n"), platform::kErrNone);
  EXPECT_EQ(Read(fresh), "a;b\r\n");
}

// Every step of a save fails once in turn: the caller gets that step's error, the old file
// keeps every byte and no side file is left behind.
TEST_F(ReplaceFileTest, AFailedStepLeavesTheOldFileExactlyAsItWas) {
  using platform::CallKind;
  const struct {
    CallKind kind;
    int error;
  } steps[] = {
      {CallKind::kCreate, platform::kErrAccessDenied},
      {CallKind::kWrite, platform::kErrDiskFull},
      {CallKind::kFlush, platform::kErrGeneric},
      {CallKind::kClose, platform::kErrDiskFull},
      {CallKind::kRename, platform::kErrSharingViolation},
  };
  for (const auto& step : steps) {
    const int kind = static_cast<int>(step.kind);
    ASSERT_EQ(platform::WriteWholeFile(platform::Env::Default(), path_, old_), platform::kErrNone);
    platform::FaultEnv env(platform::Env::Default());
    env.FailNth(step.kind, 1, step.error);
    EXPECT_EQ(ReplaceFile(&env, path_, "NEW=2\r\n"), step.error) << kind;
    EXPECT_EQ(env.Calls(step.kind), 1) << kind;
    EXPECT_EQ(Read(path_), old_) << kind;
    EXPECT_EQ(Names(), std::vector<std::string>{"QXACC.CFG"}) << kind;
  }
  // A short write (a full disk) counts as a failure too.
  platform::FaultEnv env(platform::Env::Default());
  env.ShortNth(CallKind::kWrite, 1, 3);
  EXPECT_EQ(ReplaceFile(&env, path_, "NEW=2\r\n"), platform::kErrDiskFull);
  EXPECT_EQ(Read(path_), old_);
  EXPECT_EQ(Names(), std::vector<std::string>{"QXACC.CFG"});
}

TEST_F(ReplaceFileTest, AReadOnlyFileIsReportedAndKept) {
  namespace fs = std::filesystem;
  ASSERT_EQ(platform::WriteWholeFile(platform::Env::Default(), path_, old_), platform::kErrNone);
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(path_, write, fs::perm_options::remove);
  EXPECT_EQ(ReplaceFile(platform::Env::Default(), path_, "NEW=2\r\n"), platform::kErrAccessDenied);
  EXPECT_EQ(Read(path_), old_);
  EXPECT_EQ(fs::status(path_).permissions() & write, fs::perms::none) << "still read-only";
  EXPECT_EQ(Names(), std::vector<std::string>{"QXACC.CFG"});
  fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add);  // for the clean-up
}

#ifndef _WIN32
// A settings file that is a link into another folder: the linked file gets the new content in
// its own folder, and the link stays a link.
TEST_F(ReplaceFileTest, ALinkedFileIsWrittenThroughTheLink) {
  namespace fs = std::filesystem;
  fs::create_directory(In("real"));
  const std::string target = In("real/QXACC.CFG");
  ASSERT_EQ(platform::WriteWholeFile(platform::Env::Default(), target, old_), platform::kErrNone);
  fs::create_symlink("real/QXACC.CFG", path_);
  EXPECT_EQ(ReplaceFile(platform::Env::Default(), path_, "NEW=2\r\n"), platform::kErrNone);
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(Read(target), "NEW=2\r\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"QXACC.CFG"});  // no side file beside the link
  std::vector<std::string> real;
  platform::Env::Default()->ListFiles(In("real"), &real);
  EXPECT_EQ(real, std::vector<std::string>{"QXACC.CFG"});

  // A link to a file that does not exist yet creates that file.
  fs::create_symlink("real/USERDRV.INI", In("USERDRV.INI"));
  EXPECT_EQ(ReplaceFile(platform::Env::Default(), In("USERDRV.INI"), "x\r\n"), platform::kErrNone);
  EXPECT_EQ(Read(In("real/USERDRV.INI")), "x\r\n");
  EXPECT_TRUE(fs::is_symlink(In("USERDRV.INI")));
}
#endif

}  // namespace
}  // namespace config
