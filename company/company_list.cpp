/*
 * Reads, writes and edits the company list. Each line is split at its first ';' and then at the
 * first '|' after it into a CompanyEntry, and FormatCompanyLine joins them back the same way. Call
 * EnsureCompanyList before LoadAndStoreToGrid: it keeps, converts or creates the file, and loading
 * then matches the remembered company from the settings to choose the current row. Slot edits
 * shift or swap the entries and set list_modified, which the dialog checks before SaveCompanyList.
 * All file access goes through config::CurrentEnv().
 */
#include "company/company_list.h"

#include <algorithm>
#include <utility>

#include "config/configuration.h"
#include "config/environment.h"
#include "config/lines.h"
#include "config/settings.h"
#include "platform/env.h"
#include "util/text.h"

namespace company {
namespace {

// The full path does not depend on the current directory.
std::string InStartup(const char* name) {
  return platform::JoinPath(config::StartupDirectory(), name);
}

void EnterStartupDirectory() {
  config::CurrentEnv()->SetCurrentDirectory(config::StartupDirectory());
}

// Rows a grid keeps below the top row when it scrolls a remembered row to the top.
constexpr int kScrollMargin = 6;

// Another program of the suite may hold the list for a moment without sharing it (while it
// rewrites it): such a read is tried again this many times in all, this far apart.
constexpr int kListReadAttempts = 10;
constexpr uint32_t kListRetryDelayMs = 100;

// Only sharing and lock violations are retried: attempts 1 to 10 with 100 ms between them, so at
// most nine sleeps. Success or any other error returns at once, and the last error is what is
// returned.
int ReadCompanyList(platform::Env* env, const std::string& path, config::LineTable* lines) {
  int err = platform::kErrNone;
  for (int attempt = 1;; ++attempt) {
    err = config::ReadLineTable(env, path, lines);
    const bool conflict =
        err == platform::kErrSharingViolation || err == platform::kErrLockViolation;
    if (!conflict || attempt == kListReadAttempts) break;
    env->SleepMs(kListRetryDelayMs);
  }
  return err;
}

}  // namespace

// The name ends at the first ';', so it never holds one. '|' is looked for only after it, so a '|'
// in the name stays in the name. Example: "Firm;D:\A|D:\T" gives "Firm", "D:\A" and "D:\T". A line
// of just ";" gives three empty fields and still returns true.
bool ParseCompanyLine(std::string_view line, CompanyEntry* entry) {
  const size_t semi = line.find(';');
  if (semi == std::string_view::npos) return false;
  const std::string_view rest = line.substr(semi + 1);
  const size_t bar = rest.find('|');
  entry->name = std::string(line.substr(0, semi));
  if (bar == std::string_view::npos) {
    entry->data_dir = std::string(rest);
    entry->template_dir.clear();
  } else {
    entry->data_dir = std::string(rest.substr(0, bar));
    entry->template_dir = std::string(rest.substr(bar + 1));
  }
  return true;
}

// Example: {"Firm", "D:\A", ""} gives "Firm;D:\A" with no '|'.
std::string FormatCompanyLine(const CompanyEntry& entry) {
  if (entry.IsEmpty()) return std::string();
  std::string line = entry.name + ";" + entry.data_dir;
  if (!entry.template_dir.empty()) line += "|" + entry.template_dir;
  return line;
}

// k is clamped to 1..90, then the view scrolls as little as needed. Example: 10 visible rows, top
// 1, k 15 gives top 6; k 3 with top 8 gives top 3.
void CompanyGrid::MakeCurrent(int k) {
  if (k < 1) k = 1;
  if (k > kSlotCount) k = kSlotCount;
  current_row = k;
  const int visible = visible_rows < 1 ? 1 : visible_rows;
  if (k < top_row) top_row = k;
  if (k >= top_row + visible) top_row = k - visible + 1;
}

// Each non-empty old line becomes an entry with an empty name. A read failure returns false, so
// the caller falls back to the default line.
bool ConvertCompanyListDef() {
  platform::Env* env = config::CurrentEnv();
  const std::string def = InStartup(kOldCompanyListFile);
  if (!env->FileExists(def)) return false;
  config::LineTable old_lines;
  if (config::ReadLineTable(env, def, &old_lines) != platform::kErrNone) return false;
  config::LineTable lines;
  for (const std::string& dir : old_lines) {
    if (!dir.empty()) lines.push_back(";" + dir);
  }
  return config::ReplaceFile(env, InStartup(kCompanyListFile),
                             config::JoinLinesCrLf(lines, /*skip_empty=*/false)) ==
         platform::kErrNone;
}

// The write result is not checked; success is judged by whether the file exists afterwards.
bool EnsureCompanyList(CompanyGrid* grid) {
  platform::Env* env = config::CurrentEnv();
  EnterStartupDirectory();
  const std::string ini = InStartup(kCompanyListFile);
  if (env->FileExists(ini)) return true;
  if (ConvertCompanyListDef()) return true;
  // The default entry has an empty name, and the just_created flag set below makes the dialog open
  // the editor on it.
  const std::string line = ";" + config::StartupDirectory() + kDefaultDataDirSuffix + "\r\n";
  platform::WriteWholeFile(env, ini, line);
  grid->just_created = true;
  return env->FileExists(ini);
}

int LoadAndStoreToGrid(CompanyGrid* grid) {
  platform::Env* env = config::CurrentEnv();
  EnterStartupDirectory();
  // Reset before any return, so a missing or unreadable file counts no entries.
  grid->count_set_up_entries = 0;
  const std::string ini = InStartup(kCompanyListFile);
  if (!env->FileExists(ini)) return platform::kErrNone;

  config::LoadConfiguration();
  const config::ConfigSettings& s = config::Settings();
  const std::string remembered_name = util::UpperCaseAscii(s.open_company_company);
  const std::string remembered_dir = util::UpperCaseAscii(s.open_company_dir);

  // A list that is there but cannot be read is not an empty list: the slots stay as they
  // are and the caller must not write the list back.
  config::LineTable lines;
  if (const int err = ReadCompanyList(env, ini, &lines); err != platform::kErrNone) return err;
  grid->remembered_slot = 0;
  // The table mirrors the file: a line without ';' (or a missing line) is an empty slot.
  grid->slots.fill(CompanyEntry());
  const int count = static_cast<int>(std::min<size_t>(lines.size(), kSlotCount));
  for (int k = 1; k <= count; ++k) {
    CompanyEntry entry;
    if (!ParseCompanyLine(lines[static_cast<size_t>(k - 1)], &entry)) continue;
    grid->Slot(k) = entry;
    // A match needs both name and data directory equal, ignoring ASCII case. A later match
    // overrides an earlier one.
    if (util::UpperCaseAscii(entry.name) == remembered_name &&
        util::UpperCaseAscii(entry.data_dir) == remembered_dir) {
      grid->MakeCurrent(k);
      grid->remembered_slot = k;
    }
    if (!entry.data_dir.empty()) ++grid->count_set_up_entries;
  }
  // Example: a remembered row 40 with 10 visible rows is first scrolled to top 31 by MakeCurrent,
  // then put at the top (40). For row 88, 88 + 6 is not below 91, so top stays 79. Row 1 never
  // moves.
  if (grid->current_row != 1 && grid->top_row != 1 &&
      grid->current_row + kScrollMargin < kSlotCount + 1) {
    grid->top_row = grid->current_row;
  }
  grid->auto_select_checked = grid->remembered_slot != 0 && s.open_company_select;
  return platform::kErrNone;
}

// skip_empty false keeps empty slots as empty lines, so positions survive.
int SaveCompanyList(const CompanyGrid& grid) {
  config::LineTable lines;
  lines.reserve(kSlotCount);
  for (const CompanyEntry& entry : grid.slots) lines.push_back(FormatCompanyLine(entry));
  return config::ReplaceFile(config::CurrentEnv(), InStartup(kCompanyListFile),
                             config::JoinLinesCrLf(lines, /*skip_empty=*/false));
}

// Slots r..89 move down one; whatever was in slot 90 is lost and slot r becomes empty.
void InsertSlot(CompanyGrid* grid) {
  const int r = grid->current_row;
  for (int k = kSlotCount; k > r; --k) grid->Slot(k) = grid->Slot(k - 1);
  grid->Slot(r) = CompanyEntry();
  grid->list_modified = true;
}

void DeleteSlot(CompanyGrid* grid) {
  const int r = grid->current_row;
  for (int k = r; k < kSlotCount; ++k) grid->Slot(k) = grid->Slot(k + 1);
  grid->Slot(kSlotCount) = CompanyEntry();
  grid->list_modified = true;
}

namespace {

// Swaps two slots and keeps remembered_slot on the same company, then moves the current row with
// the moved entry.
void Exchange(CompanyGrid* grid, int from, int to) {
  std::swap(grid->Slot(from), grid->Slot(to));
  if (grid->remembered_slot == from) {
    grid->remembered_slot = to;
  } else if (grid->remembered_slot == to) {
    grid->remembered_slot = from;
  }
  grid->MakeCurrent(to);
}

}  // namespace

void MoveSlotUp(CompanyGrid* grid) {
  if (grid->current_row > 1) Exchange(grid, grid->current_row, grid->current_row - 1);
  grid->list_modified = true;
}

void MoveSlotDown(CompanyGrid* grid) {
  if (grid->current_row < kSlotCount) Exchange(grid, grid->current_row, grid->current_row + 1);
  grid->list_modified = true;
}

// The marker is found with a plain, case-sensitive search in the data directory.
bool IsNoCompanyOrDemoOnly(const CompanyGrid& grid) {
  int count = 0;
  bool demo = false;
  for (const CompanyEntry& entry : grid.slots) {
    if (entry.data_dir.empty()) continue;
    ++count;
    if (entry.data_dir.find(kDemoMarker) != std::string::npos) demo = true;
  }
  return count == 0 || (count == 1 && demo);
}

}  // namespace company
