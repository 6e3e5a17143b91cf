#include "isam/page_pool.h"

#include <climits>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "isam/data_file.h"
#include "isam/encoding.h"
#include "isam/engine.h"
#include "isam/index_header.h"
#include "isam/status.h"

namespace isam {

size_t PackPage(const IndexPage& page, int key_length, uint8_t* out) {
  PutU16(out, 0, page.count);
  PutI32(out, 2, page.leftmost);
  const size_t item_bytes = static_cast<size_t>(key_length) + kItemHeadBytes;
  size_t pos = kPageHeadBytes;
  for (int i = 1; i <= page.count; ++i) {
    const PageItem& it = page.item[i];
    PutI32(out, static_cast<int>(pos), it.ref);
    PutI32(out, static_cast<int>(pos) + 4, it.child);
    std::memcpy(out + pos + 8, it.key, static_cast<size_t>(key_length) + 1);
    pos += item_bytes;
  }
  return pos;
}

bool UnpackPage(const uint8_t* in, int key_length, int items_per_page, IndexPage* page) {
  uint16_t count = GetU16(in, 0);
  if (count > items_per_page || count > kItemsPerPage) return false;
  page->count = count;
  page->leftmost = GetI32(in, 2);
  const size_t item_bytes = static_cast<size_t>(key_length) + kItemHeadBytes;
  size_t pos = kPageHeadBytes;
  for (int i = 1; i <= count; ++i) {
    PageItem& it = page->item[i];
    if (in[pos + 8] > key_length) return false;
    // Key bytes beyond the key length are never compared or written; they keep what the
    // buffer held.
    it.ref = GetI32(in, static_cast<int>(pos));
    it.child = GetI32(in, static_cast<int>(pos) + 4);
    std::memcpy(it.key, in + pos + 8, static_cast<size_t>(key_length) + 1);
    pos += item_bytes;
  }
  return true;
}

int PagePool::Allocate(int n) {
  FreeAll();
  if (n > 65535) n = 65535;
  try {
    packed_.assign(static_cast<size_t>(PageSizeFor(kMaxKeyLength)), 0);
    images_.reserve(static_cast<size_t>(n > 0 ? n : 0));
  } catch (const std::bad_alloc&) {
    // Buffers are still tried one at a time below.
  }
  for (int i = 0; i < n; ++i) {
    std::unique_ptr<PageImage> b(new (std::nothrow) PageImage);
    if (!b) break;
    try {
      images_.push_back(std::move(b));
    } catch (const std::bad_alloc&) {
      break;
    }
    images_.back()->image.buffer = static_cast<int32_t>(images_.size()) - 1;
  }
  const size_t count = images_.size();
  size_t cells = 16;
  while (cells < 2 * count) cells *= 2;
  try {
    buffers_.assign(count, Buffer{});
    order_.assign(count, 0);
    dirty_.reserve(count);
    table_.assign(cells, -1);
  } catch (const std::bad_alloc&) {
    FreeAll();
  }
  mask_ = table_.size() - 1;
  // The ring: buffer 0 is the head, every further one linked right after it.
  for (size_t i = 0; i < buffers_.size(); ++i) {
    const int idx = static_cast<int>(i);
    if (idx == 0) {
      buffers_[0].prev = buffers_[0].next = 0;
      head_ = 0;
    } else {
      const int after = buffers_[head_].next;
      buffers_[idx].prev = head_;
      buffers_[idx].next = after;
      buffers_[after].prev = idx;
      buffers_[head_].next = idx;
    }
  }
  if (static_cast<int>(buffers_.size()) < kMinBuffers || packed_.empty()) {
    FreeAll();
    Fail(kTooFewBuffersAllocated);
    return 0;
  }
  return static_cast<int>(buffers_.size());
}

void PagePool::FreeAll() {
  images_.clear();
  images_.shrink_to_fit();
  buffers_.clear();
  table_.clear();
  order_.clear();
  dirty_.clear();
  mask_ = 0;
  head_ = 0;
}

size_t PagePool::Home(const FileBlock* fb, int k, int32_t n) const {
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(fb));
  h ^= (static_cast<uint64_t>(static_cast<uint32_t>(n)) << 7) ^ static_cast<uint64_t>(k);
  h *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 32) & mask_;
}

int PagePool::Find(const FileBlock* fb, int k, int32_t n) const {
  if (table_.empty()) return -1;
  for (size_t i = Home(fb, k, n);; i = (i + 1) & mask_) {
    const int b = table_[i];
    if (b < 0) return -1;
    const Buffer& x = buffers_[b];
    if (x.owner == fb && x.page == n && x.key == k) return b;
  }
}

void PagePool::IndexInsert(int b) {
  const Buffer& x = buffers_[b];
  size_t i = Home(x.owner, x.key, x.page);
  while (table_[i] >= 0) i = (i + 1) & mask_;
  table_[i] = b;
}

