// The byte layouts of a set's three files as numbers both the engine and the structural
// checker use: the data header (slot 0 of the .DAT file), the index header (row 0 of the .IX
// file at the index's row offset), the packed index page, the coordination file's user area
// and the save-mode journal's entry codes. The checker decodes the bytes on its own, but with
// these numbers, so the two can never disagree about where a field lies.
//
// Contract that is easy to get wrong:
//  * Every integer is little-endian; offsets are from the start of the header, page or item.
//  * A page's size in the file is fixed by its key length (PageSizeFor); a page holds only
//    6 + count * (key length + 9) meaningful bytes, the rest of its slot is left as it was.
//  * The key length is not stored: KeyLengthOf derives it from the page size and the items
//    per page, as the open checks it (items per page 0 reads as 62).
#pragma once

#include <cstdint>

#include "isam/isam.h"

namespace isam {

// Data header: the first 21 bytes of slot 0 of the data file.
constexpr int kDataHeaderBytes = 21;
constexpr int kMinRecordLength = 21;
constexpr int kDhFirstFree = 0;
constexpr int kDhFreeCount = 4;
constexpr int kDhRecordsUsed = 8;
constexpr int kDhRecordLength = 12;
constexpr int kDhKeyCount = 16;
constexpr int kDhInUse = 20;

// Index header: 28 bytes in row 0 of the index file at the index's row offset.
constexpr int kIndexHeaderBytes = 28;
constexpr int kIhFirstFree = 0;
constexpr int kIhFreeCount = 4;
constexpr int kIhPagesUsed = 8;
constexpr int kIhPageSize = 12;
constexpr int kIhRoot = 16;
constexpr int kIhDuplicates = 20;
constexpr int kIhReserved = 21;
constexpr int kIhKeyCount = 22;
constexpr int kIhItemsPerPage = 26;

// Index page: item count (u16), leftmost child (i32), then `count` items of record reference
// (i32), right child (i32), key length byte and key length key bytes.
constexpr int kItemsPerPage = 62;
constexpr int kPageCountOffset = 0;
constexpr int kPageLeftmostOffset = 2;
constexpr int kPageHeadBytes = 6;
constexpr int kItemRefOffset = 0;
constexpr int kItemChildOffset = 4;
constexpr int kItemKeyLengthOffset = 8;
constexpr int kItemHeadBytes = 9;  // record reference, right child, key length byte
// Levels a key path holds: a deeper tree cannot be walked.
constexpr int kMaxPathDepth = 8;

// The size of a page slot in the index file for a key length.
constexpr int32_t PageSizeFor(int key_length) {
  return kItemsPerPage * (key_length + kItemHeadBytes) + kPageHeadBytes;
}

// What KeyLengthOf finds wrong with a header's page size and items per page.
enum class PageShape {
  kOk,
  kTooManyItems,      // items per page above 62
  kSizeMismatch,      // page size is not 6 + items x (a whole key length + 9)
  kKeyLengthOutside,  // the key length it gives lies outside 1..100
};

// Derives the key length from a header's page size and items per page (0 read as 62):
// page size - 6 = items x (key length + 9). Sets *key_length only for kOk.
constexpr PageShape KeyLengthOf(int32_t page_size, uint16_t items_per_page, int* key_length) {
  const int64_t items = items_per_page == 0 ? kItemsPerPage : items_per_page;
  if (items > kItemsPerPage) return PageShape::kTooManyItems;
  const int64_t g = (static_cast<int64_t>(page_size) * 10000 - 60000) / items;
  const int64_t h = g - 90000;
  if (h % 10000 != 0) return PageShape::kSizeMismatch;
  if (h > 1000000 || h < 10000) return PageShape::kKeyLengthOutside;
  *key_length = static_cast<int>(h / 10000);
  return PageShape::kOk;
}

// Coordination file: byte 0 means nothing; the u16 2000 at offset 1 marks a user area of
// one mailbox per position from offset 3 (position 0 is nobody's).
constexpr uint16_t kUserAreaMark = 2000;
constexpr int64_t kUserAreaOffset = 3;
constexpr int kMailboxPositions = 1001;

// The size of one mailbox: a bit per header and one for "something changed".
constexpr uint16_t MailboxSizeFor(int key_count) {
  return static_cast<uint16_t>((key_count + 1) / 8 + 1);
}

// What a coordination file holds.
enum class CoordState {
  kMissing,   // no coordination file (the next open creates it)
  kClean,     // exactly one byte
  kUserArea,  // the value 2000 followed by a whole number (> 1) of mailbox positions
  kBadArea,   // the value 2000 but not a whole number of positions, or only one
  kJournal,   // a journal of an interrupted change (replayed at the next open)
};

// Save-mode journal entries in the coordination file: a u16 code of 1..62 starts a page entry
// (the code is its item count), 1000 a header entry, 2000 ends the journal.
constexpr uint16_t kJournalHeaderEntry = 1000;
constexpr int kJournalHeaderEntryBytes = 36;  // code, header number, 28-byte image, marker
constexpr int kJournalPageEntryFixed = 14;    // code, index, 2 ignored, page, leftmost child
constexpr int32_t kJournalNoSlotTaken = -2;   // a header entry's marker: no slot was taken

}  // namespace isam
