// Damaged and hostile sets: each case spoils a few bytes of a sound set (headers, page counts,
// page numbers, chains, key lengths, cut files, journal entries) and then drives the open and
// a fixed round of lookups, walks, reads and changes through the engine. Every step must end
// with success or a code of the engine's table, never a crash, an endless loop or an access
// outside a buffer (the test is meant to pass under the address sanitizer), and the first
// failing step must be the one, with the code, that the damage calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "isam/isam.h"
#include "isam/test_set_fixture.h"
#include "isam/verify.h"
#include "platform/env.h"

namespace isam {
namespace {

using namespace fixture;

constexpr int32_t kRecLen = 32;
constexpr size_t kPage1 = PageSize(10);  // index 1: key length 10, unique
constexpr size_t kPage2 = PageSize(4);   // index 2: key length 4, duplicates
constexpr size_t kRow = kPage1 + kPage2;
constexpr size_t kIx2 = kPage1;  // row offset of index 2
constexpr int kWalkLimit = 2000;

// Header field offsets.
constexpr size_t kFirstFree = 0, kFreeCount = 4, kUsed = 8, kPageSizeAt = 12, kRoot = 16,
                 kKeyCountAt = 22, kItems = 26;

size_t PagePos(int k, int32_t n) { return static_cast<size_t>(n) * kRow + (k == 1 ? 0 : kIx2); }

const std::set<int32_t>& KnownCodes() {
  static const std::set<int32_t> codes = {
      0,     9900,  9901,  9903,  9904,  9908,  10000, 10010, 10020, 10030, 10050, 10055, 10060,
      10070, 10075, 10080, 10090, 10100, 10120, 10121, 10122, 10125, 10135, 10140, 10150, 10160,
      10164, 10170, 10180, 10200, 10220, 10230, 10250, 10306, 10310, 10322, 10330, 10340, 10341,
      10342, 10355, 10356, 10360, 10397, 10398, 10399, 10445, 10450, 10451, 10455};
  return codes;
}

struct Files {
  std::string dat, ix, dia;
};

struct Damage {
  const char* what;
  std::function<void(Files&)> damage;
  const char* step;  // first failing step, "" when the set stays usable, nullptr: any
  int32_t code;
  // For a set that stays usable: the checker finds it sound after the round of changes.
  bool sound_after = true;
};

struct Outcome {
  std::string step;  // first step that did not succeed ("" when all did)
  int32_t code = 0;
};

std::string Key1(int i) { return "KEY" + std::to_string(1000 + i); }
std::string Key2(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%04d", i);
  return b;
}

class DamagedSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngine();
    ASSERT_EQ(StartEngine(2, 16), 16);
    BuildSoundSet();
  }
  void TearDown() override {
    StopEngine();
    ResetEngine();
  }

  // 100 records, index 1 with a key for each (a root over two leaves), index 2 grown to 70
  // keys and cut back to 30 (a root leaf, with freed pages on its chain), records 96..100
  // deleted (a chain of five).
  void BuildSoundSet() {
    set_.Create(kRecLen, {{10, 0}, {4, 1}});
    FileBlock* fb = set_.Open();
    ASSERT_NE(fb, nullptr);
    LockDataFile(fb);
    const std::string rec(kRecLen, '\0');
    for (int i = 0; i < 100; ++i) {
      int32_t n = 0;
      AddRecord(fb, n, rec.data());
      InsertKey(fb, 1, n, Key1(i));
      if (i < 70) InsertKey(fb, 2, n, Key2(i));
      ASSERT_TRUE(StatusOk()) << StatusCode();
    }
    for (int i = 30; i < 70; ++i) RemoveKey(fb, 2, i + 1, Key2(i));
    for (int n = 96; n <= 100; ++n) DeleteRecord(fb, n);
    ASSERT_TRUE(StatusOk()) << StatusCode();
    UnlockDataFile(fb);
    CloseDataFile(fb);
    ASSERT_TRUE(StatusOk()) << StatusCode();
    sound_ = Files{Slurp(set_.dat()), Slurp(set_.ix()), Slurp(set_.dia())};
    ASSERT_GT(I32(sound_.ix, kIx2 + kFreeCount), 0) << "index 2 has freed pages";
    ASSERT_EQ(I32(sound_.ix, kRoot), 3) << "index 1 is a root over two leaves";
  }

