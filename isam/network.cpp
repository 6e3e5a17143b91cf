/*
 * Coordinates several programs sharing one data file set through its coordination file, whose user
 * area holds one mailbox per position from offset 3. A writer takes the whole user area as its
 * write lock; when it unlocks, it ORs a change set (one bit per header plus a "something changed"
 * bit) into every other mailbox. A reader takes a lock on its own mailbox, reads it, rereads the
 * headers flagged there and zeroes it. OpenDataFile picks the own mailbox through a one-byte slot
 * lock, and rebuilds the user area when the file is clean or holds a journal. CloseDataFile
 * releases that slot lock.
 */
#include "isam/network.h"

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

// Slot ownership locks must stay inside the range the other-users test covers.
constexpr int32_t kMaxSlots = 65534;

ChangeSet AllOnes() {
  ChangeSet cs;
  cs.fill(0xFF);
  return cs;
}

// Bit i lies in byte i / 8 at position i % 8: bit 9 is bit 1 of byte 1.
bool Bit(const ChangeSet& cs, int i) { return (cs[i / 8] >> (i % 8)) & 1; }
void SetBit(ChangeSet& cs, int i) { cs[i / 8] = static_cast<uint8_t>(cs[i / 8] | (1 << (i % 8))); }

platform::File* Dia(FileBlock& fb) { return fb.dia.handle.get(); }

// Position 5 with a slot size of 2 starts at 3 + 10 = 13.
int64_t MailboxOffset(const NetState& net, int slot) {
  return kUserAreaOffset + static_cast<int64_t>(slot) * net.slot_size;
}

// The other-slots lock: the user area before and after the own mailbox.
struct OtherSlots {
  uint64_t first_len = 0;
  uint64_t second_off = 0;
  uint64_t second_len = 0;
};

// With own slot 5, slot size 2 and an area of 2002 bytes, the first range is 10 bytes from offset
// 3 (positions 0 to 4). The second runs from 15 to 2005, 1990 bytes, and is empty when the own
// slot is the last.
OtherSlots OtherSlotsOf(const NetState& net) {
  OtherSlots o;
  o.first_len = static_cast<uint64_t>(net.own_slot) * net.slot_size;
  o.second_off = static_cast<uint64_t>(MailboxOffset(net, net.own_slot + 1));
  int64_t end = kUserAreaOffset + net.area_size;
  o.second_len =
      end > static_cast<int64_t>(o.second_off) ? static_cast<uint64_t>(end) - o.second_off : 0;
  return o;
}

// Both ranges are tried with a limit of 0; if the second fails, the first is released, so a
// failure holds neither.
bool LockOtherSlots(FileBlock& fb) {
  OtherSlots o = OtherSlotsOf(*fb.net);
  if (!LockRegion(Dia(fb), kUserAreaOffset, o.first_len, 0, Eng().net.delay_ms)) return false;
  if (o.second_len > 0 && !LockRegion(Dia(fb), o.second_off, o.second_len, 0, Eng().net.delay_ms)) {
    UnlockRegion(Dia(fb), kUserAreaOffset, o.first_len);
    return false;
  }
  return true;
}

void UnlockOtherSlots(FileBlock& fb) {
  OtherSlots o = OtherSlotsOf(*fb.net);
  UnlockRegion(Dia(fb), kUserAreaOffset, o.first_len);
  if (o.second_len > 0) UnlockRegion(Dia(fb), o.second_off, o.second_len);
}

// The write lock covers the whole user area, so it excludes every reader's mailbox lock and any
// other writer.
bool WriteLockTake(FileBlock& fb) {
  return LockRegion(Dia(fb), kUserAreaOffset, static_cast<uint64_t>(fb.net->area_size),
                    Eng().net.write_limit_ms, Eng().net.delay_ms);
}

bool WriteLockRelease(FileBlock& fb) {
  return UnlockRegion(Dia(fb), kUserAreaOffset, static_cast<uint64_t>(fb.net->area_size));
}

// Publish and release the write lock: the body of UnlockDataFile.
bool Unlock(FileBlock& fb) {
  // If publishing fails, the write lock stays held and write_locked stays set.
  if (!PublishChanges(fb)) return false;
  if (!WriteLockRelease(fb)) {
    Fail(kLockReleaseFailed);
    return false;
  }
  fb.net->write_locked = false;
  fb.modified = false;
  return true;
}

}  // namespace

// Locks only the own mailbox; a writer's whole-area lock overlaps it, so this waits up to the read
// limit while someone writes.
bool TakeReadLock(FileBlock& fb) {
  NetState& net = *fb.net;
  if (!LockRegion(Dia(fb), static_cast<uint64_t>(MailboxOffset(net, net.own_slot)), net.slot_size,
                  Eng().net.read_limit_ms, Eng().net.delay_ms)) {
    Fail(kOtherFileError);
    return false;
  }
  return true;
}

