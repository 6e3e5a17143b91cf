#include "app/lock_wait_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/lines.h"
#include "platform/scratch_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The programs write their settings files through the engine's Env. The platform replaces such
// a file in one step and keeps its protections; a lock-wait Env in between must not fall back
// to moving the old file aside and back.
class LockWaitEnvReplaceTest : public ::testing::Test {
 protected:
  std::string Content(const std::string& name) {
    std::string content;
    EXPECT_EQ(platform::ReadWholeFile(&env_, name, &content), platform::kErrNone) << name;
    return content;
  }

  platform::ScratchDir dir_{"impcust-lockwait"};
  LockWaitEnv env_{platform::Env::Default()};
};

TEST_F(LockWaitEnvReplaceTest, AReadOnlySettingsFileIsRefusedAndKept) {
  const std::string cfg = dir_.Join("QXACC.CFG");
  ASSERT_EQ(platform::WriteWholeFile(&env_, cfg, "OLD=1\r\n"), platform::kErrNone);
  const fs::path on_disk = fs::path(dir_.path()) / "QXACC.CFG";
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(on_disk, write, fs::perm_options::remove);
  EXPECT_EQ(config::ReplaceFile(&env_, cfg, "NEW=2\r\n"), platform::kErrAccessDenied);
  fs::permissions(on_disk, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(Content(cfg), "OLD=1\r\n");
  EXPECT_FALSE(env_.FileExists(cfg + "~")) << "nothing moved aside";
}

#ifndef _WIN32
TEST_F(LockWaitEnvReplaceTest, ALinkedSettingsFileIsWrittenThroughTheLink) {
  ASSERT_EQ(env_.CreateDirectory(dir_.Join("real")), platform::kErrNone);
  ASSERT_EQ(platform::WriteWholeFile(&env_, dir_.Join("real/QXACC.CFG"), "OLD=1\r\n"),
            platform::kErrNone);
  const std::string link = dir_.Join("QXACC.CFG");
  fs::create_symlink("real/QXACC.CFG", fs::path(dir_.path()) / "QXACC.CFG");
  ASSERT_EQ(config::ReplaceFile(&env_, link, "NEW=2\r\n"), platform::kErrNone);
  EXPECT_TRUE(fs::is_symlink(fs::path(dir_.path()) / "QXACC.CFG")) << "the link stays";
  EXPECT_EQ(Content(dir_.Join("real/QXACC.CFG")), "NEW=2\r\n");
}
#endif

}  // namespace
}  // namespace app