  // Runs the open and the round of operations; every status must be in the table.
  Outcome Exercise() {
    Outcome out;
    auto step = [&](const std::string& name) {
      const int32_t code = StatusOk() ? 0 : StatusCode();
      EXPECT_TRUE(KnownCodes().count(code)) << name << " gave " << code;
      EXPECT_EQ(StatusOk(), code == 0) << name;
      if (code != 0 && code != 10200 && code != 10220 && code != 10230 && code != 10250 &&
          out.step.empty()) {
        out.step = name;
        out.code = code;
      }
    };
    FileBlock* fb = nullptr;
    OpenDataFile(fb, set_.base(), false);
    step("open");
    if (fb == nullptr) {
      EXPECT_FALSE(StatusOk());
      return out;
    }
    int32_t n = 0;
    for (const std::string& key : {Key1(0), Key1(42), Key1(99), Key1(150), std::string("A")}) {
      LookupKey(fb, 1, n, key);
      step("lookup");
    }
    for (const std::string& key : {Key2(0), Key2(29), Key2(150), std::string("A")}) {
      LookupKey(fb, 2, n, key);
      step("lookup");
    }
    for (uint16_t k : {1, 2}) {
      std::string key;
      FirstKey(fb, k, n, key);
      int walked = 0;
      while (StatusOk() && ++walked < kWalkLimit) NextKey(fb, k, n, key);
      EXPECT_LT(walked, kWalkLimit) << "walk of index " << k << " does not end";
      step("walk");
    }
    // The engine reads whole records of the length in the set's header into the caller's
    // buffer; a header damaged to a larger length must not make it write past the buffer
    // (Windows refuses such a read outright, where POSIX only reads to the end of the file).
    std::string rec(static_cast<size_t>(std::clamp(RecordLength(fb), kRecLen, int32_t{1} << 20)),
                    '\0');
    for (int32_t r = 1; r <= std::min(RecordsUsed(fb), 120); ++r) {
      ReadRecord(fb, r, rec.data());
      step("read");
    }
    LockDataFile(fb);
    step("lock");
    rec.assign(static_cast<size_t>(kRecLen), '\0');  // the first four bytes are the engine's
    for (int i = 0; i < 3; ++i) {
      AddRecord(fb, n, rec.data());
      step("add");
    }
    for (int i = 0; i < 90; ++i) {
      InsertKey(fb, 1, 200 + i, "NEW" + std::to_string(1000 + i));
      step("insert");
      InsertKey(fb, 2, 200 + i, Key2(100 + i));
      step("insert");
    }
    for (int i = 0; i < 90; i += 2) {
      RemoveKey(fb, 1, 0, Key1(i));
      step("remove");
      RemoveKey(fb, 2, 200 + i, Key2(100 + i));
      step("remove");
    }
    DeleteRecord(fb, 1);
    step("delete");
    UnlockDataFile(fb);
    step("unlock");
    CloseDataFile(fb);
    step("close");
    return out;
  }

  void Check(const Damage& c) {
    SCOPED_TRACE(c.what);
    Files f = sound_;
    c.damage(f);
    Spill(set_.dat(), f.dat);
    Spill(set_.ix(), f.ix);
    Spill(set_.dia(), f.dia);
    const Outcome out = Exercise();
    if (c.step == nullptr) return;
    EXPECT_EQ(out.step, c.step);
    EXPECT_EQ(out.code, c.code);
    if (out.step.empty() && c.sound_after) {
      const VerifyResult r = VerifyDataFileSet(platform::Env::Default(), set_.base());
      EXPECT_TRUE(r.Sound()) << (r.defects.empty() ? r.error : r.defects[0]);
    }
  }

  ScratchSet set_{"damaged"};
  Files sound_;
};

// Index 2 replaced by a chain of ten pages of one item each, every page the leftmost child of
// the one before: deeper than any key path.
void DeepChain(Files& f) {
  for (int32_t n = 1; n <= 10; ++n) {
    Page p;
    p.leftmost = n < 10 ? n + 1 : 0;
    p.items.push_back(K(1000 - n));
    if (f.ix.size() < PagePos(2, n) + kPage2) f.ix.resize(static_cast<size_t>(n + 1) * kRow, '\0');
    Patch(f.ix, PagePos(2, n), EncodePage(p, 4));
  }
  IxHeader h;
  h.pages_used = 10;
  h.page_size = static_cast<int32_t>(kPage2);
  h.root = 1;
  h.duplicates = 1;
  h.key_count = 10;
  Patch(f.ix, kIx2, EncodeHeader(h));
}

