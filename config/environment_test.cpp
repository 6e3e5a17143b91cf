/*
 * Tests InitEnvironment inside the scratch directory that ScratchTest makes current, steering it
 * through TestEnv's variables, drive kind and failing folder creations. Each case calls Init,
 * which also checks that the start-up directory stays current and becomes the error-catalogue
 * directory. The case then checks the settings folder, config file path, temp folder and work
 * folders that InitEnvironment derived. A table test covers DriveRootOf on its own.
 */
#include "config/environment.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "config/test_env.h"
#include "util/catalogue.h"

namespace config {
namespace {

using testing::ScratchTest;

#ifdef _WIN32
// Separator that StartupDirectory uses, so Native can rebuild names in the OS's own form.
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

class InitEnvironmentTest : public ScratchTest {
 protected:
  // A folder inside the scratch directory, as the OS reports it once made current.
  std::string Native(const std::string& name) { return StartupDirectory() + kSep + name; }
  void MakeDir(const std::string& name) {
    ASSERT_EQ(env_->CreateDirectory(Path(name)), platform::kErrNone);
  }
  std::string start_;
  // The start directory is read before InitEnvironment runs, so the checks below show that it
  // neither moved nor was replaced.
  void Init() {
    env_->GetCurrentDirectory(&start_);
    std::string fatal;
    ASSERT_TRUE(InitEnvironment(&fatal)) << fatal;
    std::string cwd;
    env_->GetCurrentDirectory(&cwd);
    EXPECT_EQ(cwd, start_) << "InitEnvironment must leave the start-up directory current";
    EXPECT_EQ(StartupDirectory(), start_);
    EXPECT_EQ(util::CatalogueDirectory(), start_) << "the error catalogue is looked for there";
  }
  // The catalogue directory is cleared before the base TearDown so that later tests do not look
  // for the catalogue in a removed scratch folder.
  void TearDown() override {
    util::SetCatalogueDirectory("");
    ScratchTest::TearDown();
  }
};

TEST_F(InitEnvironmentTest, FixedDriveUsesAppDataAndTemp) {
  MakeDir("appdata");
  MakeDir("tmp");
  env_->SetVar("APPDATA", Path("appdata"));
  // TEMP already ends in a separator, and the expected TempDir below has exactly one.
  env_->SetVar("TEMP", Path("tmp") + "\\");  // a trailing separator is not doubled
  Init();
  EXPECT_FALSE(OnRemovableDrive());
  EXPECT_EQ(UserSettingsDir(), Path("appdata") + "\\Orvanta");
  EXPECT_TRUE(env_->DirectoryExists(UserSettingsDir()));
  EXPECT_EQ(ConfigFilePath(), UserSettingsDir() + "\\QXACC.CFG");
  EXPECT_EQ(TempDir(), Native("tmp") + "\\");
  EXPECT_TRUE(env_->DirectoryExists(Path("tmp\\qxacc_data")));
  // The report work folder exists only after CreateReportWorkFolder, unlike qxacc_data, which
  // InitEnvironment makes itself.
  EXPECT_FALSE(env_->DirectoryExists(Path("tmp\\qxacc_report_temp")));
  CreateReportWorkFolder();
  EXPECT_TRUE(env_->DirectoryExists(Path("tmp\\qxacc_report_temp")));
  EXPECT_EQ(Settings().background_picture[0], start_ + "\\Wallpaper\\Wallpaper_001.jpg");
  EXPECT_EQ(Settings().company_bar_width, 6);
  EXPECT_EQ(OpenRetryCode(), 255);
}

TEST_F(InitEnvironmentTest, PerUserFolderThatCannotBeCreatedFallsBackToStartup) {
  MakeDir("appdata");
  env_->SetVar("APPDATA", Path("appdata"));
  // Only the per-user Orvanta folder fails to be created, so InitEnvironment has to fall back to
  // the start-up directory for settings and QXACC.CFG.
  env_->FailCreate(Path("appdata") + "\\Orvanta");
  Init();
  EXPECT_EQ(UserSettingsDir(), start_);
  EXPECT_EQ(ConfigFilePath(), start_ + "\\QXACC.CFG");
}

TEST_F(InitEnvironmentTest, MissingTempFolderLeavesTempDirEmpty) {
  MakeDir("appdata");
  env_->SetVar("APPDATA", Path("appdata"));
  env_->SetVar("TEMP", Path("no-such-folder"));
  Init();
  EXPECT_EQ(TempDir(), "");
  // The work folder name is then relative to the start-up directory.
  EXPECT_TRUE(env_->DirectoryExists(Path("qxacc_data")));
}

// On a removable drive APPDATA is ignored: the folder it names is never created, and TEMP is made
// beside the program.
TEST_F(InitEnvironmentTest, RemovableDriveKeepsEverythingBesideTheProgram) {
  env_->SetDriveType(platform::DriveType::kRemovable);
  env_->SetVar("APPDATA", Path("unused"));
  Init();
  EXPECT_TRUE(OnRemovableDrive());
  EXPECT_EQ(UserSettingsDir(), start_);
  EXPECT_EQ(TempDir(), Native("TEMP") + "\\");
  EXPECT_TRUE(env_->DirectoryExists(Path("TEMP\\qxacc_data")));
  EXPECT_FALSE(env_->DirectoryExists(Path("unused")));
}

TEST_F(InitEnvironmentTest, WriteProtectedRemovableDriveUsesStartupAsTemp) {
  env_->SetDriveType(platform::DriveType::kRemovable);
  // Creating the TEMP folder beside the program fails, so the start-up directory itself, with one
  // trailing separator, is expected to serve as TempDir.
  env_->FailCreate(StartupDirectory() + "\\TEMP");
  Init();
  EXPECT_EQ(TempDir(), start_ + "\\");
}

#ifndef _WIN32
// Without APPDATA and TEMP, HOME's .config and TMPDIR are used. After XDG_CONFIG_HOME is set, a
// second Init takes the settings folder from it instead.
TEST_F(InitEnvironmentTest, PosixFallbacksWithoutAppDataAndTemp) {
  MakeDir("xdg");
  MakeDir("home");
  MakeDir("home\\.config");
  MakeDir("tmpdir");
  env_->SetVar("HOME", Native("home"));
  env_->SetVar("TMPDIR", Native("tmpdir"));
  Init();
  EXPECT_EQ(UserSettingsDir(), Native("home") + "/.config\\Orvanta");
  EXPECT_TRUE(env_->DirectoryExists(Path("home\\.config\\Orvanta")));
  EXPECT_EQ(TempDir(), Native("tmpdir") + "\\");

  env_->SetVar("XDG_CONFIG_HOME", Native("xdg"));
  Init();
  EXPECT_EQ(UserSettingsDir(), Native("xdg") + "\\Orvanta");
}
#endif

// Each case gives a start directory and the root that DriveRootOf is expected to return for it.
TEST(DriveRootOf, NamesTheRootOfTheStartDirectory) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"C:\\ACC", "C:\\"}, {"E:\\", "E:\\"}, {"/home/acc", "/"}, {"\\\\srv\\x", "\\\\s"}};
  for (const auto& c : cases) EXPECT_EQ(DriveRootOf(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace config
