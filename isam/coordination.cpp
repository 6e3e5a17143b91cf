#include "isam/coordination.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "isam/data_file.h"
#include "isam/encoding.h"
#include "isam/engine.h"
#include "isam/journal.h"
#include "isam/operations.h"
#include "isam/status.h"
#include "platform/env.h"

namespace isam {
namespace {

// Mailbox ownership locks must stay inside the range the other-users test covers.
constexpr int32_t kMaxMailboxes = 65534;

ChangeSet AllOnes() {
  ChangeSet cs;
  cs.fill(0xFF);
  return cs;
}

bool Bit(const ChangeSet& cs, int i) { return (cs[i / 8] >> (i % 8)) & 1; }
void SetBit(ChangeSet& cs, int i) { cs[i / 8] = static_cast<uint8_t>(cs[i / 8] | (1 << (i % 8))); }

platform::File* Dia(FileBlock& fb) { return fb.dia.handle.get(); }

int64_t MailboxOffset(const NetState& net, int mailbox) {
  return kUserAreaOffset + static_cast<int64_t>(mailbox) * net.mailbox_size;
}

// The other-mailboxes lock: the user area before and after the own mailbox.
struct OtherMailboxes {
  uint64_t first_len = 0;
  uint64_t second_off = 0;
  uint64_t second_len = 0;
};

OtherMailboxes OtherMailboxesOf(const NetState& net) {
  OtherMailboxes o;
  o.first_len = static_cast<uint64_t>(net.own_mailbox) * net.mailbox_size;
  o.second_off = static_cast<uint64_t>(MailboxOffset(net, net.own_mailbox + 1));
  int64_t end = kUserAreaOffset + net.area_size;
  o.second_len =
      end > static_cast<int64_t>(o.second_off) ? static_cast<uint64_t>(end) - o.second_off : 0;
  return o;
}

bool LockOtherMailboxes(FileBlock& fb) {
  OtherMailboxes o = OtherMailboxesOf(*fb.net);
  if (!LockRegion(Dia(fb), kUserAreaOffset, o.first_len, 0, Eng().net.delay_ms)) return false;
  if (o.second_len > 0 && !LockRegion(Dia(fb), o.second_off, o.second_len, 0, Eng().net.delay_ms)) {
    UnlockRegion(Dia(fb), kUserAreaOffset, o.first_len);
    return false;
  }
  return true;
}

void UnlockOtherMailboxes(FileBlock& fb) {
  OtherMailboxes o = OtherMailboxesOf(*fb.net);
  UnlockRegion(Dia(fb), kUserAreaOffset, o.first_len);
  if (o.second_len > 0) UnlockRegion(Dia(fb), o.second_off, o.second_len);
}

// A buffer of at least `bytes` bytes, kept in the NetState so that the refresh and the merge
// of every lock reuse one allocation; null when it cannot be had.
uint8_t* ScratchOf(std::vector<uint8_t>& buf, size_t bytes) {
  if (buf.size() < bytes) {
    try {
      buf.resize(bytes);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return buf.data();
}

// Reads the user-area mark and the own mailbox into `cs`; false when the file holds no user
// area (too short, or no 2000 at offset 1) or the read fails, with the status of the read.
//
// Under the write lock, whose range covers the whole user area, one read from offset 0 to the
// end of the own mailbox brings both. Under a read lock only the own mailbox is this process's
// range: the mailboxes before it may be locked by other readers and byte 3 by a process inside
// its open, and Windows and file servers refuse a read that overlaps another handle's lock. So
// there the mark (bytes 0..2, which nobody locks) and the mailbox are read apart.
bool ReadMarkAndMailbox(FileBlock& fb, bool write_locked, ChangeSet& cs) {
  NetState& net = *fb.net;
  const int64_t mailbox = MailboxOffset(net, net.own_mailbox);
  const size_t through_mailbox = static_cast<size_t>(mailbox) + net.mailbox_size;
  uint8_t* all = write_locked ? ScratchOf(net.merge_buf, through_mailbox) : nullptr;
  if (all != nullptr) {
    if (!ReadAt(fb.dia, 0, through_mailbox, all) || GetU16(all, 1) != kUserAreaMark) return false;
    std::memcpy(cs.data(), all + mailbox, net.mailbox_size);
    return true;
  }
  uint8_t head[3];
  return ReadAt(fb.dia, 0, 3, head) && GetU16(head, 1) == kUserAreaMark &&
         ReadAt(fb.dia, mailbox, net.mailbox_size, cs.data());
}

}  // namespace

bool TakeWriteLock(FileBlock& fb) {
  return LockRegion(Dia(fb), kUserAreaOffset, static_cast<uint64_t>(fb.net->area_size),
                    Eng().net.write_limit_ms, Eng().net.delay_ms);
}

bool ReleaseWriteLock(FileBlock& fb) {
  // Whatever the next lock finds in the file, it reads for itself.
  fb.net->mark_read_under_write_lock = false;
  return UnlockRegion(Dia(fb), kUserAreaOffset, static_cast<uint64_t>(fb.net->area_size));
}

bool PublishAndUnlock(FileBlock& fb) {
  if (!PublishChanges(fb)) {
    fb.net->mark_read_under_write_lock = false;
    return false;
  }
  if (!ReleaseWriteLock(fb)) {
    Fail(kLockReleaseFailed);
    return false;
  }
  fb.net->write_locked = false;
  fb.modified = false;
  return true;
}

bool TakeOpenLock(EngineFile& dia) {
  const Engine& e = Eng();
  return LockRegion(dia.handle.get(), kOpenLockOffset, 1, e.net.write_limit_ms, e.net.delay_ms);
}

bool ReleaseOpenLock(EngineFile& dia) { return UnlockRegion(dia.handle.get(), kOpenLockOffset, 1); }

bool ReadCoordState(EngineFile& dia, uint16_t mailbox_size, CoordState* state,
                    int64_t* area_size) {
  int64_t size = 0;
  if (!FileSize(dia, &size)) return false;
  if (size == 1) {
    *state = CoordState::kClean;
    return true;
  }
  // Anything but a whole user area is replayed as a journal; a damaged area ends the replay
  // at once and is laid out anew.
  *state = CoordState::kJournal;
  uint8_t mark[2];
  if (size >= 3) {
    if (!ReadAt(dia, 1, 2, mark)) return false;
    int64_t n = (size - 3) / mailbox_size;
    if (GetU16(mark, 0) == kUserAreaMark && n > 1 && n * mailbox_size == size - 3) {
      *state = CoordState::kUserArea;
      *area_size = std::min<int64_t>(size - 3, static_cast<int64_t>(kMaxMailboxes + 1) * mailbox_size);
    }
  }
  return true;
}

bool CheckNoOtherUsers(EngineFile& dia) {
  const Engine& e = Eng();
  if (!LockRegion(dia.handle.get(), kOthersTestOffset, kOthersTestLength, 0, e.net.delay_ms)) {
    Fail(kRecoveryWhileActive);
    return false;
  }
  UnlockRegion(dia.handle.get(), kOthersTestOffset, kOthersTestLength);
  return true;
}

bool TakeOwnMailbox(FileBlock& fb) {
  Engine& e = Eng();
  NetState& net = *fb.net;
  // From a random mailbox downwards, wrapping, until its ownership lock succeeds.
  uint32_t start = e.env->RandomSeed() % net.highest_mailbox + 1;
  uint32_t s = start;
  bool got = false;
  for (uint32_t tried = 0; tried < net.highest_mailbox; ++tried) {
    if (LockRegion(Dia(fb), kMailboxLockBase - s, 1, 0, e.net.delay_ms)) {
      got = true;
      break;
    }
    s = s == 1 ? net.highest_mailbox : s - 1;
  }
  if (!got) {
    Fail(kNoFreeMailbox);
    return false;
  }
  net.own_mailbox = static_cast<uint16_t>(s);
  return true;
}

bool ReleaseOwnMailbox(FileBlock& fb) {
  return UnlockRegion(Dia(fb), kMailboxLockBase - fb.net->own_mailbox, 1);
}

bool LayOutUserArea(FileBlock& fb) { return MergeChangeSet(fb, AllOnes()); }

bool TakeReadLock(FileBlock& fb) {
  NetState& net = *fb.net;
  if (!LockRegion(Dia(fb), static_cast<uint64_t>(MailboxOffset(net, net.own_mailbox)), net.mailbox_size,
                  Eng().net.read_limit_ms, Eng().net.delay_ms)) {
    Fail(kOtherFileError);
    return false;
  }
  return true;
}

bool ReleaseReadLock(FileBlock& fb) {
  NetState& net = *fb.net;
  if (!UnlockRegion(Dia(fb), static_cast<uint64_t>(MailboxOffset(net, net.own_mailbox)),
                    net.mailbox_size)) {
    Fail(kReadLockReleaseFailed);
    return false;
  }
  return true;
}

bool ApplyChanges(FileBlock& fb, const ChangeSet& cs) {
  NetState& net = *fb.net;
  if (!Bit(cs, fb.key_count + 1)) return true;
  uint8_t zeros[16] = {};
  if (!WriteAt(fb.dia, MailboxOffset(net, net.own_mailbox), net.mailbox_size, zeros)) {
    net.apply_failed = true;
    return false;
  }
  for (int i = 0; i <= fb.key_count; ++i) {
    if (!Bit(cs, i)) continue;
    if (!ReadHeader(fb, i)) {
      net.apply_failed = true;
      return false;
    }
    if (i >= 1) {
      HeaderState& hs = fb.headers[i];
      hs.path_valid = false;
      fb.row_count = std::max(fb.row_count, hs.slots_used);
      Eng().pool.DropIndexBuffers(&fb, i);
    }
  }
  return true;
}

bool MergeChangeSet(FileBlock& fb, const ChangeSet& cs) {
  NetState& net = *fb.net;
  // The mark is written unless the refresh under the write lock now held read it in the file:
  // nobody else writes the coordination file while that lock is held, so it is still there.
  // That proof serves one merge; a merge repeated after a failure writes the mark again.
  const bool mark_in_file = net.mark_read_under_write_lock;
  net.mark_read_under_write_lock = false;
  const int box_size = net.mailbox_size;
  bool all = true;
  for (int i = 0; i <= fb.key_count; ++i) all = all && Bit(cs, i);
  if (!mark_in_file) {
    uint8_t mark[2];
    PutU16(mark, 0, kUserAreaMark);
    if (!WriteAt(fb.dia, 1, 2, mark)) return false;
  }
  // The whole user area in one read (when the change set does not name every header) and one
  // write: 1001 mailboxes, or as many as a larger area found at the open holds.
  const size_t bytes = static_cast<size_t>(net.area_size);
  uint8_t* const data = ScratchOf(net.merge_buf, bytes);
  uint8_t* const pattern = data != nullptr ? ScratchOf(net.merge_pattern, bytes) : nullptr;
  if (pattern == nullptr) {
    Fail(kOtherFileError);
    return false;
  }
  // The ChangeSet repeated once per mailbox, so that the area is merged in one pass over its
  // bytes.
  std::memcpy(pattern, cs.data(), static_cast<size_t>(box_size));
  for (size_t have = static_cast<size_t>(box_size); have < bytes; have *= 2) {
    std::memcpy(pattern + have, pattern, std::min(have, bytes - have));
  }
  if (all) {
    std::memcpy(data, pattern, bytes);
    // Position 0 is nobody's mailbox: it is written as zeros.
    std::memset(data, 0, static_cast<size_t>(box_size));
  } else {
    if (!ReadAt(fb.dia, kUserAreaOffset, bytes, data)) return false;
    // Position 0 keeps what it held.
    for (size_t i = static_cast<size_t>(box_size); i < bytes; ++i) {
      data[i] = static_cast<uint8_t>(data[i] | pattern[i]);
    }
  }
  std::memset(data + static_cast<size_t>(net.own_mailbox) * box_size, 0,
              static_cast<size_t>(box_size));
  return WriteAt(fb.dia, kUserAreaOffset, bytes, data);
}

bool PublishChanges(FileBlock& fb) {
  if (!fb.modified) return true;
  ChangeSet cs{};
  SetBit(cs, fb.key_count + 1);
  for (int i = 0; i <= fb.key_count; ++i) {
    if (fb.headers[i].header_dirty || fb.headers[i].header_written) SetBit(cs, i);
  }
  if (!Eng().pool.WriteDirtyPagesAndHeaders(&fb)) return false;
  HeaderState& h0 = fb.headers[0];
  // After a tree change that stopped half-way the in-use flag stays set: the set must not be
  // taken as sound by the next open.
  const uint8_t in_use = fb.change_incomplete ? 1 : 0;
  if (h0.header_dirty || h0.header_written) {
    if (!WriteDataHeader(fb, in_use)) return false;
    h0.header_dirty = false;
    h0.header_written = true;
  } else if (in_use == 0) {
    const uint8_t zero = 0;
    if (!WriteAt(fb.data, kDhInUse, 1, &zero)) return false;
  }
  return MergeChangeSet(fb, cs);
}

bool RefreshFromOthers(FileBlock& fb, bool write_locked) {
  NetState& net = *fb.net;
  net.mark_read_under_write_lock = false;
  if (!write_locked && !TakeReadLock(fb)) return false;
  bool other_mailboxes = false;
  auto fail = [&]() {
    EngineStatus saved = Eng().status;
    if (!write_locked) {
      ReleaseReadLock(fb);
      if (other_mailboxes) UnlockOtherMailboxes(fb);
    }
    Eng().status = saved;
    Eng().status.ok = false;
    return false;
  };
  ChangeSet cs{};
  const bool valid = ReadMarkAndMailbox(fb, write_locked, cs);
  if (!StatusOk() && StatusCode() == kOtherFileError) return fail();
  if (valid) {
    if (net.apply_failed) {
      cs = AllOnes();
      net.apply_failed = false;
    }
    if (!ApplyChanges(fb, cs)) return fail();
    // The mark was read under the write lock: the publish of this lock need not write it.
    net.mark_read_under_write_lock = write_locked;
    return true;
  }
  // Clean file or journal: rebuild under exclusion of every other mailbox. The own read lock
  // stays held, so the operation that asked for the refresh still runs under it.
  ClearStatus();
  if (!write_locked) {
    if (!LockOtherMailboxes(fb)) {
      Fail(kWriteLockHeld);
      return fail();
    }
    other_mailboxes = true;
  }
  if (!ReplayJournal(fb)) return fail();
  if (!ApplyChanges(fb, AllOnes())) return fail();
  if (!MergeChangeSet(fb, AllOnes())) return fail();
  if (!write_locked) UnlockOtherMailboxes(fb);
  return true;
}

}  // namespace isam