// A set of one empty index whose header claims `items` items per page of key length 10.
void OddItemsPerPage(Files& f, uint16_t items) {
  Patch(f.dat, 16, LE32(1));
  IxHeader h;
  h.page_size = items * 19 + 6;
  h.items_per_page = items;
  f.ix = EncodeHeader(h);
}

std::string HeaderEntry(uint16_t k, const std::string& image28, int32_t marker) {
  return LE16(1000) + LE16(k) + image28 + LE32(marker);
}
std::string PageEntry(uint16_t k, int32_t page) {
  Page p;
  p.items.push_back(Item{"HOSTILE", 1, 0});
  const std::string packed = EncodePage(p, 10);
  return LE16(1) + LE16(k) + std::string(2, '\0') + packed.substr(6) + LE32(page) + LE32(0);
}

TEST_F(DamagedSetTest, EveryDamageEndsInAStatus) {
  const int32_t ix1_used = I32(sound_.ix, kUsed);
  const int32_t ix2_root = I32(sound_.ix, kIx2 + kRoot);
  const int32_t ix2_free = I32(sound_.ix, kIx2 + kFirstFree);
  const int32_t ix1_left = I32(sound_.ix, PagePos(1, 3) + 2);  // root's leftmost child
  const std::string data_header = sound_.dat.substr(0, 28);
  const std::string ix1_header = sound_.ix.substr(0, 28);
  const Damage cases[] = {
      // The data header.
      {"record length 0", [](Files& f) { Patch(f.dat, 12, LE32(0)); }, "open", 10020},
      {"record length 20", [](Files& f) { Patch(f.dat, 12, LE32(20)); }, "open", 10020},
      {"record length negative", [](Files& f) { Patch(f.dat, 12, LE32(-32)); }, "open", 10020},
      {"record length beyond the file", [](Files& f) { Patch(f.dat, 12, LE32(100000)); }, "read",
       10070},
      {"101 indexes", [](Files& f) { Patch(f.dat, 16, LE32(101)); }, "open", 10060},
      {"255 indexes", [](Files& f) { Patch(f.dat, 16, LE32(255)); }, "open", 10060},
      {"3 indexes: the third header is page bytes", [](Files& f) { Patch(f.dat, 16, LE32(3)); },
       "open", 10120},
      {"no index", [](Files& f) { Patch(f.dat, 16, LE32(0)); }, "lookup", 10164},
      {"in use", [](Files& f) { f.dat[20] = 1; }, "open", 10010},
      {"records used beyond the file", [](Files& f) { Patch(f.dat, 8, LE32(1000)); }, "read",
       10070},
      {"records used negative", [](Files& f) { Patch(f.dat, 8, LE32(-5)); }, "add", 10170},
      {"first free 0", [](Files& f) { Patch(f.dat, 0, LE32(0)); }, "add", 10170},
      {"first free beyond records used", [](Files& f) { Patch(f.dat, 0, LE32(5000)); }, "add",
       10170},
      {"free count 0 under a chain", [](Files& f) { Patch(f.dat, 4, LE32(0)); }, "add", 10170},
      {"free count at the top", [](Files& f) { Patch(f.dat, 4, LE32(0x7FFFFFFF)); }, nullptr,
       10170},
      {"record chain links to itself", [](Files& f) { Patch(f.dat, 100 * kRecLen, LE32(100)); },
       "add", 10170},
      {"record chain cycle of two",
       [](Files& f) {
         Patch(f.dat, 99 * kRecLen, LE32(100));
         Patch(f.dat, 4, LE32(50));
       },
       "add", 10170},
      // Index headers.
      {"page size one byte off", [](Files& f) { Patch(f.ix, kPageSizeAt, LE32(kPage1 + 1)); },
       "open", 10120},
      {"page size of key length 101",
       [](Files& f) { Patch(f.ix, kPageSizeAt, LE32(62 * 110 + 6)); }, "open", 10121},
      {"page size of key length 0", [](Files& f) { Patch(f.ix, kPageSizeAt, LE32(62 * 9 + 6)); },
       "open", 10121},
      {"page size negative", [](Files& f) { Patch(f.ix, kPageSizeAt, LE32(-1184)); }, "open",
       10120},
      {"63 items per page", [](Files& f) { Patch(f.ix, kItems, LE16(63)); }, "open", 10122},
      {"0 items per page is read as 62", [](Files& f) { Patch(f.ix, kItems, LE16(0)); }, "", 0},
      {"root beyond pages used", [](Files& f) { Patch(f.ix, kRoot, LE32(5000)); }, "lookup", 10170},
      {"root negative", [](Files& f) { Patch(f.ix, kRoot, LE32(-3)); }, "lookup", 10170},
      {"pages used beyond the file, root there",
       [](Files& f) {
         Patch(f.ix, kUsed, LE32(100000));
         Patch(f.ix, kRoot, LE32(99999));
       },
       "lookup", 10070},
      {"pages used negative", [](Files& f) { Patch(f.ix, kUsed, LE32(-1)); }, "lookup", 10170},
      {"index 2: first free beyond pages used",
       [](Files& f) { Patch(f.ix, kIx2 + kFirstFree, LE32(5000)); }, "insert", 10170},
      {"index 2: first free negative", [](Files& f) { Patch(f.ix, kIx2 + kFirstFree, LE32(-7)); },
       "insert", 10170},
      {"index 2: free page links to itself",
       [=](Files& f) { Patch(f.ix, PagePos(2, ix2_free), LE32(ix2_free)); }, "insert", 10170},
      {"key count nonsense", [](Files& f) { Patch(f.ix, kKeyCountAt, LE32(-77)); }, "", 0, false},
      // Pages.
      {"63 items in a leaf", [=](Files& f) { Patch(f.ix, PagePos(1, ix1_left), LE16(63)); },
       "lookup", 10170},
      {"65535 items in the root", [](Files& f) { Patch(f.ix, PagePos(1, 3), LE16(0xFFFF)); },
       "lookup", 10170},
      {"key length byte above the key length",
       [=](Files& f) { f.ix[PagePos(1, ix1_left) + 6 + 8] = 11; }, "lookup", 10170},
      {"key length byte 255 in index 2",
       [=](Files& f) { f.ix[PagePos(2, ix2_root) + 6 + 8] = '\xFF'; }, "lookup", 10170},
      {"child beyond pages used", [](Files& f) { Patch(f.ix, PagePos(1, 3) + 2, LE32(77)); },
       "lookup", 10170},
      {"child 0 under a root", [](Files& f) { Patch(f.ix, PagePos(1, 3) + 10, LE32(0)); }, nullptr,
       0},
      {"root is its own child", [](Files& f) { Patch(f.ix, PagePos(1, 3) + 2, LE32(3)); }, "lookup",
       10170},
      {"a leaf points back at the root",
       [=](Files& f) { Patch(f.ix, PagePos(1, ix1_left) + 2, LE32(3)); }, "lookup", 10170},
      {"a path deeper than eight levels", DeepChain, "lookup", 10170},
      // Keys out of order: a walk must not go round between them for ever.
      {"index 2: two keys of the root leaf swapped",
       [=](Files& f) {
         const size_t item = 4 + 9;  // key length 4
         const size_t first = PagePos(2, ix2_root) + 6 + 8;
         std::string a = f.ix.substr(first, 5), b = f.ix.substr(first + item, 5);
         Patch(f.ix, first, b);
         Patch(f.ix, first + item, a);
       },
       "walk", 10170},
      {"one item per page", [](Files& f) { OddItemsPerPage(f, 1); }, "lookup", 10164},
      {"three items per page", [](Files& f) { OddItemsPerPage(f, 3); }, "lookup", 10164},
      // Cut files.
      {"data file cut inside its header", [](Files& f) { f.dat.resize(10); }, "open", 10070},
      {"data file cut after its header", [](Files& f) { f.dat.resize(50); }, "read", 10070},
      {"index file empty", [](Files& f) { f.ix.clear(); }, "open", 10070},
      {"index file cut inside index 2's header", [](Files& f) { f.ix.resize(kIx2 + 10); }, "open",
       10070},
      {"index file cut inside the first page row", [](Files& f) { f.ix.resize(kRow + 100); },
       "lookup", 10070},
      {"index file cut before its last row", [=](Files& f) { f.ix.resize(ix1_used * kRow); },
       "lookup", 10070},
      {"coordination file empty", [](Files& f) { f.dia.clear(); }, "", 0},
      {"coordination file of two bytes", [](Files& f) { f.dia = std::string("\0\xD0", 2); }, "", 0},
      {"user area cut", [](Files& f) { f.dia.resize(500); }, "", 0},
      {"user area of one mailbox", [](Files& f) { f.dia.resize(4); }, "", 0},
      {"coordination file of 0xFF bytes", [](Files& f) { f.dia.assign(1004, '\xFF'); }, "open",
       10180},
      // Journal entries.
      {"page entry for index 0", [](Files& f) { f.dia = std::string(1, '\0') + PageEntry(0, 1); },
       "open", 10180},
      {"page entry for index 3", [](Files& f) { f.dia = std::string(1, '\0') + PageEntry(3, 1); },
       "open", 10180},
      {"page entry for index 65535",
       [](Files& f) { f.dia = std::string(1, '\0') + PageEntry(0xFFFF, 1); }, "open", 10180},
      {"page entry for page 0", [](Files& f) { f.dia = std::string(1, '\0') + PageEntry(1, 0); },
       "open", 10180},
      {"page entry for page -1", [](Files& f) { f.dia = std::string(1, '\0') + PageEntry(1, -1); },
       "open", 10180},
      {"page entry for a page beyond the file",
       [](Files& f) { f.dia = std::string(1, '\0') + PageEntry(1, 100000); }, "open", 10180},
      {"header entry for index 3",
       [=](Files& f) { f.dia = std::string(1, '\0') + HeaderEntry(3, ix1_header, -2); }, "open",
       10180},
      {"header entry changing the record length",
       [=](Files& f) {
         std::string image = data_header;
         Patch(image, 12, LE32(64));
         f.dia = std::string(1, '\0') + HeaderEntry(0, image, -2);
       },
       "open", 10180},
      {"header entry changing a page size",
       [=](Files& f) {
         std::string image = ix1_header;
         Patch(image, kPageSizeAt, LE32(kPage2));
         f.dia = std::string(1, '\0') + HeaderEntry(1, image, -2);
       },
       "open", 10180},
      {"header entry whose slot marker names slot 0",
       [=](Files& f) {
         std::string image = data_header;
         Patch(image, 0, LE32(0));
         f.dia = std::string(1, '\0') + HeaderEntry(0, image, 7);
       },
       "open", 10180},
      {"header entry whose slot marker names a slot beyond the file",
       [=](Files& f) {
         std::string image = data_header;
         Patch(image, 0, LE32(70000));
         f.dia = std::string(1, '\0') + HeaderEntry(0, image, 7);
       },
       "open", 10180},
      {"header entry restoring a root beyond the index",
       [=](Files& f) {
         std::string image = ix1_header;
         Patch(image, kRoot, LE32(4444));
         f.dia = std::string(1, '\0') + HeaderEntry(1, image, -2);
       },
       "lookup", 10170},
  };
  for (const Damage& c : cases) Check(c);
}

