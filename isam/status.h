// The engine-wide status word and the failure record, and the one home of the status codes:
// each code's name, its class (StatusClassOf, declared with the status word in isam.h) and its
// texts. The access layer's messages and isamtool's sentences are read from the table here;
// nothing outside the engine writes a status number of its own.
//
// Every public operation clears the status on entry (ClearStatus); internal steps call Fail()
// and stop as soon as StatusOk() is false, so the first failure normally stands.
//
// Contract that is easy to get wrong: RecordFailure keeps the FIRST failing low-level call
// since the last ClearStatus (it fills FailedCallCode/FailedOsError only while FailedOsError is
// 0), while the "last call" pair is overwritten by every failing call.
#pragma once

#include <cstdint>
#include <string>

namespace isam {

// Status codes: every code the engine reports, and the codes of the suite's message table that
// this engine never produces but that the classification or the messages know. A name ending in
// First/Last is one end of a range that shares one text and one class.
enum : int32_t {
  kOk = 0,
  // Operating-system errors reported as 9500 + the error number ("DOS error code <n>").
  kOsErrorFirst = 9500,
  kOsErrorLast = 9899,
  kPathNotFound = 9900,
  kTooManyOpenFiles = 9901,
  kFileNotFound = 9903,
  kInvalidHandle = 9904,
  kInvalidAccess = 9908,
  kTooFewBuffersAllocated = 10000,
  kSaveModeIoErrorFirst = 10001,  // never produced: a save-mode failure undone by the journal
  kSaveModeIoErrorLast = 10009,
  kIncompleteChanges = 10010,
  kRecordLengthTooSmall = 10020,
  kNoMemoryHeaders = 10030,
  kNoMemory = 10040,
  kTooManyIndexes = 10050,
  kBadKeyLength = 10055,
  kHeaderTooManyIndexes = 10060,
  kWriteToReadOnly = 10065,
  kReadPastEnd = 10070,
  kWriteIncomplete = 10075,
  kCloseNotOpen = 10080,
  kNoMemoryCreate = 10090,
  kNoMemoryOpen = 10100,
  kDriveNotReady = 10110,
  kPageSizeMismatch = 10120,
  kKeyLengthRange = 10121,
  kItemsPerPageRange = 10122,
  kKeyTooLong = 10125,
  kRecordZero = 10130,
  kRecordNumberRange = 10135,
  kOtherFileError = 10140,
  kFlushTooManyOpen = 10150,
  kCloseIncomplete = 10160,
  kKeyNumberRange = 10164,
  kDamagedChain = 10170,
  kJournalReplayFailed = 10180,
  kExtendHandlesUnsupported = 10190,
  kNoMemoryHandleTable = 10191,
  kHandleTableNotInitialized = 10192,
  kKeyNotFound = 10200,
  kRecordLocked = 10205,
  kNoKeyNorLarger = 10210,
  kReindexInconsistent = 10215,
  kRemoveNotFound = 10220,
  kDuplicateKey = 10230,
  kNoLargerKey = 10240,
  kNoSmallerKey = 10245,
  kNoFurtherKey = 10250,
  kSequentialForwardNotAllowed = 10255,
  kNoPreviousKey = 10260,
  kSequentialBackwardNotAllowed = 10265,
  kKeyAndRecordNotFound = 10270,
  kReferenceNotFound = 10275,
  kIndexEmptyForward = 10280,
  kIndexEmptyBackward = 10285,
  kNoFreeMailbox = 10306,  // every user mailbox of the coordination file is taken
  kUnsupportedMode = 10310,
  kNetworkExitError = 10315,
  kCloseWriteLockRelease = 10322,  // with 10323, one text: a lock the close cannot remove
  kCloseLockReleaseLast = 10323,
  kWriteLockHeld = 10330,
  kReadLockFailed = 10332,
  kRecordLockFailed = 10335,
  kNoMemoryRecordLock = 10337,
  kLockReleaseFailed = 10340,  // 10340..10342 share one text
  kReadLockReleaseFailed = 10341,
  kOpenLockReleaseFailed = 10342,
  kRecordUnlockFailed = 10345,
  kOpenLockHeld = 10355,
  kNoMemoryNetState = 10356,
  kRecoveryWhileActive = 10360,
  kLockPrevents = 10390,
  kNetworkFileError = 10397,
  kNoWriteLock = 10398,
  kReadLockNotObtained = 10399,
  kDataFileNotFound = 10410,
  kNoHeapForWorkBuffers = 10411,
  kRecordSectionTooLong = 10412,
  kTooManyRecords = 10415,
  kRelativePositionInvalid = 10420,
  kScaleInvalid = 10425,
  kNoRepairReadOnly = 10430,
  kTreePageTooLarge = 10435,
  kNoDialogFileReadOnly = 10440,
  kBadFileBlock = 10445,
  kRecursiveCall = 10446,
  kAlreadyStarted = 10450,
  kTooFewBuffersRequested = 10451,
  kNotStarted = 10455,
  kReorganizationAborted = 10460,
  kDataAndSaveFileExist = 10465,
  kKeyBuildError = 10470,
  kRecordRestructureError = 10475,
  kNoNetworkOpen = 10480,
};

// The not-found class covers this whole block, named codes or not.
constexpr int32_t kNotFoundBlockFirst = 10200;
constexpr int32_t kNotFoundBlockLast = 10299;

// StatusClass values.
enum : int {
  kClassOk = 0,
  kClassNotFound = 1,  // the caller may go on
  kClassConflict = 2,  // another user holds something: retry
  kClassUndone = 3,    // failed and undone by the journal
  kClassFatal = 4,
};

// One row of the status table: the codes first..last share a class and a text. `text` is the
// suite's English message, byte for byte as its programs show it ("" where the suite has none:
// kOk, kTooFewBuffersRequested); `meaning` is a plain sentence for `first` when this engine
// produces it (nullptr for the others).
struct StatusInfo {
  int32_t first;
  int32_t last;
  int status_class;
  const char* text;
  const char* meaning;
};

// Every row, in ascending order of codes, without overlaps.
const StatusInfo* StatusTableBegin();
const StatusInfo* StatusTableEnd();
// The row holding `code`, or nullptr.
const StatusInfo* FindStatus(int32_t code);
// The suite's English message for `code`: "DOS error code <n>" for 9500 + n, the table's text,
// or "" for a code the table does not know.
std::string StatusText(int32_t code);
// The plain sentence for a code the engine produces, or "unknown engine status".
std::string StatusMeaning(int32_t code);

// Call codes of the low-level file primitives (DOS function numbering).
enum : uint16_t {
  kCallOpen = 0x6C00,
  kCallClose = 0x3E00,
  kCallDelete = 0x4100,
  kCallFlush = 0x6800,
  kCallSeek = 0x4200,
  kCallTell = 0x4201,
  kCallSize = 0x4202,
  kCallRead = 0x3F00,
  kCallWrite = 0x4000,
  kCallLock = 0x5C00,
  kCallUnlock = 0x5C01,
};

void ClearStatus();
// Sets StatusOk false and StatusCode to `code`.
void Fail(int32_t code);
// Records a failing low-level call (last call pair always, first-failure pair when empty).
void RecordFailure(uint16_t call, int32_t os_error);

}  // namespace isam