void PagePool::IndexErase(int b) {
  const Buffer& x = buffers_[b];
  size_t i = Home(x.owner, x.key, x.page);
  while (table_[i] != b) i = (i + 1) & mask_;
  // Backward shift: move later entries of the probe run into the hole when their home allows.
  size_t j = i;
  for (;;) {
    j = (j + 1) & mask_;
    const int c = table_[j];
    if (c < 0) break;
    const Buffer& y = buffers_[c];
    const size_t home = Home(y.owner, y.key, y.page);
    // c may move to i when its home does not lie cyclically within (i, j].
    const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
    if (stays) continue;
    table_[i] = c;
    i = j;
  }
  table_[i] = -1;
}

void PagePool::Assign(int b, FileBlock* fb, int k, int32_t n) {
  Buffer& x = buffers_[b];
  x.owner = fb;
  x.page = n;
  x.key = static_cast<uint16_t>(k);
  IndexInsert(b);
}

void PagePool::Release(int b) {
  Buffer& x = buffers_[b];
  if (x.owner != nullptr) IndexErase(b);
  x.owner = nullptr;
  x.dirty = false;
  x.fresh = false;
  x.gave_up = false;
}

void PagePool::SetDirty(int b) {
  Buffer& x = buffers_[b];
  x.dirty = true;
  if (!x.listed) {
    x.listed = true;
    dirty_.push_back(b);  // capacity for every buffer was reserved
  }
}

void PagePool::MakeMostRecent(int b) {
  buffers_[b].stamp = ++clock_;
  if (buffers_[head_].prev == b) return;
  if (b == head_) {
    head_ = buffers_[head_].next;
    return;
  }
  Buffer& x = buffers_[b];
  buffers_[x.prev].next = x.next;
  buffers_[x.next].prev = x.prev;
  const int before = buffers_[head_].prev;
  x.prev = before;
  x.next = head_;
  buffers_[before].next = b;
  buffers_[head_].prev = b;
}

// Moves every owned buffer to the most recent end in ring order, so free buffers gather at
// the head and are reused first.
void PagePool::CollectFreeAtHead() {
  const size_t n = buffers_.size();
  std::vector<int>& order = order_;
  int b = head_;
  for (size_t i = 0; i < n; ++i) {
    order[i] = b;
    b = buffers_[b].next;
  }
  for (size_t i = 0; i < n; ++i) {
    if (buffers_[order[i]].owner != nullptr) MakeMostRecent(order[i]);
  }
}

bool PagePool::WritePage(int b) {
  Buffer& x = buffers_[b];
  x.dirty = false;
  FileBlock* fb = x.owner;
  const HeaderState& hs = fb->headers[x.key];
  size_t len = PackPage(images_[b]->image, hs.key_length, packed_.data());
  if (WriteAt(fb->index, SlotPosition(*fb, x.key, x.page), len, packed_.data())) {
    x.fresh = false;
    x.gave_up = false;
    return true;
  }
  // The file does not hold the image: it stays dirty, so the next flush or publish writes it
  // again instead of reporting the change stored.
  x.dirty = true;
  return false;
}

bool PagePool::ReadPage(int b, FileBlock* fb, int k, int32_t n) {
  const HeaderState& hs = fb->headers[k];
  if (!ReadAt(fb->index, SlotPosition(*fb, k, n), static_cast<size_t>(hs.slot_size),
              packed_.data())) {
    return false;
  }
  if (!UnpackPage(packed_.data(), hs.key_length, hs.items_per_page, &images_[b]->image)) {
    Fail(kDamagedChain);
    return false;
  }
  return true;
}

IndexPage* PagePool::GetPage(FileBlock* fb, int k, int32_t n) {
  if (buffers_.empty()) {
    Fail(kNotStarted);
    return nullptr;
  }
  if (n < 1 || n > fb->headers[k].slots_used) {
    Fail(kDamagedChain);
    return nullptr;
  }
  int b = Find(fb, k, n);
  if (b >= 0) {
    MakeMostRecent(b);
    return &images_[b]->image;
  }
  b = head_;
  Buffer& x = buffers_[b];
  if (x.owner != nullptr && x.dirty && !WritePage(b)) return nullptr;
  Release(b);
  if (!ReadPage(b, fb, k, n)) return nullptr;
  Assign(b, fb, k, n);
  MakeMostRecent(b);
  return &images_[b]->image;
}

IndexPage* PagePool::AllocatePage(FileBlock* fb, int k, int32_t* n) {
  int b = head_;
  Buffer& x = buffers_[b];
  if (x.owner != nullptr && x.dirty && !WritePage(b)) return nullptr;
  Release(b);
  if (!TakeSlot(*fb, k, n)) return nullptr;
  ++changes_;
  Assign(b, fb, k, *n);
  x.fresh = true;
  IndexPage& image = images_[b]->image;
  image.count = 0;
  image.leftmost = 0;
  MakeMostRecent(b);
  return &image;
}

