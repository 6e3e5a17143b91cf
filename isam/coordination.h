// The multi-user protocol on a set's coordination file (.DIA): the user area of one mailbox
// per user, the byte-range locks (open lock, write lock, read locks, mailbox ownership, the
// other-users test and the other-mailboxes lock), and the steps that move changes between
// processes: a writer publishes the headers it changed into every other mailbox at unlock,
// and every reader refreshes exactly what its own mailbox names. OpenDataFile, LockDataFile,
// UnlockDataFile and CloseDataFile (open_close.cpp) put these steps together.
//
// Contract that is easy to get wrong:
//  * Byte 0 of the coordination file carries no meaning; the u16 2000 at offset 1 says a
//    user area follows at offset 3. A 1-byte file is clean; anything else holds a journal.
//  * The write lock covers the whole user area, so it excludes every reader (each locks its
//    own mailbox) and every open (which locks byte 3).
//  * A ChangeSet is mailbox size bytes: bit i (i = 0..key count) = header i changed, bit
//    key count + 1 = something changed.
//  * Under a read lock the refresh reads only bytes 0..2 and the own mailbox: the rest of the
//    user area may be locked by other processes, and Windows and file servers refuse reads
//    there. Under the write lock it reads bytes 0 to the end of the own mailbox in one call,
//    and the merge of that lock leaves out the 2000 its refresh read.
#pragma once

#include <array>
#include <cstdint>

#include "isam/file_block.h"
#include "isam/layout.h"

namespace isam {

constexpr uint64_t kOpenLockOffset = 3;
constexpr uint64_t kMailboxLockBase = 0x7FFFFFFF;  // mailbox s locks byte kMailboxLockBase - s
constexpr uint64_t kOthersTestOffset = 0x7FFF0001;
constexpr uint64_t kOthersTestLength = 0xFFFF;

using ChangeSet = std::array<uint8_t, 16>;

// The open lock (byte 3) on a coordination file not yet given to a FileBlock; taking it
// waits up to the write lock's limit.
bool TakeOpenLock(EngineFile& dia);
bool ReleaseOpenLock(EngineFile& dia);
// What an open finds in an existing coordination file. A 1-byte file is clean; a user area
// of whole mailboxes is joined (*area_size gets its size, at most 65535 mailboxes); anything
// else, a damaged user area too, is a journal to replay. Never kMissing or kBadArea.
bool ReadCoordState(EngineFile& dia, uint16_t mailbox_size, CoordState* state,
                    int64_t* area_size);
// The other-users test: false with 10360 while another process has the set open.
bool CheckNoOtherUsers(EngineFile& dia);
// Takes the ownership lock of a free mailbox (own_mailbox), trying from a random one
// downwards; false with 10306 when every one is owned.
bool TakeOwnMailbox(FileBlock& fb);
bool ReleaseOwnMailbox(FileBlock& fb);
// Writes a fresh user area: every header changed for every other mailbox.
bool LayOutUserArea(FileBlock& fb);

// The write lock over the whole user area, and its release after the publish (the body of
// UnlockDataFile: PublishChanges, then the lock goes and the set counts as unmodified).
bool TakeWriteLock(FileBlock& fb);
bool ReleaseWriteLock(FileBlock& fb);
bool PublishAndUnlock(FileBlock& fb);

bool TakeReadLock(FileBlock& fb);
bool ReleaseReadLock(FileBlock& fb);
bool RefreshFromOthers(FileBlock& fb, bool write_locked);
bool ApplyChanges(FileBlock& fb, const ChangeSet& cs);
bool PublishChanges(FileBlock& fb);
bool MergeChangeSet(FileBlock& fb, const ChangeSet& cs);

}  // namespace isam