// Every defect the checker reports about a set, in one line each.
std::string Defects(const VerifyResult& r) {
  std::string all = r.error;
  for (const std::string& d : r.defects) all += d + "\n";
  return all;
}

// A cycle in the free chain of index pages, with a free count that lets it go round: the
// split that would take a page of the tree from the chain a second time stops with 10170
// before it changes anything, so the tree stays whole and only the chain is reported.
TEST_F(DamagedSetTest, FreePageChainCycleIsNotHandedOutTwice) {
  const int32_t ix2_free = I32(sound_.ix, kIx2 + kFirstFree);
  const int32_t next = I32(sound_.ix, PagePos(2, ix2_free));
  ASSERT_GT(next, 0);
  const auto cycle = [=](Files& f) {
    Patch(f.ix, PagePos(2, next), LE32(ix2_free));
    Patch(f.ix, kIx2 + kFreeCount, LE32(40));
  };
  {
    Files f = sound_;
    cycle(f);
    Spill(set_.dat(), f.dat);
    Spill(set_.ix(), f.ix);
    Spill(set_.dia(), f.dia);
    const VerifyResult before = VerifyDataFileSet(platform::Env::Default(), set_.base());
    EXPECT_NE(Defects(before).find("is reached twice (a cycle)"), std::string::npos)
        << Defects(before);
  }
  Check({"index 2: free chain cycle of two", cycle, "insert", 10170});

  // The tree pages are exactly what the checker walks: no page serves twice, every key is in
  // order, and the set is not marked as left half-changed. Only the chain is wrong.
  const VerifyResult after = VerifyDataFileSet(platform::Env::Default(), set_.base());
  ASSERT_TRUE(after.readable) << after.error;
  EXPECT_FALSE(after.defects.empty());
  for (const std::string& d : after.defects) {
    EXPECT_TRUE(d.find("free") != std::string::npos || d.find("pages used") != std::string::npos)
        << d;
  }
  EXPECT_EQ(after.facts.in_use, 0);
  EXPECT_EQ(after.facts.indexes[1].keys_found, after.facts.indexes[1].key_count);
}

