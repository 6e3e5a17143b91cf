#include "platform/system.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

#include "platform/env.h"

namespace platform {
namespace {

TEST(System, ExecutablePathNamesThisProgram) {
  const std::string path = ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(Env::Default()->FileExists(path)) << path;
  const size_t slash = path.find_last_of("\\/");
  ASSERT_NE(slash, std::string::npos) << "a full path: " << path;
  EXPECT_EQ(path.substr(slash + 1, 14), "platform_tests") << path;
}

#ifdef _WIN32
// The start-up puts the thread on the user's default locale, whatever it was on before.
TEST(System, ThreadLocaleBecomesTheUsersDefault) {
  const LCID user = ::GetUserDefaultLCID();
  const LCID other = PRIMARYLANGID(LANGIDFROMLCID(user)) == LANG_THAI
                         ? MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT)
                         : MAKELCID(MAKELANGID(LANG_THAI, SUBLANG_THAI_THAILAND), SORT_DEFAULT);
  const LCID before = ::GetThreadLocale();
  ASSERT_TRUE(::SetThreadLocale(other));
  ASSERT_EQ(::GetThreadLocale(), other);
  SetThreadLocaleToUserDefault();
  EXPECT_EQ(::GetThreadLocale(), user);
  ::SetThreadLocale(before);
}

// The compositor's library is looked up at run time and given back: the program neither needs
// it to start nor keeps it loaded.
TEST(System, CompositionQueryLoadsItsLibraryOnlyForTheCall) {
  if (::GetModuleHandleA("dwmapi.dll") != nullptr) {
    GTEST_SKIP() << "dwmapi.dll is already loaded by something else in this process";
  }
  const bool first = IsDwmCompositionEnabled();
  EXPECT_EQ(::GetModuleHandleA("dwmapi.dll"), nullptr) << "dwmapi.dll stayed loaded";
  EXPECT_EQ(IsDwmCompositionEnabled(), first);
  if (Env::Default()->WindowsVersion() < 600) {
    EXPECT_FALSE(first) << "no composition before major version 6";
  }
}
#else
TEST(System, NoCompositorOutsideWindows) { EXPECT_FALSE(IsDwmCompositionEnabled()); }
#endif

}  // namespace
}  // namespace platform
