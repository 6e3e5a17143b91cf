#include "bench/latency_env.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/scratch_dir.h"

namespace bench {
namespace {

using platform::Env;
using platform::kErrNone;

TEST(LatencyEnvTest, ForwardsEveryFileCallAndCountsItByKindWithTheBytesAsked) {
  platform::ScratchDir dir("impcust-latency");
  const std::string name = dir.Join("f.dat");
  LatencyEnv env(Env::Default());

  std::unique_ptr<platform::File> f;
  ASSERT_EQ(env.OpenFile(name, platform::OpenMode::kCreate, &f), kErrNone);
  size_t moved = 0;
  ASSERT_EQ(f->Write(0, "abcdef", 6, &moved), kErrNone);
  ASSERT_EQ(moved, 6u);
  ASSERT_EQ(f->Truncate(4), kErrNone);
  uint64_t size = 0;
  ASSERT_EQ(f->Size(&size), kErrNone);
  EXPECT_EQ(size, 4u);
  char buf[8] = {};
  ASSERT_EQ(f->Read(1, buf, 8, &moved), kErrNone);
  EXPECT_EQ(std::string(buf, moved), "bcd");
  ASSERT_EQ(f->Lock(10, 2), kErrNone);
  ASSERT_EQ(f->Unlock(10, 2), kErrNone);
  ASSERT_EQ(f->Flush(), kErrNone);
  // The target's own File is what gets closed: a wrapper handed on would not be its kind.
  ASSERT_EQ(env.CloseFile(std::move(f)), kErrNone);
  EXPECT_TRUE(env.FileExists(name));
  // Deleting is refused while the file is open anywhere, so this shows the close reached it.
  EXPECT_EQ(Env::Default()->DeleteFile(name), kErrNone);

  // Calls that do not reach the file system are neither counted nor delayed.
  std::string value;
  env.GetEnvironmentVariable("PATH", &value);
  env.MonotonicMicros();
  env.RandomSeed();

  struct Expected {
    FileCall kind;
    uint64_t calls;
    uint64_t bytes;
  };
  const Expected expected[] = {
      {FileCall::kOpen, 1, 0},  {FileCall::kClose, 1, 0},    {FileCall::kRead, 1, 8},
      {FileCall::kWrite, 1, 6}, {FileCall::kTruncate, 1, 0}, {FileCall::kFlush, 1, 0},
      {FileCall::kSize, 1, 0},  {FileCall::kLock, 1, 0},     {FileCall::kUnlock, 1, 0},
      {FileCall::kOther, 1, 0},
  };
  for (const Expected& e : expected) {
    const int i = static_cast<int>(e.kind);
    EXPECT_EQ(env.counts().calls[i], e.calls) << FileCallName(e.kind);
    EXPECT_EQ(env.counts().bytes[i], e.bytes) << FileCallName(e.kind);
  }
  EXPECT_EQ(env.counts().Total(), 10u);
  EXPECT_EQ(env.WaitedMicros(), 0u);  // no delay was set
}

TEST(LatencyEnvTest, AFailedOpenIsForwardedAndLeavesNoFile) {
  platform::ScratchDir dir("impcust-latency");
  LatencyEnv env(Env::Default());
  std::unique_ptr<platform::File> f;
  EXPECT_EQ(env.OpenFile(dir.Join("missing.dat"), platform::OpenMode::kShared, &f),
            platform::kErrFileNotFound);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(env.counts().calls[static_cast<int>(FileCall::kOpen)], 1u);
}

TEST(LatencyEnvTest, TheOneStepReplaceAndLinkResolutionReachTheTargetAsOneFileCallEach) {
  platform::ScratchDir dir("impcust-latency");
  const std::string name = dir.Join("a.cfg");
  ASSERT_EQ(platform::WriteWholeFile(Env::Default(), name, "old"), kErrNone);
  ASSERT_EQ(platform::WriteWholeFile(Env::Default(), name + ".new", "new"), kErrNone);
  LatencyEnv env(Env::Default());
  std::string resolved;
  ASSERT_EQ(env.ResolveLinks(name, &resolved), kErrNone);
  EXPECT_EQ(resolved, name);
  ASSERT_EQ(env.ReplaceFileWith(name + ".new", name), kErrNone);
  std::string content;
  ASSERT_EQ(platform::ReadWholeFile(Env::Default(), name, &content), kErrNone);
  EXPECT_EQ(content, "new");
  EXPECT_FALSE(Env::Default()->FileExists(name + ".new"));
  // One round trip each, as the target's replace is one call, not a rename dance of several.
  EXPECT_EQ(env.counts().calls[static_cast<int>(FileCall::kOther)], 2u);
  EXPECT_EQ(env.counts().Total(), 2u);
}

}  // namespace
}  // namespace bench