// The same for records: with added records whose first four bytes read as a valid end of
// chain, only the guard keeps the chain 100 -> 99 -> 100 from giving record 100 out again
// over the record just stored there. The chain is refused as soon as a link leads back to
// record 100, before record 99 is given out.
TEST_F(DamagedSetTest, RecordChainCycleIsNotHandedOutTwice) {
  Files f = sound_;
  Patch(f.dat, 99 * kRecLen, LE32(100));
  Patch(f.dat, 4, LE32(50));
  Spill(set_.dat(), f.dat);
  Spill(set_.ix(), f.ix);
  Spill(set_.dia(), f.dia);
  FileBlock* fb = nullptr;
  OpenDataFile(fb, set_.base(), false);
  ASSERT_TRUE(StatusOk()) << StatusCode();
  LockDataFile(fb);
  std::string rec(kRecLen, 'r');
  Patch(rec, 0, LE32(-1));
  std::vector<int32_t> given;
  for (int i = 0; i < 3; ++i) {
    int32_t n = 0;
    rec[4] = static_cast<char>('a' + i);
    AddRecord(fb, n, rec.data());
    if (!StatusOk()) {
      EXPECT_EQ(StatusCode(), 10170);
      break;
    }
    given.push_back(n);
  }
  EXPECT_EQ(given, (std::vector<int32_t>{100}));
  std::string back(kRecLen, '\0');
  ReadRecord(fb, 100, back.data());
  EXPECT_EQ(back[4], 'a') << "record 100 was overwritten";
  UnlockDataFile(fb);
  CloseDataFile(fb);
  EXPECT_TRUE(StatusOk()) << StatusCode();
}

