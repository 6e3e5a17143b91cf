/*
 * Checks the status table against an independent list of every named code: its number, its class,
 * whether the suite has a text for it, and whether the engine gives it a plain sentence. A second
 * test walks the rows from StatusTableBegin to StatusTableEnd and checks that they ascend without
 * overlap, that both ends of each row are named codes, and that every code inside a row reads back
 * the row's class and text. A third test covers codes no row holds: the operating-system range
 * that StatusText formats from the number, unnamed codes inside the not-found block, and codes
 * below or above every row.
 */
#include "isam/status.h"

#include <set>
#include <string>

#include "gtest/gtest.h"
#include "isam/isam.h"

namespace isam {
namespace {

// Every named code with its number and class as the suite defines them, and whether this engine
// produces it (then it has a plain sentence).
struct NamedCode {
  // The enum constant itself, compared with `code` so that a renumbered constant fails the test.
  int32_t name;
  int32_t code;
  // Expected class as a plain number: 0 ok, 1 not found, 2 conflict, 3 undone, 4 fatal, the values
  // of the kClass constants.
  int cls;
  // True when the engine produces the code; StatusMeaning must then return a sentence other than
  // "unknown engine status".
  bool produced;
};
// Both ends of every range are listed (10001 and 10009, 10322 and 10323), so the ordering test
// finds each row's first and last code among the named numbers.
constexpr NamedCode kNamedCodes[] = {
    {kOk, 0, 0, true},
    {kPathNotFound, 9900, 2, true},
    {kTooManyOpenFiles, 9901, 4, true},
    {kFileNotFound, 9903, 1, true},
    {kInvalidHandle, 9904, 4, true},
    {kInvalidAccess, 9908, 4, true},
    {kTooFewBuffersAllocated, 10000, 4, true},
    {kSaveModeIoErrorFirst, 10001, 3, false},
    {kSaveModeIoErrorLast, 10009, 3, false},
    {kIncompleteChanges, 10010, 4, true},
    {kRecordLengthTooSmall, 10020, 4, true},
    {kNoMemoryHeaders, 10030, 4, true},
    {kNoMemory, 10040, 4, false},
    {kTooManyIndexes, 10050, 4, true},
    {kBadKeyLength, 10055, 4, true},
    {kHeaderTooManyIndexes, 10060, 4, true},
    {kWriteToReadOnly, 10065, 2, false},
    {kReadPastEnd, 10070, 4, true},
    {kWriteIncomplete, 10075, 4, true},
    {kCloseNotOpen, 10080, 4, true},
    {kNoMemoryCreate, 10090, 4, true},
    {kNoMemoryOpen, 10100, 4, true},
    {kDriveNotReady, 10110, 2, false},
    {kPageSizeMismatch, 10120, 4, true},
    {kKeyLengthRange, 10121, 4, true},
    {kItemsPerPageRange, 10122, 4, true},
    {kKeyTooLong, 10125, 4, true},
    {kRecordZero, 10130, 4, false},
    {kRecordNumberRange, 10135, 4, true},
    {kOtherFileError, 10140, 4, true},
    {kFlushTooManyOpen, 10150, 4, true},
    {kCloseIncomplete, 10160, 4, true},
    {kKeyNumberRange, 10164, 4, true},
    {kDamagedChain, 10170, 4, true},
    {kJournalReplayFailed, 10180, 4, true},
    {kExtendHandlesUnsupported, 10190, 4, false},
    {kNoMemoryHandleTable, 10191, 4, false},
    {kHandleTableNotInitialized, 10192, 4, false},
    {kKeyNotFound, 10200, 1, true},
    {kRecordLocked, 10205, 1, false},
    {kNoKeyNorLarger, 10210, 1, false},
    {kReindexInconsistent, 10215, 1, false},
    {kRemoveNotFound, 10220, 1, true},
    {kDuplicateKey, 10230, 1, true},
    {kNoLargerKey, 10240, 1, false},
    {kNoSmallerKey, 10245, 1, false},
    {kNoFurtherKey, 10250, 1, true},
    {kSequentialForwardNotAllowed, 10255, 1, false},
    {kNoPreviousKey, 10260, 1, false},
    {kSequentialBackwardNotAllowed, 10265, 1, false},
    {kKeyAndRecordNotFound, 10270, 1, false},
    {kReferenceNotFound, 10275, 1, false},
    {kIndexEmptyForward, 10280, 1, false},
    {kIndexEmptyBackward, 10285, 1, false},
    {kNoFreeMailbox, 10306, 2, true},
    {kUnsupportedMode, 10310, 4, true},
    {kNetworkExitError, 10315, 4, false},
    {kCloseWriteLockRelease, 10322, 4, true},
    {kCloseLockReleaseLast, 10323, 4, false},
    {kWriteLockHeld, 10330, 2, true},
    {kReadLockFailed, 10332, 2, false},
    {kRecordLockFailed, 10335, 2, false},
    {kNoMemoryRecordLock, 10337, 4, false},
    {kLockReleaseFailed, 10340, 4, true},
    {kReadLockReleaseFailed, 10341, 4, true},
    {kOpenLockReleaseFailed, 10342, 4, true},
    {kRecordUnlockFailed, 10345, 4, false},
    {kOpenLockHeld, 10355, 2, true},
    {kNoMemoryNetState, 10356, 4, true},
    {kRecoveryWhileActive, 10360, 2, true},
    {kLockPrevents, 10390, 2, false},
    {kNetworkFileError, 10397, 2, true},
    {kNoWriteLock, 10398, 4, true},
    {kReadLockNotObtained, 10399, 2, true},
    {kDataFileNotFound, 10410, 1, false},
    {kNoHeapForWorkBuffers, 10411, 4, false},
    {kRecordSectionTooLong, 10412, 4, false},
    {kTooManyRecords, 10415, 4, false},
    {kRelativePositionInvalid, 10420, 4, false},
    {kScaleInvalid, 10425, 4, false},
    {kNoRepairReadOnly, 10430, 4, false},
    {kTreePageTooLarge, 10435, 4, false},
    {kNoDialogFileReadOnly, 10440, 4, false},
    {kBadFileBlock, 10445, 4, true},
    {kRecursiveCall, 10446, 4, false},
    {kAlreadyStarted, 10450, 4, true},
    {kTooFewBuffersRequested, 10451, 4, true},
    {kNotStarted, 10455, 4, true},
    {kReorganizationAborted, 10460, 4, false},
    {kDataAndSaveFileExist, 10465, 4, false},
    {kKeyBuildError, 10470, 4, false},
    {kRecordRestructureError, 10475, 4, false},
    {kNoNetworkOpen, 10480, 4, false},
};

// The suite has no English text for these two.
bool HasNoSuiteText(int32_t code) { return code == 0 || code == 10451; }

TEST(StatusTable, EveryNamedCodeHasItsNumberClassAndTexts) {
  for (const NamedCode& c : kNamedCodes) {
    SCOPED_TRACE(c.code);
    // Fails when a constant in status.h and the number here disagree.
    EXPECT_EQ(c.name, c.code);
    const StatusInfo* row = FindStatus(c.code);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->status_class, c.cls);
    // StatusClassOf is declared in isam.h, apart from the table; it must agree with the row, so
    // the classification and the table cannot drift apart.
    EXPECT_EQ(StatusClassOf(c.code), c.cls);
    ASSERT_NE(row->text, nullptr);
    // Only the two codes HasNoSuiteText names may have an empty text; for example kOk gives ""
    // while 10000 must give a message.
    EXPECT_EQ(StatusText(c.code).empty(), HasNoSuiteText(c.code));
    EXPECT_EQ(StatusMeaning(c.code) != "unknown engine status", c.produced);
  }
}

TEST(StatusTable, RowsAreOrderedAndBothEndsOfEachAreNamed) {
  std::set<int32_t> named;
  for (const NamedCode& c : kNamedCodes) named.insert(c.code);
  // Starts at -1, below kOk, so the first row passes the ascending check whatever its first code
  // is.
  int32_t previous_last = -1;
  int rows = 0;
  for (const StatusInfo* row = StatusTableBegin(); row != StatusTableEnd(); ++row, ++rows) {
    SCOPED_TRACE(row->first);
    EXPECT_LE(row->first, row->last);
    // Strictly above the previous row's last code, so rows neither overlap nor touch twice; a row
    // 10340..10342 followed by one starting at 10342 would fail here.
    EXPECT_GT(row->first, previous_last);
    previous_last = row->last;
    // A std::set holds each number once, so a count of 1 means the end is a named code.
    EXPECT_EQ(named.count(row->first), 1u);
    EXPECT_EQ(named.count(row->last), 1u);
    // Every code inside a range, such as each of 10001..10009, must read back the row's class and
    // text through the public lookups, not only its first code.
    for (int32_t code = row->first; code <= row->last; ++code) {
      EXPECT_EQ(StatusClassOf(code), row->status_class) << code;
      EXPECT_EQ(StatusText(code), row->text) << code;
    }
  }
  // An empty table would pass the loop above without checking anything.
  EXPECT_GT(rows, 0);
}

TEST(StatusTable, CodesOutsideTheTable) {
  const struct {
    int32_t code;
    const char* text;
    int cls;
  } cases[] = {
      {9500, "DOS error code <0>", 4},
      {9502, "DOS error code <2>", 4},
      {9899, "DOS error code <399>", 4},
      {9902, "", 4},
      {10201, "", 1},
      {10299, "", 1},
      {10300, "", 4},
      {10481, "", 4},
      {-1, "", 4},
  };
  // 9500 + n prints n, so 9899 gives 399. 9902 lies between named codes without a row: empty text,
  // fatal class. 10201 and 10299 sit in the not-found block without rows, so they take class 1
  // while their text stays empty; 10300, just past the block, and -1 are fatal.
  for (const auto& c : cases) {
    EXPECT_EQ(StatusText(c.code), c.text) << c.code;
    EXPECT_EQ(StatusClassOf(c.code), c.cls) << c.code;
    // The engine produces none of these codes, so each falls back to the unknown sentence, the
    // operating-system range included.
    EXPECT_EQ(StatusMeaning(c.code), "unknown engine status") << c.code;
  }
}

}  // namespace
}  // namespace isam
