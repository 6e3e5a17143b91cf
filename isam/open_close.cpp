// The public open, lock, unlock and close of a data file set (OpenDataFile, LockDataFile,
// UnlockDataFile, CloseDataFile): the file steps of data_file.h joined with the coordination
// protocol of coordination.h, in the order the protocol demands. An open names the set's
// files, takes the open lock, opens the data and index files, replays a journal or lays out a
// fresh user area when the set is not in use, takes a mailbox and releases the open lock.
#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "isam/coordination.h"
#include "isam/data_file.h"
#include "isam/engine.h"
#include "isam/file_names.h"
#include "isam/journal.h"
#include "isam/layout.h"
#include "isam/operations.h"
#include "isam/status.h"
#include "platform/env.h"

namespace isam {

void OpenDataFile(FileBlock*& out, const std::string& name, bool /*save_mode*/) {
  out = nullptr;
  if (!BeginCall(nullptr, kNoFileBlock)) {
    EndCall(nullptr);
    return;
  }
  Engine& e = Eng();
  const SetFileNames names = NamesOfSet(name);
  EngineFile dia;
  dia.name = names.coord;
  bool created = false;
  FileBlock* fb = nullptr;
  bool open_locked = false;
  auto finish = [&](bool ok) {
    if (!ok) {
      EngineStatus saved = e.status;
      if (fb != nullptr) {
        fb->net.reset();
        CloseFiles(fb);
      }
      if (open_locked) ReleaseOpenLock(dia);
      if (dia.IsOpen()) CloseEngineFile(dia);
      if (created) EngineEnv()->DeleteFile(dia.name);
      e.status = saved;
      if (e.status.code == kOtherFileError) e.status.code = kOpenLockHeld;
    }
    EndCall(nullptr);
  };

  // Names that lost their extensions to the length cut are refused before the coordination
  // file is created: they could name another set's files.
  if (CheckSetFileNames(names) != kOk) {
    Fail(CheckSetFileNames(names));
    return finish(false);
  }
  if (!OpenEngineFile(dia, true)) {
    if (StatusCode() != kFileNotFound) return finish(false);
    e.status.ok = true;
    e.status.code = 0;
    const uint8_t zero = 0;
    if (!CreateEngineFile(dia)) return finish(false);
    created = true;
    if (!WriteAt(dia, 0, 1, &zero) || !CloseEngineFile(dia) || !OpenEngineFile(dia, true)) {
      return finish(false);
    }
  }
  if (!TakeOpenLock(dia)) {
    Fail(kOpenLockHeld);
    return finish(false);
  }
  open_locked = true;
  fb = OpenFiles(names, true);
  if (fb == nullptr) return finish(false);

  uint16_t mailbox_size = MailboxSizeFor(fb->key_count);
  int64_t area_size = static_cast<int64_t>(mailbox_size) * kMailboxPositions;
  // A coordination file this call created is clean.
  CoordState state = CoordState::kClean;
  if (!created && !ReadCoordState(dia, mailbox_size, &state, &area_size)) return finish(false);
  // Laying out a user area or replaying a journal needs the set to itself.
  if (state != CoordState::kUserArea && !CheckNoOtherUsers(dia)) return finish(false);
  fb->dia = std::move(dia);
  // From here the coordination file belongs to the FileBlock; undo through it.
  auto finish_fb = [&](bool ok) {
    if (!ok) {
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
  net.mailbox_size = mailbox_size;
  net.area_size = static_cast<int32_t>(area_size);
  net.highest_mailbox = static_cast<uint16_t>(area_size / mailbox_size - 1);
  if (!TakeOwnMailbox(*fb)) return finish_fb(false);
  if (state == CoordState::kJournal) {
    if (!ReplayJournal(*fb)) return finish_fb(false);
    state = CoordState::kClean;
  }
  if (state == CoordState::kClean && !LayOutUserArea(*fb)) return finish_fb(false);
  open_locked = false;
  if (!ReleaseOpenLock(fb->dia)) {
    Fail(kOpenLockReleaseFailed);
    return finish_fb(false);
  }
  fb->tag = kValidTag;
  out = fb;
  finish(true);
}

void LockDataFile(FileBlock* fb) {
  if (BeginCall(fb, kCheckNone) && !fb->net->write_locked) {
    if (!TakeWriteLock(*fb)) {
      Fail(kWriteLockHeld);
    } else if (!RefreshFromOthers(*fb, true)) {
      EngineStatus saved = Eng().status;
      ReleaseWriteLock(*fb);
      Eng().status = saved;
    } else {
      fb->net->write_locked = true;
      for (HeaderState& hs : fb->headers) hs.header_written = false;
    }
  }
  EndCall(fb);
}

void UnlockDataFile(FileBlock* fb) {
  if (BeginCall(fb, kCheckNone) && fb->net->write_locked) PublishAndUnlock(*fb);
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
  if (fb->net->write_locked && !PublishAndUnlock(*fb)) {
    Fail(kCloseWriteLockRelease);
    EndCall(fb);
    return;
  }
  bool bad = false;
  if (!ReleaseOwnMailbox(*fb)) {
    Fail(kReadLockReleaseFailed);
    bad = true;
  }
  fb->net.reset();
  if (!CloseEngineFile(fb->dia)) bad = true;
  if (!CloseFiles(fb)) bad = true;
  fb = nullptr;
  if (bad) Fail(kCloseIncomplete);
  EndCall(nullptr);
}

}  // namespace isam