// A header that counts records or pages the files do not hold would place the next new slot
// far beyond the end of the file and grow it by as much. The add and the insert that would
// take such a slot stop with 10170, and neither file grows.
TEST_F(DamagedSetTest, SlotsCountedBeyondTheFileAreNeverWritten) {
  struct Case {
    const char* what;
    std::function<void(Files&)> damage;
    bool insert;  // the damage is met by a key insert (else by a record add)
  };
  // No free record, so the add takes slot `used` + 1 (the file holds records 1..100).
  const auto records_used = [](int32_t used) {
    return [used](Files& f) {
      Patch(f.dat, 0, LE32(-1));
      Patch(f.dat, 4, LE32(0));
      Patch(f.dat, 8, LE32(used));
    };
  };
  const Case cases[] = {
      {"records used far beyond the data file", records_used(0x7FFF0000), false},
      {"records used one beyond the data file", records_used(101), false},
      {"index 1: pages used far beyond the index file, no free page",
       [](Files& f) { Patch(f.ix, kUsed, LE32(0x7FFF0000)); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files f = sound_;
    c.damage(f);
    Spill(set_.dat(), f.dat);
    Spill(set_.ix(), f.ix);
    Spill(set_.dia(), f.dia);
    FileBlock* fb = nullptr;
    OpenDataFile(fb, set_.base(), false);
    ASSERT_TRUE(StatusOk()) << StatusCode();
    LockDataFile(fb);
    ASSERT_TRUE(StatusOk()) << StatusCode();
    int32_t code = 0;
    if (c.insert) {
      // Keys beyond the last one fill the right leaf until it splits and needs a new page.
      for (int i = 0; i < 200 && code == 0; ++i) {
        InsertKey(fb, 1, 1, "ZZ" + std::to_string(1000 + i));
        code = StatusOk() ? 0 : StatusCode();
      }
    } else {
      const std::string rec(kRecLen, 'r');
      int32_t n = 0;
      AddRecord(fb, n, rec.data());
      code = StatusOk() ? 0 : StatusCode();
    }
    EXPECT_EQ(code, 10170);
    UnlockDataFile(fb);
    CloseDataFile(fb);
    EXPECT_EQ(Slurp(set_.dat()).size(), f.dat.size());
    EXPECT_EQ(Slurp(set_.ix()).size(), f.ix.size());
  }
}

}  // namespace
}  // namespace isam
