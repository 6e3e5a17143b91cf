// The structural checker: an independent reading of the data, index and coordination file
// layouts. See verify.h for the contract.
#include "isam/verify.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "platform/env.h"

namespace isam {
namespace {

// Ends a free chain, whether read from the data header, a free record's first four bytes, an index
// header or a free page's first four bytes.
constexpr int32_t kEndOfChain = -1;

// A hostile file could produce a defect for every page; the list stops growing here.
constexpr size_t kMaxDefects = 500;

// Little-endian: p[0] is the least significant byte; bytes 01 00 00 00 give 1, and FF FF FF FF
// give -1 after the cast to signed.
int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}
// Little-endian 16-bit value; bytes 3E 00 give 62.
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Streams every argument into one string through a fold expression; a uint8_t would stream as a
// character, which is why callers cast single bytes to int first.
template <typename... Args>
std::string Cat(const Args&... args) {
  std::ostringstream out;
  (out << ... << args);
  return out.str();
}

// Key bytes for a message: printable ASCII as is, everything else as \xHH.
std::string Quote(const std::string& key) {
  std::string out = "\"";
  for (unsigned char c : key) {
    // The quote and the backslash are escaped as well, so the quoted text cannot be mistaken for
    // its delimiters; bytes 'a', 0x01 give "a\x01".
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // Five bytes hold the four characters of \xHH and the terminating zero.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out + "\"";
}

// An open file with its size, read only in whole, bounds-checked pieces.
struct Source {
  std::unique_ptr<platform::File> file;
  uint64_t size = 0;

  // Tests offset first and then compares length with size - offset, so offset + length is never
  // formed and cannot overflow; with size 100, Has(96, 4) is true, Has(97, 4) and Has(101, 0) are
  // false.
  bool Has(uint64_t offset, uint64_t length) const {
    return offset <= size && length <= size - offset;
  }
  // Fails without reading when no file is open or the range lies outside the file; a short read
  // also counts as a failure.
  bool Read(uint64_t offset, void* buf, size_t length) const {
    if (!file || !Has(offset, length)) return false;
    size_t got = 0;
    return file->Read(offset, buf, length, &got) == 0 && got == length;
  }
};

// Returns the platform error, 0 on success; when the size cannot be taken the handle is dropped,
// so every later Read on this source returns false.
int OpenSource(platform::Env* env, const std::string& path, Source* src) {
  int err = env->OpenFile(path, platform::OpenMode::kReadOnly, &src->file);
  if (err != 0) return err;
  err = src->file->Size(&src->size);
  if (err != 0) src->file.reset();
  return err;
}

// One item as read from an index page, together with its page and position for messages.
struct Key {
  std::string text;
  int32_t ref = 0;
  int32_t page = 0;
  int item = 0;  // 1-based position on its page
};

// Keeps the run's state in members and writes every finding into the caller's VerifyResult; one
// object serves one Run, and its destructor closes what that run opened.
class Checker {
 public:
  // A null env falls back to the default environment.
  Checker(platform::Env* env, const VerifyOptions& options, VerifyResult* result)
      : env_(env ? env : platform::Env::Default()), options_(options), r_(*result) {}

  // Only sources that hold an open file are handed back to the environment to close.
  ~Checker() {
    for (Source* s : {&dat_, &ix_, &dia_}) {
      if (s->file) env_->CloseFile(std::move(s->file));
    }
  }

  // Examines everything (only_index 0) or walks one index for a listing.
  void Run(const std::string& name, int only_index, const KeyVisitor* visit) {
    // A null visitor, as in a full check, means keys are only counted, not reported.
    visit_ = visit;
    SetFileNames names = NamesOfSet(name);
    SetFacts& f = r_.facts;
    f.data_path = names.data;
    f.index_path = names.index;
    f.coord_path = names.coord;
    // A failing name check ends the run before any file is opened.
    if (CheckSetFileNames(names) != 0) {
      Unreadable(Cat("the set name ", name,
                     " gives file names that lose their extensions to the 64-character cut"));
      return;
    }

    // Without the data header nothing else can be located. The index file is read only for key
    // counts 1..kMaxIndexes, so a set without keys, or with a damaged count, has no index facts;
    // failing to open it ends the run.
    if (!ReadDataHeader()) return;
    if (f.key_count > 0 && f.key_count <= kMaxIndexes && !ReadIndexHeaders()) return;
    // ListIndexKeys passes -1 for any k below 1, which fails this test just as an index number
    // past the headers read does.
    if (only_index != 0 && (only_index < 1 || only_index > static_cast<int>(f.indexes.size()))) {
      r_.readable = false;
      r_.error =
          Cat("the set has no index ", only_index, " (it has ", f.indexes.size(), " indexes)");
      return;
    }
    // A listing walks the record chain only when references are checked, since CheckRecordRef
    // reads the record_free_ marks the chain walk fills.
    if (only_index == 0 || options_.check_record_refs) CheckRecordChain();
    for (IndexFacts& ix : f.indexes) {
      if (only_index != 0 && ix.number != only_index) continue;
      // A damaged header hides the page layout, so its index cannot be walked; in a full check the
      // defect was reported while reading headers, in a listing it makes the set unreadable.
      if (!ix.header_ok) {
        if (only_index != 0) {
          r_.readable = false;
          r_.error = Cat("index ", ix.number, " has a damaged header");
        }
        continue;
      }
      WalkIndex(ix);
    }
    // The index file size and the coordination file are examined only in a full check.
    if (only_index != 0) return;
    CheckIndexFileSize();
    ReadCoordinationFile();
  }

 private:
  // Counts every defect but keeps at most kMaxDefects texts, adding one closing note when the
  // 501st arrives; later defects only raise the count.
  void Defect(const std::string& text) {
    ++defect_total_;
    if (r_.defects.size() < kMaxDefects) {
      r_.defects.push_back(text);
    } else if (defect_total_ == kMaxDefects + 1) {
      r_.defects.push_back("further defects were found and are not listed");
    }
  }

  // Returns false so that callers can write return Unreadable(...).
  bool Unreadable(const std::string& why) {
    r_.readable = false;
    r_.error = why;
    return false;
  }

  // ---- data file ------------------------------------------------------------------------

  bool ReadDataHeader() {
    SetFacts& f = r_.facts;
    int err = OpenSource(env_, f.data_path, &dat_);
    if (err != 0)
      return Unreadable(Cat("cannot open the data file ", f.data_path, " (error ", err, ")"));
    f.data_size = dat_.size;
    uint8_t h[kDataHeaderBytes];
    // A file shorter than kDataHeaderBytes has no header, which makes the whole set unreadable.
    if (!dat_.Read(0, h, sizeof h)) {
      return Unreadable(Cat("the data file ", f.data_path, " is ", f.data_size,
                            " bytes long, too short for its 21-byte header"));
    }
    // Set only once the header is read; every later problem in the data file is a defect, not
    // unreadability.
    r_.readable = true;
    f.first_free = GetI32(h + kDhFirstFree);
    f.free_count = GetI32(h + kDhFreeCount);
    f.records_used = GetI32(h + kDhRecordsUsed);
    f.record_length = GetI32(h + kDhRecordLength);
    f.key_count_raw = GetI32(h + kDhKeyCount);
    // The key count is kept twice: the raw four bytes, and the low byte alone, which every check
    // below uses.
    f.key_count = h[kDhKeyCount];
    f.in_use = h[kDhInUse];

    record_length_ok_ = f.record_length >= kMinRecordLength;
    if (!record_length_ok_) {
      Defect(Cat("data header: record length ", f.record_length, " is below 21"));
    }
    if (f.records_used < 0)
      Defect(Cat("data header: records used is negative (", f.records_used, ")"));
    if (f.key_count > kMaxIndexes) {
      Defect(Cat("data header: ", f.key_count, " indexes, more than 100"));
    }
    if (f.in_use != 0 && !options_.ignore_in_use) {
      Defect(Cat("data header: the in-use byte is ", static_cast<int>(f.in_use),
                 ": a writer left changes that were never published"));
    }
    // Slot 0 holds the header, so n records take n + 1 slots; 10 records of 50 bytes need 550
    // bytes.
    if (record_length_ok_ && f.records_used >= 0) {
      uint64_t expected =
          (static_cast<uint64_t>(f.records_used) + 1) * static_cast<uint64_t>(f.record_length);
      if (f.data_size < expected) {
        Defect(Cat("data file is ", f.data_size, " bytes, too short for ", f.records_used,
                   " records of ", f.record_length, " bytes (", expected, " bytes)"));
      } else if (f.data_size > expected && !(options_.ignore_in_use && f.in_use != 0)) {
        Defect(Cat("data file is ", f.data_size, " bytes, longer than the ", expected,
                   " bytes of its ", f.records_used, " records"));
      }
    }
    return true;
  }

  // Follows the free chain from the header through each free record's first four bytes, marking
  // each slot in record_free_ so that index items referring to free records can be found.
  void CheckRecordChain() {
    SetFacts& f = r_.facts;
    // Without a usable length or count the slot offsets are unknown, and record_free_ stays empty.
    if (!record_length_ok_ || f.records_used < 0) return;
    const uint64_t length = static_cast<uint64_t>(f.record_length);
    const int64_t in_file = static_cast<int64_t>(f.data_size / length);  // slots present
    // Tracks the smaller of the header's count and the slots present; record_free_ gets one entry
    // more so that it is indexed by record number directly.
    const int64_t tracked = std::min<int64_t>(f.records_used, in_file);
    record_free_.assign(static_cast<size_t>(tracked) + 1, 0);
    record_chain_ok_ = true;

    int32_t cur = f.first_free;
    std::string from = "the data header";
    while (cur != kEndOfChain) {
      // Links are 1-based record numbers; 0 and every negative value other than the end mark fall
      // outside.
      if (cur < 1 || cur > f.records_used) {
        Defect(Cat("record free chain: link ", cur, " from ", from, " is outside 1..",
                   f.records_used));
        record_chain_ok_ = false;
        break;
      }
      if (cur > tracked) {
        Defect(Cat("record free chain: record ", cur, " lies beyond the end of the data file"));
        record_chain_ok_ = false;
        break;
      }
      // A slot seen before means the chain loops; stopping here keeps the walk finite.
      if (record_free_[cur]) {
        Defect(Cat("record free chain: record ", cur, " is reached twice (a cycle)"));
        record_chain_ok_ = false;
        break;
      }
      record_free_[cur] = 1;
      ++f.free_found;
      uint8_t link[4];
      // Record n starts at n × length, since slot 0 is the header; its first four bytes hold the
      // next link.
      if (!dat_.Read(static_cast<uint64_t>(cur) * length, link, sizeof link)) {
        Defect(Cat("record free chain: record ", cur, " cannot be read"));
        record_chain_ok_ = false;
        break;
      }
      from = Cat("record ", cur);
      cur = GetI32(link);
    }
    // Counts are compared only after a complete walk; a broken chain has already been reported.
    if (record_chain_ok_ && f.free_found != f.free_count) {
      Defect(Cat("record free chain: the header counts ", f.free_count,
                 " free records, the chain holds ", f.free_found));
    }
  }

  // ---- index headers --------------------------------------------------------------------

  bool ReadIndexHeaders() {
    SetFacts& f = r_.facts;
    int err = OpenSource(env_, f.index_path, &ix_);
    if (err != 0) {
      return Unreadable(Cat("cannot open the index file ", f.index_path, " (error ", err, ")"));
    }
    f.index_present = true;
    f.index_size = ix_.size;
    // Row 0 of the index file holds one header per index, each in a slot as wide as that index's
    // page; row_offset is where the index's slot starts in every row.
    int64_t offset = 0;
    all_headers_ok_ = true;
    for (int k = 1; k <= f.key_count; ++k) {
      IndexFacts ix;
      ix.number = k;
      ix.row_offset = offset;
      uint8_t h[kIndexHeaderBytes];
      if (!ix_.Read(static_cast<uint64_t>(offset), h, sizeof h)) {
        Defect(Cat("index ", k, ": the index file ends inside its header"));
        all_headers_ok_ = false;
        f.indexes.push_back(ix);
        break;
      }
      ix.first_free = GetI32(h + kIhFirstFree);
      ix.free_count = GetI32(h + kIhFreeCount);
      ix.pages_used = GetI32(h + kIhPagesUsed);
      ix.page_size = GetI32(h + kIhPageSize);
      ix.root = GetI32(h + kIhRoot);
      ix.duplicates = h[kIhDuplicates];
      ix.key_count = GetI32(h + kIhKeyCount);
      ix.items_per_page_raw = GetU16(h + kIhItemsPerPage);
      CheckIndexHeader(ix);
      f.indexes.push_back(ix);
      if (!ix.header_ok) {
        // A damaged page size hides where the following headers start.
        all_headers_ok_ = false;
        // Later headers are not searched for, only named as lost.
        if (k < f.key_count) {
          Defect(Cat("indexes ", k + 1, "..", f.key_count,
                     " cannot be located behind the damaged header of index ", k));
        }
        break;
      }
      // row_size becomes the sum of the page sizes, and row_count the largest pages_used, since
      // each row holds one page of every index.
      offset += ix.page_size;
      f.row_count = std::max<int64_t>(f.row_count, ix.pages_used);
    }
    f.row_size = offset;
    return true;
  }

  // The open's header check: items per page at most 62 (0 read as 62), and a page size that
  // is exactly 6 + items per page x (key length + 9) for a key length of 1..100.
  void CheckIndexHeader(IndexFacts& ix) {
    int items = ix.items_per_page_raw == 0 ? kItemsPerPage : ix.items_per_page_raw;
    int key_length = 0;
    // KeyLengthOf derives the key length from page size and items per page; only kOk lets the
    // header count as sound.
    switch (KeyLengthOf(ix.page_size, static_cast<uint16_t>(ix.items_per_page_raw), &key_length)) {
      case PageShape::kOk:
        break;
      case PageShape::kTooManyItems:
        Defect(Cat("index ", ix.number, ": header holds ", items, " items per page, more than 62"));
        return;
      case PageShape::kSizeMismatch:
        Defect(Cat("index ", ix.number, ": page size ", ix.page_size, " does not fit ", items,
                   " items per page"));
        return;
      case PageShape::kKeyLengthOutside:
        Defect(Cat("index ", ix.number, ": page size ", ix.page_size,
                   " gives a key length outside 1..100"));
        return;
    }
    // header_ok is set only here; the defects below are reported without stopping the walk.
    ix.items_per_page = items;
    ix.key_length = key_length;
    ix.header_ok = true;
    if (ix.pages_used < 0) {
      Defect(Cat("index ", ix.number, ": pages used is negative (", ix.pages_used, ")"));
    }
    if (ix.duplicates > 1) {
      Defect(Cat("index ", ix.number, ": duplicates flag is ", static_cast<int>(ix.duplicates),
                 ", not 0 or 1"));
    }
  }

  void CheckIndexFileSize() {
    SetFacts& f = r_.facts;
    // Needs every header, since one missing header leaves row_size short.
    if (!f.index_present || !all_headers_ok_ || f.row_size <= 0) return;
    // Row 0 holds the headers, then come row_count rows of pages; two indexes with page sizes 100
    // and 200 and at most 5 pages give 6 × 300 = 1800 bytes.
    uint64_t expected = static_cast<uint64_t>(f.row_count + 1) * static_cast<uint64_t>(f.row_size);
    if (f.index_size < expected) {
      Defect(Cat("index file is ", f.index_size, " bytes, too short for ", f.row_count + 1,
                 " rows of ", f.row_size, " bytes (", expected, " bytes)"));
    } else if (f.index_size > expected && !(options_.ignore_in_use && f.in_use != 0)) {
      Defect(Cat("index file is ", f.index_size, " bytes, not the ", expected, " bytes of ",
                 f.row_count + 1, " rows of ", f.row_size, " bytes"));
    }
  }

  // ---- one index: tree and free chain ---------------------------------------------------

  struct Walk {
    IndexFacts* ix = nullptr;
    int key_length = 0;
    int items = 0;
    bool dup = false;
    std::vector<uint8_t> state;  // per page: 0 unseen, 1 in the tree, 2 on the free chain
    int leaf_depth = 0;          // 0 until the first leaf
  };

  // Page p lies in row p at the index's slot offset; with a row of 300 bytes and a row_offset of
  // 100, page 2 starts at 700.
  uint64_t PageOffset(const IndexFacts& ix, int32_t page) const {
    return static_cast<uint64_t>(page) * static_cast<uint64_t>(r_.facts.row_size) +
           static_cast<uint64_t>(ix.row_offset);
  }

  // Keys compare by their bytes; only in an index with duplicates does the record number break
  // ties, so equal texts there must still ascend by record.
  int Compare(const Walk& w, const Key& a, const Key& b) const {
    int c = a.text.compare(b.text);  // unsigned bytes, then the shorter first
    if (c != 0) return c < 0 ? -1 : 1;
    if (!w.dup) return 0;
    return a.ref < b.ref ? -1 : (a.ref > b.ref ? 1 : 0);
  }

  static std::string Describe(const Key& k) {
    return Cat("item ", k.item, " of page ", k.page, " (key ", Quote(k.text), ", record ", k.ref,
               ")");
  }

  // Reports a defect unless `low` sorts strictly below `high`.
  void CheckBelow(const Walk& w, const Key& low, const Key& high) {
    int c = Compare(w, low, high);
    if (c < 0) return;
    std::string where = Cat("index ", w.ix->number, ": ");
    // Equal under a duplicates index means key and record are both the same.
    if (c == 0 && w.dup) {
      Defect(where + Cat(Describe(low), " and ", Describe(high), " store the same key and record"));
    } else if (c == 0) {
      Defect(where + Cat(Describe(low), " and ", Describe(high),
                         " hold equal keys in an index without duplicates"));
    } else {
      Defect(where + Cat(Describe(low), " sorts after ", Describe(high)));
    }
  }

  // Walks the tree from the root, marking its pages 1 in w.state, then the page free chain,
  // marking 2, and finally compares what was found with the header's counts.
  void WalkIndex(IndexFacts& ix) {
    const SetFacts& f = r_.facts;
    Walk w;
    w.ix = &ix;
    w.key_length = ix.key_length;
    w.items = ix.items_per_page;
    w.dup = ix.duplicates != 0;
    const int64_t rows_in_file =
        f.row_size > 0 ? static_cast<int64_t>(f.index_size / f.row_size) : 0;
    // Negative pages_used clips to zero and the range to the rows the file holds; w.state is
    // indexed by page number, so it gets one entry more.
    const int64_t tracked = std::max<int64_t>(0, std::min<int64_t>(ix.pages_used, rows_in_file));
    w.state.assign(static_cast<size_t>(tracked) + 1, 0);

    // A root of 0 means an empty tree; the depth then stays 0.
    if (ix.root != 0) WalkPage(w, ix.root, 0, 1, nullptr, nullptr);
    ix.depth = w.leaf_depth;

    // The free chain of pages.
    bool chain_ok = true;
    int32_t cur = ix.first_free;
    std::string from = "the header";
    while (cur != kEndOfChain) {
      std::string where = Cat("index ", ix.number, ": page free chain: ");
      if (cur < 1 || cur > ix.pages_used) {
        Defect(where + Cat("link ", cur, " from ", from, " is outside 1..", ix.pages_used));
        chain_ok = false;
        break;
      }
      uint8_t link[4];
      // A page past the tracked range lies beyond the file even when its number is within
      // pages_used.
      if (static_cast<size_t>(cur) >= w.state.size() ||
          !ix_.Read(PageOffset(ix, cur), link, sizeof link)) {
        Defect(where + Cat("page ", cur, " lies beyond the end of the index file"));
        chain_ok = false;
        break;
      }
      // The tree was walked first, so a page already marked 1 would belong to both.
      if (w.state[cur] == 1) {
        Defect(where + Cat("page ", cur, " is also part of the tree"));
        chain_ok = false;
        break;
      }
      if (w.state[cur] == 2) {
        Defect(where + Cat("page ", cur, " is reached twice (a cycle)"));
        chain_ok = false;
        break;
      }
      w.state[cur] = 2;
      ++ix.free_pages;
      from = Cat("page ", cur);
      cur = GetI32(link);
    }
    if (chain_ok && ix.free_pages != ix.free_count) {
      Defect(Cat("index ", ix.number, ": the header counts ", ix.free_count,
                 " free pages, the free chain holds ", ix.free_pages));
    }
    // Every used page must be either in the tree or on the free chain; pages_used 7 with 5 tree
    // pages and 1 free page reports the page neither holds.
    if (ix.pages_used >= 0 && ix.tree_pages + ix.free_pages != ix.pages_used) {
      Defect(Cat("index ", ix.number, ": ", ix.pages_used, " pages used, but the tree holds ",
                 ix.tree_pages, " and the free chain ", ix.free_pages));
    }
    // keys_found counts the items of every page the tree walk reached.
    if (ix.keys_found != ix.key_count) {
      Defect(Cat("index ", ix.number, ": the header counts ", ix.key_count,
                 " keys, the tree holds ", ix.keys_found));
    }
    ix.walked = true;
  }

  // Checks page `page` (reached from `parent`, 0 for the root) at `depth` and its subtree,
  // whose keys must lie strictly between `lower` and `upper` (nullptr: unbounded).
  void WalkPage(Walk& w, int32_t page, int32_t parent, int depth, const Key* lower,
                const Key* upper) {
    IndexFacts& ix = *w.ix;
    const std::string where = Cat("index ", ix.number, ": ");
    const std::string what =
        parent == 0 ? Cat("root page ", page) : Cat("page ", page, " (child of page ", parent, ")");
    // A page number outside 1..pages_used is reported and not followed.
    if (page < 1 || page > ix.pages_used) {
      Defect(where + Cat(what, " is outside 1..", ix.pages_used));
      return;
    }
    const uint64_t offset = PageOffset(ix, page);
    if (static_cast<size_t>(page) >= w.state.size() ||
        !ix_.Has(offset, static_cast<uint64_t>(ix.page_size))) {
      Defect(where + Cat(what, " lies beyond the end of the index file"));
      return;
    }
    // A page reached a second time is reported and not walked again, which also ends any cycle.
    if (w.state[page] != 0) {
      Defect(where + Cat(what, " is reached twice"));
      return;
    }
    // Bounds the recursion; kMaxPathDepth is the depth the message states.
    if (depth > kMaxPathDepth) {
      Defect(where + Cat(what, " lies at depth ", depth, ", deeper than 8 levels"));
      return;
    }
    // Marked before reading, so a page that cannot be read still counts as a tree page and is not
    // reported as unused.
    w.state[page] = 1;
    ++ix.tree_pages;

    std::vector<uint8_t> bytes(static_cast<size_t>(ix.page_size));
    if (!ix_.Read(offset, bytes.data(), bytes.size())) {
      Defect(where + Cat(what, " cannot be read"));
      return;
    }
    const int count = GetU16(bytes.data() + kPageCountOffset);
    const int32_t leftmost = GetI32(bytes.data() + kPageLeftmostOffset);
    // More items than the header allows would read past the page, so the page is left there.
    if (count > w.items) {
      Defect(where + Cat(what, " holds ", count, " items, more than ", w.items, " per page"));
      return;
    }
    // The root may hold any number of items but none; every other page needs at least half, so 31
    // with 62 items per page.
    if (parent == 0 && count == 0) {
      Defect(where + Cat(what, " holds no items"));
    } else if (parent != 0 && count < w.items / 2) {
      Defect(where + Cat(what, " holds ", count, " items, fewer than ", w.items / 2));
    }

    // A leaf has no leftmost child; its items must then have no right children either, while in an
    // inner page each item needs one.
    const bool leaf = leftmost == 0;
    std::vector<Key> keys(static_cast<size_t>(count));
    std::vector<int32_t> children(static_cast<size_t>(count));
    // Items have a fixed size, the index's key length plus kItemHeadBytes, whatever the key's own
    // length byte says.
    const size_t item_size = static_cast<size_t>(w.key_length + kItemHeadBytes);
    for (int i = 0; i < count; ++i) {
      const uint8_t* it = bytes.data() + kPageHeadBytes + static_cast<size_t>(i) * item_size;
      Key& k = keys[i];
      k.ref = GetI32(it + kItemRefOffset);
      k.page = page;
      k.item = i + 1;
      children[i] = GetI32(it + kItemChildOffset);
      int m = it[kItemKeyLengthOffset];
      if (m > w.key_length) {
        Defect(where + Cat("item ", i + 1, " of page ", page, " has key length ", m,
                           ", more than the index's ", w.key_length));
        // Clipped so that the key text never reaches into the next item.
        m = w.key_length;
      }
      k.text.assign(reinterpret_cast<const char*>(it + kItemHeadBytes), static_cast<size_t>(m));
      if (leaf && children[i] != 0) {
        Defect(where +
               Cat("item ", i + 1, " of leaf page ", page, " has the right child ", children[i]));
      } else if (!leaf && children[i] == 0) {
        Defect(where + Cat("item ", i + 1, " of page ", page,
                           " has no right child although the page has a leftmost child"));
      }
      CheckRecordRef(ix, k);
    }

    // Order within the page and against the bounds given by the parent.
    for (int i = 0; i < count; ++i) {
      // The first item is checked against the bound the parent gave, the others against their
      // predecessor.
      const Key* before = i == 0 ? lower : &keys[i - 1];
      if (before) CheckBelow(w, *before, keys[i]);
    }
    // Only the last item needs the upper bound, since the items already ascend.
    if (upper && count > 0) CheckBelow(w, keys[count - 1], *upper);

    // Every leaf must lie at the depth of the first leaf reached.
    if (leaf) {
      if (w.leaf_depth == 0) {
        w.leaf_depth = depth;
      } else if (depth != w.leaf_depth) {
        Defect(where + Cat("leaf page ", page, " lies at depth ", depth, ", other leaves at depth ",
                           w.leaf_depth));
      }
    } else {
      // The leftmost subtree lies between the parent's lower bound and this page's first key.
      WalkPage(w, leftmost, page, depth + 1, lower, count > 0 ? &keys[0] : upper);
    }
    // In order: the leftmost subtree, then each key followed by its right subtree, so a sound tree
    // reaches the visitor in ascending order.
    for (int i = 0; i < count; ++i) {
      ++ix.keys_found;
      if (visit_) (*visit_)(keys[i].text, keys[i].ref);
      if (!leaf && children[i] != 0) {
        // The right child of item i lies between key i and key i + 1; the last one is bounded by
        // this page's upper bound.
        WalkPage(w, children[i], page, depth + 1, &keys[i], i + 1 < count ? &keys[i + 1] : upper);
      }
    }
  }

  void CheckRecordRef(const IndexFacts& ix, const Key& k) {
    if (!options_.check_record_refs || !record_length_ok_) return;
    const SetFacts& f = r_.facts;
    if (k.ref < 1 || k.ref > f.records_used) {
      Defect(Cat("index ", ix.number, ": ", Describe(k), " refers outside records 1..",
                 f.records_used));
    } else if (static_cast<size_t>(k.ref) < record_free_.size() && record_free_[k.ref]) {
      Defect(Cat("index ", ix.number, ": ", Describe(k), " refers to a free record slot"));
    }
  }

  // ---- coordination file ----------------------------------------------------------------

  void ReadCoordinationFile() {
    SetFacts& f = r_.facts;
    // The mailbox size depends on the key count, so a damaged count leaves the coordination file
    // unexamined.
    if (f.key_count > kMaxIndexes) return;
    f.mailbox_size = MailboxSizeFor(f.key_count);
    if (!env_->FileExists(f.coord_path)) {
      f.coord_state = CoordState::kMissing;
      return;
    }
    int err = OpenSource(env_, f.coord_path, &dia_);
    if (err != 0) {
      Defect(Cat("cannot open the coordination file ", f.coord_path, " (error ", err, ")"));
      return;
    }
    f.coord_size = dia_.size;
    // A one-byte file counts as clean.
    if (dia_.size == 1) {
      f.coord_state = CoordState::kClean;
      return;
    }
    uint8_t mark[2];
    // Offset 1 holds either the user-area mark or the first journal entry's code.
    if (dia_.Read(1, mark, sizeof mark) && GetU16(mark) == kUserAreaMark) {
      // Guarded so that a file shorter than kUserAreaOffset gives an empty area instead of a
      // wrapped-around size.
      const uint64_t area = dia_.size >= kUserAreaOffset ? dia_.size - kUserAreaOffset : 0;
      const uint64_t positions = area / static_cast<uint64_t>(f.mailbox_size);
      // Needs more than one position and an exact multiple; 40-byte mailboxes in a 120-byte area
      // give 3 positions.
      if (positions > 1 && positions * static_cast<uint64_t>(f.mailbox_size) == area) {
        f.coord_state = CoordState::kUserArea;
        f.area_positions = static_cast<int64_t>(positions);
        CountPendingMailboxes();
      } else {
        f.coord_state = CoordState::kBadArea;
        Defect(Cat("coordination file: its user area of ", area,
                   " bytes is not a whole number (above 1) of ", f.mailbox_size,
                   "-byte mailboxes; the next open rebuilds it"));
      }
      return;
    }
    f.coord_state = CoordState::kJournal;
    Defect(
        "coordination file: it holds a journal of an interrupted change; the next open "
        "replays it");
    CheckJournal();
  }

  void CountPendingMailboxes() {
    SetFacts& f = r_.facts;
    std::vector<uint8_t> area(static_cast<size_t>(dia_.size - kUserAreaOffset));
    if (!dia_.Read(kUserAreaOffset, area.data(), area.size())) return;
    // Position 0 is not counted; a mailbox with any nonzero byte counts as pending.
    for (int64_t s = 1; s < f.area_positions; ++s) {
      const auto* box = area.data() + s * f.mailbox_size;
      if (std::any_of(box, box + f.mailbox_size, [](uint8_t b) { return b != 0; })) {
        ++f.pending_mailboxes;
      }
    }
  }

  // Walks the journal's entries as a replay would and reports what would stop it.
  void CheckJournal() {
    SetFacts& f = r_.facts;
    // Journal entries start right after the first byte of the file.
    uint64_t at = 1;
    for (;;) {
      uint8_t head[4];
      if (!dia_.Read(at, head, 2)) return;  // the end of the file ends the journal
      const uint16_t code = GetU16(head);
      if (code == kUserAreaMark) return;
      uint64_t length = 0;
      // A header entry has a fixed size; its index number sits in bytes 2..3 and must not exceed
      // the key count.
      if (code == kJournalHeaderEntry) {
        length = kJournalHeaderEntryBytes;
        if (!dia_.Read(at, head, 4)) return;
        const int k = GetU16(head + 2);
        if (k > f.key_count) {
          Defect(Cat("coordination file: the journal entry at offset ", at,
                     " restores the header of index ", k, ", which the set does not have"));
          return;
        }
      } else if (code >= 1 && code <= kItemsPerPage) {
        if (!dia_.Read(at, head, 4)) return;
        const int k = GetU16(head + 2);
        if (k < 1 || k > static_cast<int>(f.indexes.size()) || !f.indexes[k - 1].header_ok) {
          Defect(Cat("coordination file: the journal entry at offset ", at,
                     " restores a page of index ", k, ", which the set does not have"));
          return;
        }
        length = kJournalPageEntryFixed +
                 static_cast<uint64_t>(code) * (f.indexes[k - 1].key_length + kItemHeadBytes);
      } else {
        Defect(Cat("coordination file: the journal entry at offset ", at, " starts with code ",
                   code, "; the journal cannot be replayed"));
        return;
      }
      // An entry cut off by the end of the file is not counted.
      if (!dia_.Has(at, length)) return;  // cut off inside the entry: the replay stops there
      ++f.journal_entries;
      at += length;
    }
  }

  platform::Env* env_;
  VerifyOptions options_;
  VerifyResult& r_;
  const KeyVisitor* visit_ = nullptr;
  // The data, index and coordination files, each opened at most once per run.
  Source dat_, ix_, dia_;
  // Guards the record-chain walk and every record-reference check.
  bool record_length_ok_ = false;
  bool record_chain_ok_ = false;
  // False as soon as one index header is missing or damaged; the index file size is then not
  // checked.
  bool all_headers_ok_ = false;
  std::vector<uint8_t> record_free_;  // 1 for a record on the free chain
  size_t defect_total_ = 0;
};

}  // namespace

// Any value outside the enum's cases gives "unknown".
const char* CoordStateName(CoordState state) {
  switch (state) {
    case CoordState::kMissing:
      return "missing";
    case CoordState::kClean:
      return "clean";
    case CoordState::kUserArea:
      return "user area";
    case CoordState::kBadArea:
      return "damaged user area";
    case CoordState::kJournal:
      return "journal";
  }
  return "unknown";
}

// A full check: every file of the set, with the caller's options.
VerifyResult VerifyDataFileSet(platform::Env* env, const std::string& name,
                               const VerifyOptions& options) {
  VerifyResult result;
  Checker(env, options, &result).Run(name, 0, nullptr);
  return result;
}

// A listing: ignore_in_use is set so an unfinished writer's in-use byte and extra data bytes raise
// no defects; k below 1 becomes -1, so Run reports a missing index instead of running a full
// check.
VerifyResult ListIndexKeys(platform::Env* env, const std::string& name, int k,
                           const KeyVisitor& visit) {
  VerifyResult result;
  VerifyOptions options;
  options.ignore_in_use = true;
  Checker(env, options, &result).Run(name, k < 1 ? -1 : k, &visit);
  return result;
}

}  // namespace isam
