/*
 * Runs the company open and close sequence against real set files in the fixture's folder. The
 * cases cover a full open from an empty ARINFO.DAT, an open stopped by a damaged set, a record
 * length refused only in ARFILE01, and side files that cannot be read at open or written at close.
 * Each test checks the end requests recorded in ends_, the errors shown and which files exist
 * afterwards.
 */
#include "fileaccess/company_files.h"

#include <gtest/gtest.h>

#include <string>

#include "datafiles/file_sets.h"
#include "datafiles/side_files.h"
#include "fileaccess/test_fixture.h"
#include "isam/verify.h"
#include "platform/fault_env.h"
#include "util/clock.h"

namespace fileaccess {
namespace {

using namespace datafiles;

class CompanyFilesTest : public AccessFixture {
 protected:
  void SetUp() override {
    AccessFixture::SetUp();
    // Fixes today's date so that the LastCloseDate that CloseCompanyFiles writes into ARINFO.DAT
    // is the same on every run; TearDown clears it again.
    util::SetTodayForTest(2026, 12, 11);
    // Every test starts from an empty ARINFO.DAT, with the other side files missing.
    Put(kArInfoFile, "");
  }
  void TearDown() override {
    util::ClearTodayForTest();
    AccessFixture::TearDown();
  }
};

TEST_F(CompanyFilesTest, OnlyAnEmptyArInfoGivesTheWholeCompanySet) {
  ASSERT_TRUE(OpenCompanyFiles());
  EXPECT_TRUE(ends_.empty());
  EXPECT_NE(CustomerFile(), nullptr);
  EXPECT_EQ(isam::KeyCount(CompanyFiles().ar_file02), 6);
  CloseCompanyFiles();
  EXPECT_TRUE(Errors().empty());

  // Each company set that the open created must pass the engine's checker with the key count, key
  // lengths and duplicate flags of its definition.
  for (const DataFileSetDef* def : kCompanySets) {
    const std::string name(def->name);
    const isam::VerifyResult v = isam::VerifyDataFileSet(nullptr, name);
    EXPECT_TRUE(v.Sound()) << name << (v.defects.empty() ? v.error : v.defects[0]);
    ASSERT_EQ(v.facts.indexes.size(), static_cast<size_t>(def->key_count)) << name;
    for (int k = 0; k < def->key_count; ++k) {
      EXPECT_EQ(v.facts.indexes[k].key_length, def->keys[k].length) << name << k;
      EXPECT_EQ(v.facts.indexes[k].duplicates, def->keys[k].duplicates) << name << k;
    }
  }
  const std::string info = Get(kArInfoFile);
  // Close writes ARINFO.DAT back at its full size, even though it was read as an empty file.
  ASSERT_EQ(info.size(), 1107u);
  EXPECT_EQ(info.substr(246, 9), std::string("\x08"
                                             "11/12/69"));
  EXPECT_EQ(Get(kArTypeFile).size(), 3120u);
  EXPECT_EQ(Get(kArTypeFile).substr(1, 13), kTradeDebtorsName);
  EXPECT_EQ(Get(kIcSubwFile).size(), 150u * 141u);
  EXPECT_EQ(Get(kGlBookFile), std::string(30 * 230, '\0'));
  EXPECT_EQ(Get(kArTBufFile), "");
  EXPECT_EQ(Get(kGlInfoFile), "");
  EXPECT_EQ(Get(kIcInfoFile), "");
}

TEST_F(CompanyFilesTest, ASetThatCannotBeOpenedEndsTheStartAndNothingIsWrittenBack) {
  // Sets open in their fixed order, so ARFILE01 and ARFILE02 are already open when ARFILE03 fails,
  // and ARFILE04 is never created.
  Put("ARFILE03.DAT", "damaged");
  EXPECT_FALSE(OpenCompanyFiles());
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].reason, EndReason::kFatalFileError);
  EXPECT_NE(CompanyFiles().ar_file02, nullptr);
  EXPECT_FALSE(Exists("ARFILE04.DAT"));
  CloseCompanyFiles();
  EXPECT_EQ(Get(kArInfoFile), "");  // no write-back after a failed start
  // Close still closes the sets that the failed open had opened.
  EXPECT_EQ(CompanyFiles().ar_file01, nullptr);
}

// Only ARFILE01's records pass through the program's record; a set it only opens and closes
// may have longer records than the program's table gives (another program's newer layout).
TEST_F(CompanyFilesTest, LongerRecordsAreRefusedOnlyInTheCustomerFile) {
  const struct {
    const DataFileSetDef* def;
    bool opens;
  } cases[] = {
      {&kArFile01, false}, {&kArFile02, true}, {&kArFile05, true},
      {&kGlFile01, true},  {&kBiFile01, true},
  };
  for (const auto& c : cases) {
    const std::string name(c.def->name);
    const auto block = KeyDescriptorBlock(*c.def);
    // Creates the set with records 8 bytes longer than its definition; only ARFILE01 refuses it,
    // with the size message checked below.
    isam::CreateDataFile(name, c.def->record_length + 8, c.def->key_count, block.data());
    ASSERT_TRUE(isam::StatusOk()) << name;
    // Each case starts with no shown errors, no recorded end and no pending end request, so the
    // checks see this case alone.
    presenter_.Clear();
    ends_.clear();
    ClearEndRequest();
    EXPECT_EQ(OpenCompanyFiles(), c.opens) << name;
    EXPECT_EQ(ends_.empty(), c.opens) << name;
    if (!c.opens) {
      const auto errors = Errors();
      ASSERT_FALSE(errors.empty()) << name;
      EXPECT_EQ(errors[0], name + ": Record size too big.! (Size = " +
                               std::to_string(c.def->record_length + 8) +
                               ", Max = " + std::to_string(c.def->record_length) + ")");
    }
    CloseCompanyFiles();
    // Removes the oversized set so that it does not stay in place while the later cases run.
    for (const char* ext : {".DAT", ".IX", ".DIA"}) std::filesystem::remove(name + ext);
  }
}

TEST_F(CompanyFilesTest, UnreadableSideFileAtOpenIsReportedAndEndsTheStart) {
  std::filesystem::create_directory(kArTypeFile);  // cannot be opened as a file
  EXPECT_FALSE(OpenCompanyFiles());
  ASSERT_EQ(ends_.size(), 1u);
  EXPECT_EQ(ends_[0].reason, EndReason::kSideFileError);
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ARTYPE.DAT: I/O error ", 0), 0u) << errors[0];
  // The side files are read before any set is opened, so ARFILE01 is neither open nor created.
  EXPECT_EQ(CustomerFile(), nullptr);
  EXPECT_FALSE(Exists("ARFILE01.DAT"));
  CloseCompanyFiles();
  EXPECT_EQ(Get(kArInfoFile), "");
}

TEST_F(CompanyFilesTest, UnwritableSideFileAtCloseIsReportedAndTheCloseGoesOn) {
  ASSERT_TRUE(OpenCompanyFiles());
  // Make ARINFO.DAT impossible to create anew: a directory in its place.
  std::filesystem::remove(kArInfoFile);
  std::filesystem::create_directory(kArInfoFile);
  // The close reports the one unwritable side file, still closes every set and still writes
  // GLBOOK.DAT.
  CloseCompanyFiles();
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("ARINFO.DAT: I/O error ", 0), 0u) << errors[0];
  EXPECT_EQ(CompanyFiles().bi_file01, nullptr);
  EXPECT_EQ(Get(kGlBookFile).size(), 30u * 230u);
}

}  // namespace
}  // namespace fileaccess
