// The data file half of a set: the data header (slot 0 of the .DAT file), the free-slot chain
// shared by records and index pages, creating a set, and the file steps of opening and closing
// one. The set's file names come from file_names.h, the header offsets from layout.h.
//
// Contract that is easy to get wrong:
//  * TakeSlot/ReleaseSlot work on HeaderState k (0 = records, k >= 1 = pages of index k) and
//    mark it dirty; only the chain link (first 4 bytes of the slot) is written at once, the
//    header waits for the publish at unlock. A page freed by a tree change keeps its link in
//    memory until the publish instead (ReleaseSlotAt).
//  * A free slot's link is never 0; a link of 0, above slots used or below -1 is a damaged
//    chain (10170) and leaves the header untouched. So is a chain that leads back to a slot
//    this process took from it since it last read the header and has not released since, or
//    to an index page the pool holds as part of the tree: a cycle would hand it out twice.
//  * MarkModified writes the single in-use byte 1 once per modified cycle; only a publish
//    writes it back to 0.
#pragma once

#include <cstdint>
#include <string>

#include "isam/file_block.h"
#include "isam/file_names.h"
#include "isam/layout.h"

namespace isam {

// Position of slot n of header k (record n, or page n of index k).
int64_t SlotPosition(const FileBlock& fb, int k, int32_t n);

// Header 0: reads the 21 bytes into HeaderState 0 and the key count; *in_use gets byte 20.
bool ReadDataHeader(FileBlock& fb, uint8_t* in_use);
bool WriteDataHeader(FileBlock& fb, uint8_t in_use);
// Header k of either kind (0 = data file). Reading an index header re-checks it.
bool ReadHeader(FileBlock& fb, int k);
bool WriteHeader(FileBlock& fb, int k);

bool TakeSlot(FileBlock& fb, int k, int32_t* n);
// Reads ahead the next `count` entries (at most 9) of chain k as TakeSlot would take them,
// without taking any: false with 10170 when one of them would fail or the chain comes back to
// an entry already passed. A change that needs several slots checks first, so that a damaged
// chain stops it before it has changed anything.
bool CheckChainAhead(FileBlock& fb, int k, int count);
bool ReleaseSlot(FileBlock& fb, int k, int32_t n);
// ReleaseSlot that, for an index page (k >= 1) and with write_now false, keeps the chain link
// in memory (HeaderState::unwritten_links) until WriteUnwrittenLinks: a page freed by a tree
// change may still be reachable through the file's tree until the publish has written its
// parent, and its link would overwrite the page's item count.
bool ReleaseSlotAt(FileBlock& fb, int k, int32_t n, bool write_now);
// Writes every link ReleaseSlotAt kept back; one that fails stays for the next call.
bool WriteUnwrittenLinks(FileBlock& fb);
bool MarkModified(FileBlock& fb);

// The file step of OpenDataFile: opens the data and index files and reads every header.
FileBlock* OpenFiles(const SetFileNames& names, bool shared);
// Drops the set's buffers, closes its index and data files and frees it; fb becomes null.
bool CloseFiles(FileBlock*& fb);

}  // namespace isam
