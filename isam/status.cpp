/*
 * Holds the engine's one status record and the table that gives each status code, or range of
 * codes, its text, its short meaning and its class. ClearStatus resets the record at the start of
 * an operation, Fail sets the failing code, and RecordFailure notes which file call failed and
 * with what operating system error. StatusText, StatusMeaning and StatusClassOf answer from the
 * table; each lookup scans it from the top and uses the first row whose range holds the code.
 * Operating system error codes are turned into text by arithmetic, not by a table row.
 */
#include "isam/status.h"

#include <iterator>
#include <string>

#include "isam/engine.h"
#include "isam/isam.h"

namespace isam {

// Resets failed_call and failed_os as well as ok and code, so the next RecordFailure counts as the
// first failure again; last_call and last_os are left as they were.
void ClearStatus() {
  EngineStatus& s = Eng().status;
  s.ok = true;
  s.code = 0;
  s.failed_call = 0;
  s.failed_os = 0;
}

// Sets only ok and the code: the failed call and OS error that RecordFailure noted stay. A second
// Fail before the next ClearStatus overwrites the code, so the last failure's code is the one
// reported.
void Fail(int32_t code) {
  EngineStatus& s = Eng().status;
  s.ok = false;
  s.code = code;
}

// last_call and last_os are overwritten by every call, while failed_call and failed_os keep the
// first failure since the last ClearStatus. An os_error of 0 leaves failed_os at 0, so a later
// call still replaces failed_call. Neither ok nor the code changes here; a caller pairs this with
// Fail.
void RecordFailure(uint16_t call, int32_t os_error) {
  EngineStatus& s = Eng().status;
  s.last_call = call;
  s.last_os = os_error;
  if (s.failed_os == 0) {
    s.failed_call = call;
    s.failed_os = os_error;
  }
}

// These read the current status of the engine; StatusClass classifies the current code the same
// way StatusClassOf does.
bool StatusOk() { return Eng().status.ok; }
int32_t StatusCode() { return Eng().status.code; }
uint16_t FailedCallCode() { return Eng().status.failed_call; }
int32_t FailedOsError() { return Eng().status.failed_os; }
int StatusClass() { return StatusClassOf(Eng().status.code); }

namespace {

// Short names for the classes so the table's rows stay aligned. Each row below holds its first and
// last code, its class, its text and its meaning sentence, with nullptr where no sentence exists.
// Most rows cover a single code, with first equal to last; a few, such as the save-mode I/O errors
// and the close lock releases, span a range.
constexpr int kOkC = kClassOk;
constexpr int kNf = kClassNotFound;
constexpr int kCf = kClassConflict;
constexpr int kUn = kClassUndone;
constexpr int kFa = kClassFatal;

// The suite's English texts are spelled exactly as its programs show them, typos included.
constexpr StatusInfo kStatusTable[] = {
    {kOk, kOk, kOkC, "", "no error"},
    {kPathNotFound, kPathNotFound, kCf, "Invalid path name",
     "the path or the network path was not found"},
    {kTooManyOpenFiles, kTooManyOpenFiles, kFa, "Too many open files", "too many files are open"},
    {kFileNotFound, kFileNotFound, kNf, "File not found", "the file was not found"},
    {kInvalidHandle, kInvalidHandle, kFa, "Invalid handle", "the file handle is invalid"},
    {kInvalidAccess, kInvalidAccess, kFa, "Invalid access code", "the access mode is invalid"},
    {kTooFewBuffersAllocated, kTooFewBuffersAllocated, kFa, "Page buffer is smaller than MaxHeight",
     "fewer than 8 page buffers could be allocated"},
    {kSaveModeIoErrorFirst, kSaveModeIoErrorLast, kUn,
     "Serious I/O error occurred while in save mode", nullptr},
    {kIncompleteChanges, kIncompleteChanges, kFa,
     "File defect, that can be corrected by reindexing",
     "the data file was left with incomplete changes, or the index file cannot be opened"},
    {kRecordLengthTooSmall, kRecordLengthTooSmall, kFa,
     "Record length less than 22 or more than 2147483647 bytes", "the record length is below 21"},
    {kNoMemoryHeaders, kNoMemoryHeaders, kFa, "Insufficient memory",
     "there is no memory for the header states"},
    {kNoMemory, kNoMemory, kFa, "Insufficient memory", nullptr},
    {kTooManyIndexes, kTooManyIndexes, kFa, "Invalid number of keys specified",
     "more than 100 indexes were given"},
    {kBadKeyLength, kBadKeyLength, kFa, "Key too long", "a key length is 0 or above 100"},
    {kHeaderTooManyIndexes, kHeaderTooManyIndexes, kFa, "Too many keys, or file read error",
     "the data header claims more than 100 indexes"},
    {kWriteToReadOnly, kWriteToReadOnly, kCf, "Attempt to write to read only Fileblock", nullptr},
    {kReadPastEnd, kReadPastEnd, kFa, "File read error", "a read went past the end of a file"},
    {kWriteIncomplete, kWriteIncomplete, kFa, "File write error",
     "a write was incomplete (disk full)"},
    {kCloseNotOpen, kCloseNotOpen, kFa, "Fileblock not open",
     "the data file set to close is not open"},
    {kNoMemoryCreate, kNoMemoryCreate, kFa, "Insufficient memory to allocate Fileblock",
     "there is no memory for a new data file set"},
    {kNoMemoryOpen, kNoMemoryOpen, kFa, "Insufficient memory to allocate Fileblock",
     "there is no memory to open the data file set"},
    {kDriveNotReady, kDriveNotReady, kCf, "Drive not ready", nullptr},
    {kPageSizeMismatch, kPageSizeMismatch, kFa, "PageSize incompatible with Fileblock",
     "an index header's page size does not match its items per page"},
    {kKeyLengthRange, kKeyLengthRange, kFa, "MaxKeyLen too small",
     "an index header gives a key length outside 1..100"},
    {kItemsPerPageRange, kItemsPerPageRange, kFa, "MaxPageSize too small",
     "an index header holds more than 62 items per page"},
    {kKeyTooLong, kKeyTooLong, kFa, "Key too long",
     "the key is longer than the index's key length"},
    {kRecordZero, kRecordZero, kFa, "Record 0 must not be accessed", nullptr},
    {kRecordNumberRange, kRecordNumberRange, kFa, "Record 0 must not be accessed",
     "the record number is out of range"},
    {kOtherFileError, kOtherFileError, kFa, "Access not possible, undefined error",
     "a file operation failed"},
    {kFlushTooManyOpen, kFlushTooManyOpen, kFa,
     "Insufficient handles for flush of network Fileblock",
     "flushing a network file failed: too many open files"},
    {kCloseIncomplete, kCloseIncomplete, kFa, "Fileblock not correctly closed",
     "the close did not complete cleanly"},
    {kKeyNumberRange, kKeyNumberRange, kFa, "Invalid key number", "the key number is out of range"},
    {kDamagedChain, kDamagedChain, kFa, "Consistency of Fileblock endangered",
     "a free chain is damaged"},
    {kJournalReplayFailed, kJournalReplayFailed, kFa, "Attempt to repair Fileblock failed",
     "a journal in the coordination file cannot be replayed"},
    {kExtendHandlesUnsupported, kExtendHandlesUnsupported, kFa,
     "Extend handle function requires DOS 3.3 or later", nullptr},
    {kNoMemoryHandleTable, kNoMemoryHandleTable, kFa,
     "Insufficient memory for new file handle table", nullptr},
    {kHandleTableNotInitialized, kHandleTableNotInitialized, kFa,
     "Unable to initialize new file handle table", nullptr},
    {kKeyNotFound, kKeyNotFound, kNf, "No matching key found", "the key was not found"},
    {kRecordLocked, kRecordLocked, kNf, "Data record is currently locked", nullptr},
    {kNoKeyNorLarger, kNoKeyNorLarger, kNf, "No key found and no larger keys available", nullptr},
    {kReindexInconsistent, kReindexInconsistent, kNf,
     "Reindex failed, the data file is inconsistent", nullptr},
    {kRemoveNotFound, kRemoveNotFound, kNf, "Key to delete was not found",
     "the key to remove was not found"},
    {kDuplicateKey, kDuplicateKey, kNf, "Cannot add duplicate key", "the key is already present"},
    {kNoLargerKey, kNoLargerKey, kNf, "No larger key found", nullptr},
    {kNoSmallerKey, kNoSmallerKey, kNf, "No smaller key found", nullptr},
    {kNoFurtherKey, kNoFurtherKey, kNf, "No larger key found", "there is no further key"},
    {kSequentialForwardNotAllowed, kSequentialForwardNotAllowed, kNf,
     "Sequential access not allowed", nullptr},
    {kNoPreviousKey, kNoPreviousKey, kNf, "No smaller key found", nullptr},
    {kSequentialBackwardNotAllowed, kSequentialBackwardNotAllowed, kNf,
     "Sequential access not allowed", nullptr},
    {kKeyAndRecordNotFound, kKeyAndRecordNotFound, kNf, "No matching key and record number found",
     nullptr},
    {kReferenceNotFound, kReferenceNotFound, kNf, "No matching reference found", nullptr},
    {kIndexEmptyForward, kIndexEmptyForward, kNf, "Index empty", nullptr},
    {kIndexEmptyBackward, kIndexEmptyBackward, kNf, "Index empty", nullptr},
    {kNoFreeMailbox, kNoFreeMailbox, kCf, "Too many Fileblock accesses", "no user slot is free"},
    {kUnsupportedMode, kUnsupportedMode, kFa, "Network initialization error",
     "the engine mode is not supported"},
    {kNetworkExitError, kNetworkExitError, kFa, "Network exit error", nullptr},
    {kCloseWriteLockRelease, kCloseLockReleaseLast, kFa,
     "Close of Fileblock not possible because of a non-removeable lock",
     "the close failed to release the write lock"},
    {kWriteLockHeld, kWriteLockHeld, kCf, "Fileblock lock attempt failed",
     "another user holds the write lock"},
    {kReadLockFailed, kReadLockFailed, kCf, "Fileblock readlock attempt failed", nullptr},
    {kRecordLockFailed, kRecordLockFailed, kCf, "Record lock attempt failed", nullptr},
    {kNoMemoryRecordLock, kNoMemoryRecordLock, kFa,
     "Record lock attempt failed because of insufficient memory", nullptr},
    {kLockReleaseFailed, kLockReleaseFailed, kFa, "Fileblock unlock attempt failed",
     "releasing a lock failed"},
    {kReadLockReleaseFailed, kReadLockReleaseFailed, kFa, "Fileblock unlock attempt failed",
     "releasing a read lock or the user slot failed"},
    {kOpenLockReleaseFailed, kOpenLockReleaseFailed, kFa, "Fileblock unlock attempt failed",
     "the open failed to release the open lock"},
    {kRecordUnlockFailed, kRecordUnlockFailed, kFa, "Record unlock attempt failed", nullptr},
    {kOpenLockHeld, kOpenLockHeld, kCf, "A lock prevents the operation",
     "another user holds the open lock, or a file error occurred during the open"},
    {kNoMemoryNetState, kNoMemoryNetState, kFa, "Insufficient memory to allocate Fileblock",
     "there is no memory for the network state"},
    {kRecoveryWhileActive, kRecoveryWhileActive, kCf,
     "No repair during open, because theFileblock is not exclusively used",
     "the coordination file needs recovery while other users are active"},
    {kLockPrevents, kLockPrevents, kCf, "A lock prevents the operation", nullptr},
    {kNetworkFileError, kNetworkFileError, kCf, "A lock prevents the operation",
     "a file operation on a network file failed"},
    {kNoWriteLock, kNoWriteLock, kFa, "Fileblock must be locked",
     "a change was attempted without the write lock"},
    {kReadLockNotObtained, kReadLockNotObtained, kCf, "A lock prevents the operation",
     "the read lock was not obtained"},
    {kDataFileNotFound, kDataFileNotFound, kNf, "Data file not found", nullptr},
    {kNoHeapForWorkBuffers, kNoHeapForWorkBuffers, kFa, "Insufficient heap space for work buffers",
     nullptr},
    {kRecordSectionTooLong, kRecordSectionTooLong, kFa, "Record section length exceeds 64K",
     nullptr},
    {kTooManyRecords, kTooManyRecords, kFa, "Too much records", nullptr},
    {kRelativePositionInvalid, kRelativePositionInvalid, kFa, "Relative position or scale invalid",
     nullptr},
    {kScaleInvalid, kScaleInvalid, kFa, "Relative position or scale invalid", nullptr},
    {kNoRepairReadOnly, kNoRepairReadOnly, kFa, "No repair in read only mode", nullptr},
    {kTreePageTooLarge, kTreePageTooLarge, kFa, "Tree page greater than 16k", nullptr},
    {kNoDialogFileReadOnly, kNoDialogFileReadOnly, kFa,
     "No creating of dialog file in read only mode", nullptr},
    {kBadFileBlock, kBadFileBlock, kFa, "Invalid Fileblock", "the data file set is not open"},
    {kRecursiveCall, kRecursiveCall, kFa, "Recursive call of B-Tree Isam", nullptr},
    {kAlreadyStarted, kAlreadyStarted, kFa, "Initialization already done",
     "the engine is already started"},
    {kTooFewBuffersRequested, kTooFewBuffersRequested, kFa, "",
     "fewer than 8 page buffers were requested"},
    {kNotStarted, kNotStarted, kFa, "Initialization not yet done", "the engine is not started"},
    {kReorganizationAborted, kReorganizationAborted, kFa, "Reorganization aborted", nullptr},
    {kDataAndSaveFileExist, kDataAndSaveFileExist, kFa, "Data and save file exist simultaneously",
     nullptr},
    {kKeyBuildError, kKeyBuildError, kFa, "Error while building a key", nullptr},
    {kRecordRestructureError, kRecordRestructureError, kFa,
     "Error while restructing the data record", nullptr},
    {kNoNetworkOpen, kNoNetworkOpen, kFa, "Fileblock cannot be opened in net mode", nullptr},
};

// Prefix for codes in the operating system error range. StatusText appends the offset from
// kOsErrorFirst and a closing bracket, so kOsErrorFirst + 5 reads "DOS error code <5>".
constexpr char kOsErrorText[] = "DOS error code <";
constexpr char kUnknownMeaning[] = "unknown engine status";

}  // namespace

// The table's bounds, so callers can walk every row without knowing its size.
const StatusInfo* StatusTableBegin() { return std::begin(kStatusTable); }
const StatusInfo* StatusTableEnd() { return std::end(kStatusTable); }

// Linear scan in table order: the first row whose first..last range contains the code wins. A code
// that no row covers gives nullptr, and each caller below picks its own fallback for that case.
const StatusInfo* FindStatus(int32_t code) {
  for (const StatusInfo& s : kStatusTable) {
    if (code >= s.first && code <= s.last) return &s;
  }
  return nullptr;
}

// The operating system range is tested before the table, so such a code is always turned into text
// by number and never looked up. A code the table lacks gives an empty string, which is also the
// text of kOk and of kTooFewBuffersRequested.
std::string StatusText(int32_t code) {
  if (code >= kOsErrorFirst && code <= kOsErrorLast) {
    return kOsErrorText + std::to_string(code - kOsErrorFirst) + ">";
  }
  const StatusInfo* s = FindStatus(code);
  return s != nullptr ? s->text : std::string();
}

// The meaning sentence is returned only for a range's first code and only when the row has one.
// Any other code in a range, a row with nullptr, or a code the table lacks gives kUnknownMeaning;
// the save-mode I/O row has nullptr, so every code of that range reads as unknown.
std::string StatusMeaning(int32_t code) {
  const StatusInfo* s = FindStatus(code);
  // A range's sentence describes its first code, the one the engine produces.
  return s != nullptr && s->meaning != nullptr && code == s->first ? s->meaning : kUnknownMeaning;
}

// The whole not-found block is tested first, so any code in it counts as not found even when no
// row lists it or a row gives another class. Outside that block the row's class applies, and a
// code that no row covers counts as fatal.
int StatusClassOf(int32_t code) {
  if (code >= kNotFoundBlockFirst && code <= kNotFoundBlockLast) return kClassNotFound;
  const StatusInfo* s = FindStatus(code);
  return s != nullptr ? s->status_class : kClassFatal;
}

}  // namespace isam