bool ReleaseReadLock(FileBlock& fb) {
  NetState& net = *fb.net;
  if (!UnlockRegion(Dia(fb), static_cast<uint64_t>(MailboxOffset(net, net.own_slot)),
                    net.slot_size)) {
    Fail(kReadLockReleaseFailed);
    return false;
  }
  return true;
}

bool ApplyChanges(FileBlock& fb, const ChangeSet& cs) {
  NetState& net = *fb.net;
  // Without the "something changed" bit nobody has published since the last read, and nothing is
  // reread.
  if (!Bit(cs, fb.key_count + 1)) return true;
  uint8_t zeros[16] = {};
  // The mailbox is cleared before the headers are reread. If this write fails, apply_failed makes
  // the next refresh treat every header as changed.
  if (!WriteAt(fb.dia, MailboxOffset(net, net.own_slot), net.slot_size, zeros)) {
    net.apply_failed = true;
    return false;
  }
  for (int i = 0; i <= fb.key_count; ++i) {
    if (!Bit(cs, i)) continue;
    if (!ReadHeader(fb, i)) {
      net.apply_failed = true;
      return false;
    }
    // Header 0 is the data header; for index headers the cached search path and pool buffers are
    // stale, and row_count grows to cover pages another writer added.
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
  const int slot = net.slot_size;
  bool all = true;
  // Only bits 0..key_count decide whether every mailbox can be overwritten with the pattern
  // without first reading it.
  for (int i = 0; i <= fb.key_count; ++i) all = all && Bit(cs, i);
  const int positions = net.area_size / slot;
  const int chunk = kMergeChunkBytes / slot;
  uint8_t mark[2];
  PutU16(mark, 0, kUserAreaMark);
  // The user-area mark is rewritten at each merge, which also turns a clean or journal file into a
  // user area.
  if (!WriteAt(fb.dia, 1, 2, mark)) return false;
  std::vector<uint8_t>& buf = net.merge_buf;
  std::vector<uint8_t>& pattern = net.merge_pattern;
  const size_t chunk_bytes = static_cast<size_t>(chunk) * slot;
  try {
    buf.resize(chunk_bytes);
    pattern.resize(chunk_bytes);
  } catch (const std::bad_alloc&) {
    Fail(kOtherFileError);
    return false;
  }
  // The ChangeSet repeated once per mailbox of a chunk, so that a chunk is merged in one
  // pass over its bytes.
  std::memcpy(pattern.data(), cs.data(), static_cast<size_t>(slot));
  // Doubling copy: with a slot of 2 and 8 chunk bytes, 2 bytes grow to 4, then to 8.
  for (size_t have = static_cast<size_t>(slot); have < chunk_bytes; have *= 2) {
    std::memcpy(pattern.data() + have, pattern.data(), std::min(have, chunk_bytes - have));
  }
  uint8_t first_box[sizeof(ChangeSet)];
  for (int start = 0; start < positions; start += chunk) {
    int count = std::min(chunk, positions - start);
    size_t bytes = static_cast<size_t>(count) * slot;
    int64_t off = MailboxOffset(net, start);
    uint8_t* const data = buf.data();
    if (all) {
      std::memcpy(data, pattern.data(), bytes);
      // Position 0 is nobody's mailbox: it is written as zeros.
      if (start == 0) std::memset(data, 0, static_cast<size_t>(slot));
    } else {
      if (!ReadAt(fb.dia, off, bytes, data)) return false;
      // Position 0 keeps what it held.
      if (start == 0) std::memcpy(first_box, data, static_cast<size_t>(slot));
      for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(data[i] | pattern[i]);
      if (start == 0) std::memcpy(data, first_box, static_cast<size_t>(slot));
    }
    // The own mailbox is zeroed: this program already holds the changes it publishes.
    if (net.own_slot >= start && net.own_slot < start + count) {
      std::memset(data + static_cast<size_t>(net.own_slot - start) * slot, 0,
                  static_cast<size_t>(slot));
    }
    if (!WriteAt(fb.dia, off, bytes, data)) return false;
  }
  return true;
}

bool PublishChanges(FileBlock& fb) {
  if (!fb.modified) return true;
  // The "something changed" bit is always set, so readers reread at least the headers flagged
  // here.
  ChangeSet cs{};
  SetBit(cs, fb.key_count + 1);
  for (int i = 0; i <= fb.key_count; ++i) {
    // header_written counts headers already written out during this write lock, which no longer
    // look dirty.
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
  if (!write_locked && !TakeReadLock(fb)) return false;
  bool other_slots = false;
  // Releases only the locks this call took, and keeps the status of the step that failed while
  // reporting failure.
  auto fail = [&]() {
    EngineStatus saved = Eng().status;
    if (!write_locked) {
      ReleaseReadLock(fb);
      if (other_slots) UnlockOtherSlots(fb);
    }
    Eng().status = saved;
    Eng().status.ok = false;
    return false;
  };
  uint8_t head[3];
  ChangeSet cs{};
  // A valid user area needs the mark 2000 at offset 1 and a readable own mailbox; a short read
  // counts as not valid.
  bool valid = ReadAt(fb.dia, 0, 3, head) && GetU16(head, 1) == kUserAreaMark &&
               ReadAt(fb.dia, MailboxOffset(net, net.own_slot), net.slot_size, cs.data());
  // A read error, rather than a missing mark, ends the refresh instead of starting a rebuild.
  if (!StatusOk() && StatusCode() == kOtherFileError) return fail();
  if (valid) {
    if (net.apply_failed) {
      cs = AllOnes();
      net.apply_failed = false;
    }
    if (!ApplyChanges(fb, cs)) return fail();
    return true;
  }
  // Clean file or journal: rebuild under exclusion of every other slot. The own read lock
  // stays held, so the operation that asked for the refresh still runs under it.
  ClearStatus();
  if (!write_locked) {
    // Under the write lock the whole area is held already; a reader instead must exclude every
    // other mailbox before rebuilding.
    if (!LockOtherSlots(fb)) {
      Fail(kWriteLockHeld);
      return fail();
    }
    other_slots = true;
  }
  if (!ReplayJournal(fb)) return fail();
  if (!ApplyChanges(fb, AllOnes())) return fail();
  // After the replay every header is reread and every other mailbox is told that everything
  // changed.
  if (!MergeChangeSet(fb, AllOnes())) return fail();
  if (!write_locked) UnlockOtherSlots(fb);
  return true;
}

void OpenDataFile(FileBlock*& out, const std::string& name, bool /*save_mode*/) {
  out = nullptr;
  if (!BeginCall(nullptr, kNoFileBlock)) {
    EndCall(nullptr);
    return;
  }
  Engine& e = Eng();
  std::string data_name, index_name;
  SplitName(name, &data_name, &index_name);
  EngineFile dia;
  dia.name = ForceExtension(data_name, "DIA");
  bool created = false;
  FileBlock* fb = nullptr;
  bool open_locked = false;
  // Undoes in reverse order what the open did, deleting a coordination file only if this call
  // created it. An unresolved file error is reported as the open lock being held.
  auto finish = [&](bool ok) {
    if (!ok) {
      EngineStatus saved = e.status;
      if (fb != nullptr) {
        fb->net.reset();
        CloseFiles(fb);
      }
      if (open_locked) UnlockRegion(dia.handle.get(), kOpenLockOffset, 1);
      if (dia.IsOpen()) CloseEngineFile(dia);
      if (created) EngineEnv()->DeleteFile(dia.name);
      e.status = saved;
      if (e.status.code == kOtherFileError) e.status.code = kOpenLockHeld;
    }
    EndCall(nullptr);
  };

  if (!OpenEngineFile(dia, true)) {
    if (StatusCode() != kFileNotFound) return finish(false);
    e.status.ok = true;
    e.status.code = 0;
    const uint8_t zero = 0;
    if (!CreateEngineFile(dia)) return finish(false);
    created = true;
    // A new coordination file is one zero byte: the clean state.
    if (!WriteAt(dia, 0, 1, &zero) || !CloseEngineFile(dia) || !OpenEngineFile(dia, true)) {
      return finish(false);
    }
  }
  if (!LockRegion(dia.handle.get(), kOpenLockOffset, 1, e.net.write_limit_ms, e.net.delay_ms)) {
    Fail(kOpenLockHeld);
    return finish(false);
  }
  open_locked = true;
  fb = OpenFiles(data_name, index_name, true);
  if (fb == nullptr) return finish(false);

  uint16_t slot_size = SlotSizeFor(fb->key_count);
  int64_t area_size = static_cast<int64_t>(slot_size) * kSlotPositions;
  // State 0 is a user area, 1 a clean file and 2 anything else, which is taken to be a journal.
  int state = 1;
  if (!created) {
    int64_t size = 0;
    if (!FileSize(dia, &size)) return finish(false);
    if (size == 1) {
      state = 1;
    } else {
      state = 2;
      uint8_t mark[2];
      if (size >= 3) {
        if (!ReadAt(dia, 1, 2, mark)) return finish(false);
        int64_t n = (size - 3) / slot_size;
        // With a slot size of 2 and a file of 2005 bytes, n = 1001 and 1001 * 2 = 2002 = size - 3,
        // so it is a user area. At least two positions are needed, because position 0 is nobody's.
        if (GetU16(mark, 0) == kUserAreaMark && n > 1 && n * slot_size == size - 3) {
          state = 0;
          // The area is capped at kMaxSlots + 1 positions, so slot locks stay within the
          // other-users test range.
          area_size = std::min<int64_t>(size - 3, static_cast<int64_t>(kMaxSlots + 1) * slot_size);
        }
      }
    }
  }
  if (state != 0) {
    // Rebuilding is refused while any other user holds a lock in the test range; the lock is only
    // a probe and is released at once.
    if (!LockRegion(dia.handle.get(), kOthersTestOffset, kOthersTestLength, 0, e.net.delay_ms)) {
      Fail(kRecoveryWhileActive);
      return finish(false);
    }
    UnlockRegion(dia.handle.get(), kOthersTestOffset, kOthersTestLength);
  }
  fb->dia = std::move(dia);
  // From here the coordination file belongs to the FileBlock; undo through it.
  auto finish_fb = [&](bool ok) {
    if (!ok) {
      // The coordination file is moved back out of the FileBlock so that finish releases the open
      // lock through it and closes it.
      dia = std::move(fb->dia);
    }
    finish(ok);
  };
  fb->net.reset(new (std::nothrow) NetState);
  if (!fb->net) {
    Fail(kNoMemoryNetState);
    return finish_fb(false);
  }
  NetState& net = *fb->net;
  net.slot_size = slot_size;
  net.area_size = static_cast<int32_t>(area_size);
  net.highest_slot = static_cast<uint16_t>(area_size / slot_size - 1);

  // Pick the own slot: from a random one downwards, wrapping, until a slot lock succeeds.
  uint32_t start = e.env->RandomSeed() % net.highest_slot + 1;
  uint32_t s = start;
  bool got = false;
  for (uint32_t tried = 0; tried < net.highest_slot; ++tried) {
    // Slot locks lie one byte each below kSlotLockBase, so different slots never overlap.
    if (LockRegion(fb->dia.handle.get(), kSlotLockBase - s, 1, 0, e.net.delay_ms)) {
      got = true;
      break;
    }
    s = s == 1 ? net.highest_slot : s - 1;
  }
  if (!got) {
    Fail(kNoFreeMailbox);
    return finish_fb(false);
  }
  net.own_slot = static_cast<uint16_t>(s);
  if (state == 2) {
    if (!ReplayJournal(*fb)) return finish_fb(false);
    state = 1;
  }
  // A journal replay leaves the file to be laid out as a fresh user area, like a clean one.
  if (state == 1 && !MergeChangeSet(*fb, AllOnes())) return finish_fb(false);
  open_locked = false;
  // The open lock is released only after the user area is sound, so a concurrent open never sees a
  // half-built one.
  if (!UnlockRegion(fb->dia.handle.get(), kOpenLockOffset, 1)) {
    Fail(kOpenLockReleaseFailed);
    return finish_fb(false);
  }
  fb->tag = kValidTag;
  out = fb;
  finish(true);
}

void LockDataFile(FileBlock* fb) {
  if (BeginCall(fb, kCheckNone) && !fb->net->write_locked) {
    if (!WriteLockTake(*fb)) {
      Fail(kWriteLockHeld);
    } else if (!RefreshFromOthers(*fb, true)) {
      EngineStatus saved = Eng().status;
      WriteLockRelease(*fb);
      Eng().status = saved;
    } else {
      fb->net->write_locked = true;
      // header_written is cleared so PublishChanges flags only the headers written during this
      // lock.
      for (HeaderState& hs : fb->headers) hs.header_written = false;
    }
  }
  EndCall(fb);
}

void UnlockDataFile(FileBlock* fb) {
  if (BeginCall(fb, kCheckNone) && fb->net->write_locked) Unlock(*fb);
  EndCall(fb);
}

void CloseDataFile(FileBlock*& fb) {
  ClearStatus();
  if (!Eng().started) {
    Fail(kNotStarted);
    return;
  }
  if (fb == nullptr) {
    Fail(kBadFileBlock);
    return;
  }
  if (!IsOpenBlock(fb)) {
    Fail(kCloseNotOpen);
    return;
  }
  // If publishing fails, the block stays open and keeps its write lock.
  if (fb->net->write_locked && !Unlock(*fb)) {
    Fail(kCloseWriteLockRelease);
    EndCall(fb);
    return;
  }
  bool bad = false;
  // Releasing the slot lock frees this mailbox for the next open.
  if (!UnlockRegion(Dia(*fb), kSlotLockBase - fb->net->own_slot, 1)) {
    Fail(kReadLockReleaseFailed);
    bad = true;
  }
  fb->net.reset();
  if (!CloseEngineFile(fb->dia)) bad = true;
  if (!CloseFiles(fb)) bad = true;
  // From here the block is gone even if a step failed, and kCloseIncomplete reports it.
  fb = nullptr;
  if (bad) Fail(kCloseIncomplete);
  EndCall(nullptr);
}

}  // namespace isam