void PagePool::FreePage(IndexPage* page) {
  const int b = page->buffer;
  Buffer& x = buffers_[b];
  if (x.owner == nullptr) return;
  ++changes_;
  // The link waits for the publish: until then the file's tree may still lead to this page.
  ReleaseSlotAt(*x.owner, x.key, x.page, false);
  Release(b);
  CollectFreeAtHead();
}

void PagePool::MarkDirty(IndexPage* page) {
  const int b = page->buffer;
  if (buffers_[b].owner != nullptr) {
    SetDirty(b);
    ++changes_;
  }
}

void PagePool::MarkDirtyGivingUp(IndexPage* page, int depth) {
  const int b = page->buffer;
  Buffer& x = buffers_[b];
  if (x.owner == nullptr) return;
  MarkDirty(page);
  x.gave_up = true;
  x.depth = static_cast<uint8_t>(std::clamp(depth, 0, 255));
}

size_t PagePool::CollectDirty(const FileBlock* fb) {
  std::vector<int>& mine = order_;
  size_t count = 0;
  size_t kept = 0;
  for (const int b : dirty_) {
    Buffer& x = buffers_[b];
    if (!x.dirty) {
      x.listed = false;
      continue;
    }
    dirty_[kept++] = b;
    if (x.owner == fb) mine[count++] = b;
  }
  dirty_.resize(kept);
  for (size_t i = 1; i < count; ++i) {
    const int b = mine[i];
    size_t j = i;
    for (; j > 0 && buffers_[mine[j - 1]].stamp > buffers_[b].stamp; --j) mine[j] = mine[j - 1];
    mine[j] = b;
  }
  return count;
}

bool PagePool::WriteDirtyPagesAndHeaders(FileBlock* fb) {
  // Every dirty buffer of fb, written in an order that keeps every key already in the file
  // reachable at each step, should the writer be stopped between two writes:
  //  1. the pages new to the tree (nothing in the file leads to them yet);
  //  2. the index headers: a new root (written in step 1) and a page count that covers the
  //     new pages, before any page in the file leads to a page beyond the old count;
  //  3. the pages that only gained items (a parent now leading to a new page, a sibling that
  //     took rotated or merged items);
  //  4. the headers whose root moved down to a page the file already holds, once that page
  //     holds what it took in;
  //  5. the pages that gave items up, parents before children;
  //  6. the chain links of pages the change freed (the link overwrites the page's head, so it
  //     waits until no page in the file leads there any more).
  // Each group keeps the least-recently-used order among itself, and the bytes each write
  // stores are the same as in any other order.
  std::vector<int>& mine = order_;
  const size_t count = CollectDirty(fb);
  // Rank in the write order: 0 new, 1 only gained, 2 + depth gave up. A stable insertion
  // sort keeps the least-recently-used order within a rank; a publish dirties a few pages.
  const auto rank = [this](int b) {
    const Buffer& x = buffers_[b];
    return x.fresh ? 0 : x.gave_up ? 2 + x.depth : 1;
  };
  for (size_t i = 1; i < count; ++i) {
    const int b = mine[i];
    size_t j = i;
    for (; j > 0 && rank(mine[j - 1]) > rank(b); --j) mine[j] = mine[j - 1];
    mine[j] = b;
  }
  size_t i = 0;
  const auto write_pages_below = [&](int limit) {
    for (; i < count && rank(mine[i]) < limit; ++i) {
      if (!WritePage(mine[i])) return false;
    }
    return true;
  };
  const auto write_headers = [&](bool root_after_gained) {
    for (int k = 1; k <= fb->key_count; ++k) {
      HeaderState& hs = fb->headers[k];
      if (!hs.header_dirty || hs.root_after_gained != root_after_gained) continue;
      hs.header_dirty = false;
      hs.header_written = true;
      if (!WriteIndexHeader(*fb, k)) {
        hs.header_dirty = true;
        return false;
      }
      hs.root_after_gained = false;
    }
    return true;
  };
  return write_pages_below(1) && write_headers(false) && write_pages_below(2) &&
         write_headers(true) && write_pages_below(INT_MAX) && WriteUnwrittenLinks(*fb);
}

void PagePool::DropBuffers(FileBlock* fb) {
  for (size_t b = 0; b < buffers_.size(); ++b) {
    if (buffers_[b].owner == fb) Release(static_cast<int>(b));
  }
  for (HeaderState& hs : fb->headers) hs.unwritten_links.clear();
}

void PagePool::DropIndexBuffers(FileBlock* fb, int k) {
  for (size_t b = 0; b < buffers_.size(); ++b) {
    if (buffers_[b].owner == fb && buffers_[b].key == k) Release(static_cast<int>(b));
  }
  fb->headers[static_cast<size_t>(k)].unwritten_links.clear();
}

bool PagePool::Holds(const FileBlock* fb, int k, int32_t n) const { return Find(fb, k, n) >= 0; }

}  // namespace isam
