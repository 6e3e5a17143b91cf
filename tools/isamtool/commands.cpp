/*
 * Runs isamtool's info, check, keys and create commands on an ISAM data file set and turns each
 * outcome into printed text, JSON or key lines and an exit code (kExitOk, kExitFailure or
 * kExitDefects). Each command first wraps the set name in a SetFolder, which makes the set's
 * folder the working directory for as long as the command runs. Info, check and keys hand the
 * relative name to the engine's verifier or key lister, and then call ShowAsGiven so the reported
 * paths read as the user typed them. Create parses the LEN:DUP index specs into a descriptor
 * array, starts the engine, creates the set and stops the engine again. Keys are printed through
 * EscapeKey.
 */
#include "tools/isamtool/commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "isam/isam.h"
#include "isam/status.h"
#include "isam/verify.h"
#include "platform/cp874.h"
#include "platform/env.h"

namespace isamtool {
namespace {

// Passed as the second argument of StartEngine in RunCreate.
constexpr int kToolPageBuffers = 8;
// Passed as the mode argument of StartEngine in RunCreate.
constexpr uint8_t kNetworkMode = 2;

// Bytes in these two ranges are the code page 874 bytes that EscapeKey converts to UTF-8; bytes
// 0xDB–0xDE and 0xFC–0xFF fall outside them and are printed as \xNN.
bool IsThaiByte(unsigned char c) { return (c >= 0xA1 && c <= 0xDA) || (c >= 0xDF && c <= 0xFB); }

void PrintDefects(const isam::VerifyResult& r, std::ostream& out) {
  for (const std::string& d : r.defects) out << "defect: " << d << "\n";
}

nlohmann::json IndexJson(const isam::IndexFacts& ix) {
  nlohmann::json j = {
      {"number", ix.number},
      {"first_free", ix.first_free},
      {"free_count", ix.free_count},
      {"pages_used", ix.pages_used},
      {"page_size", ix.page_size},
      {"root", ix.root},
      {"duplicates", ix.duplicates},
      {"key_count", ix.key_count},
      {"items_per_page_stored", ix.items_per_page_raw},
      {"items_per_page", ix.items_per_page},
      {"key_length", ix.key_length},
      {"row_offset", ix.row_offset},
      {"header_ok", ix.header_ok},
  };
  // Tree facts exist only when the checker walked this index, so the "tree" object is left out
  // otherwise.
  if (ix.walked) {
    j["tree"] = {{"depth", ix.depth},
                 {"pages", ix.tree_pages},
                 {"free_pages", ix.free_pages},
                 {"keys", ix.keys_found}};
  }
  return j;
}

// Every section is written even for an unreadable set, with "error" added, so a JSON reader always
// finds the same keys.
nlohmann::json InfoJson(const isam::VerifyResult& r) {
  const isam::SetFacts& f = r.facts;
  nlohmann::json j;
  j["readable"] = r.readable;
  if (!r.readable) j["error"] = r.error;
  j["data"] = {{"path", f.data_path},
               {"size", f.data_size},
               {"first_free", f.first_free},
               {"free_count", f.free_count},
               {"records_used", f.records_used},
               {"record_length", f.record_length},
               {"key_count", f.key_count},
               {"key_count_stored", f.key_count_raw},
               {"in_use", f.in_use},
               {"free_chain_length", f.free_found}};
  j["index"] = {{"path", f.index_path},
                {"present", f.index_present},
                {"size", f.index_size},
                {"row_size", f.row_size},
                {"row_count", f.row_count}};
  // Written as an empty array rather than left out when the set has no indexes.
  j["indexes"] = nlohmann::json::array();
  for (const auto& ix : f.indexes) j["indexes"].push_back(IndexJson(ix));
  j["coordination"] = {{"path", f.coord_path},
                       {"state", isam::CoordStateName(f.coord_state)},
                       {"size", f.coord_size},
                       {"slot_size", f.mailbox_size},
                       {"mailboxes", f.area_positions},
                       {"pending_mailboxes", f.pending_mailboxes},
                       {"journal_entries", f.journal_entries}};
  j["defects"] = r.defects;
  return j;
}

// Called only for readable results; for an unreadable set RunInfo prints just the error.
void InfoText(const isam::VerifyResult& r, std::ostream& out) {
  const isam::SetFacts& f = r.facts;
  out << "data file " << f.data_path << " (" << f.data_size << " bytes)\n";
  out << "  record length  " << f.record_length << "\n"
      << "  records used   " << f.records_used << "\n"
      << "  first free     " << f.first_free << "\n"
      << "  free records   " << f.free_count << " (chain holds " << f.free_found << ")\n"
      << "  indexes        " << f.key_count << "\n"
      << "  in use         " << static_cast<int>(f.in_use) << "\n";
  if (f.index_present) {
    out << "index file " << f.index_path << " (" << f.index_size << " bytes, row size "
        << f.row_size << ", " << f.row_count << " page rows)\n";
  }
  for (const auto& ix : f.indexes) {
    out << "index " << ix.number << ": ";
    if (ix.header_ok) {
      out << "key length " << ix.key_length << ", " << (ix.duplicates ? "duplicates" : "unique")
          << ", " << ix.items_per_page << " items per page, page size " << ix.page_size
          << ", row offset " << ix.row_offset << "\n";
    } else {
      out << "damaged header (page size " << ix.page_size << ", items per page "
          << ix.items_per_page_raw << ")\n";
    }
    out << "  keys " << ix.key_count << ", root " << ix.root << ", pages used " << ix.pages_used
        << ", first free " << ix.first_free << ", free pages " << ix.free_count << "\n";
    if (ix.walked) {
      out << "  tree: depth " << ix.depth << ", " << ix.tree_pages << " pages, " << ix.keys_found
          << " keys; free chain " << ix.free_pages << " pages\n";
    }
  }
  out << "coordination file " << f.coord_path << ": " << isam::CoordStateName(f.coord_state);
  // A missing coordination file adds nothing more, a user area adds its mailbox counts without a
  // byte size, and every other state ends with the file's byte size.
  switch (f.coord_state) {
    case isam::CoordState::kMissing:
      break;
    case isam::CoordState::kUserArea:
      out << ", " << f.area_positions << " mailboxes of " << f.mailbox_size << " byte(s), "
          << f.pending_mailboxes << " with pending changes";
      break;
    case isam::CoordState::kJournal:
      out << ", " << f.journal_entries << " complete entries";
      // The journal case falls through on purpose, so its entry count is followed by the byte
      // size.
      [[fallthrough]];
    default:
      out << " (" << f.coord_size << " bytes)";
  }
  out << "\n";
  // Only the count is printed here; RunCheck prints the list.
  if (!r.defects.empty()) out << r.defects.size() << " defect(s); run check for the list\n";
}

// Accepts exactly "DIGITS:0" or "DIGITS:1" with a length from 0 to 255. For example, "12:1" gives
// length 12 and dup 1. ":1" fails because the colon comes first, "12:10" and "1:2:1" fail because
// more than one character follows the first colon, and "256:0" fails the range check.
bool ParseIndexSpec(const std::string& def, uint8_t* length, uint8_t* dup) {
  size_t colon = def.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 2 != def.size()) return false;
  const char d = def[colon + 1];
  if (d != '0' && d != '1') return false;
  int value = 0;
  for (size_t i = 0; i < colon; ++i) {
    if (def[i] < '0' || def[i] > '9') return false;
    value = value * 10 + (def[i] - '0');
    // The check runs after every digit, so a long string of digits stops at the first value above
    // 255 before the int could overflow.
    if (value > 255) return false;
  }
  *length = static_cast<uint8_t>(value);
  *dup = static_cast<uint8_t>(d - '0');
  return true;
}

// Reads the engine's current status, so RunCreate calls this before it calls StopEngine.
void EngineError(const char* what, std::ostream& err) {
  const int32_t code = isam::StatusCode();
  err << "isamtool: " << what << " failed with engine status " << code << ": "
      << StatusSentence(code) << "\n";
}

}  // namespace

// Turns each whole run of Thai bytes into UTF-8, doubles each backslash, keeps printable ASCII as
// it is and writes every other byte as \xNN in upper-case hex. For example, the bytes 'A', 0x01,
// '\' come out as A\x01\\. Doubling the backslash keeps a real backslash apart from an escape.
std::string EscapeKey(const std::string& key) {
  std::string out;
  size_t i = 0;
  while (i < key.size()) {
    const unsigned char c = static_cast<unsigned char>(key[i]);
    if (IsThaiByte(c)) {
      size_t end = i;
      while (end < key.size() && IsThaiByte(static_cast<unsigned char>(key[end]))) ++end;
      out += platform::Cp874ToUtf8(std::string_view(key).substr(i, end - i));
      i = end;
      continue;
    }
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      // Five bytes hold the backslash, the x, two hex digits and the terminating NUL.
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
    ++i;
  }
  return out;
}

// Enters the folder of the set named `base` and names the set relatively, as the program
// does: the engine cuts each file name to 64 characters, so a set deep in a folder tree can
// only be reached from its own folder. The working directory comes back when this goes away.
// A "DATA;INDEX" name is entered only when both parts lie in the same folder.
class SetFolder {
 public:
  // For example, "dir/SUB/CUST;dir/SUB/CUSTX" gives the folder "dir/SUB/" and the relative name
  // "CUST;dir/SUB/CUSTX". The index part starts with that folder and holds no further separator,
  // so the engine gets "CUST;CUSTX".
  explicit SetFolder(const std::string& base) : name_(base) {
    platform::Env* env = platform::Env::Default();
    const std::string data = base.substr(0, base.find(';'));
    size_t sep = data.size();
    while (sep > 0 && !platform::IsSeparator(data[sep - 1])) --sep;
    // A bare name already names the set relatively, so the folder is left unchanged and no error
    // is set.
    if (sep == 0) return;
    const std::string folder = data.substr(0, sep);
    std::string relative = base.substr(sep);
    const size_t semi = relative.find(';');
    if (semi != std::string::npos) {
      std::string index = relative.substr(semi + 1);
      // An index in another folder or a subfolder cannot be named relative to the data's folder,
      // so the full name is used from where the tool stands, and no error is set.
      if (index.compare(0, folder.size(), folder) != 0) return;
      index.erase(0, folder.size());
      if (std::any_of(index.begin(), index.end(), platform::IsSeparator)) return;
      relative = relative.substr(0, semi + 1) + index;
    }
    // Without the saved directory the destructor could not go back, so the folder is not entered.
    if (env->GetCurrentDirectory(&saved_) != 0) return;
    // Here name_ still holds the name as given, and callers stop on error() before they use it.
    if (env->SetCurrentDirectory(folder) != 0) {
      error_ = "cannot enter the folder " + folder;
      return;
    }
    entered_ = true;
    folder_ = folder;
    name_ = relative;
  }
  // Restores the directory only when the constructor changed it; copying is deleted below so that
  // exactly one object restores it.
  ~SetFolder() {
    if (entered_) platform::Env::Default()->SetCurrentDirectory(saved_);
  }
  SetFolder(const SetFolder&) = delete;
  SetFolder& operator=(const SetFolder&) = delete;

  // The set's name relative to the working directory; "" with error() when the folder
  // could not be entered.
  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }
  // A file name the engine or the checker used, as the user gave the set.
  std::string Full(const std::string& file) const { return folder_ + file; }
  // The checker's facts and error name the set's files relatively; the user sees them as given.
  void ShowAsGiven(isam::VerifyResult* r) const {
    // A set that was not entered was already reported by the names as given.
    if (!entered_) return;
    isam::SetFacts& f = r->facts;
    for (std::string* path : {&f.data_path, &f.index_path, &f.coord_path}) {
      const std::string relative = *path;
      *path = Full(relative);
      // The name is replaced only where it stands between spaces, and only where it first appears
      // in the message.
      const std::string quoted = " " + relative + " ";
      const size_t at = r->error.find(quoted);
      // An empty name would make the quoted text two spaces, which could match any double space in
      // the message.
      if (!relative.empty() && at != std::string::npos) {
        r->error.replace(at, quoted.size(), " " + *path + " ");
      }
    }
  }

 private:
  // The name handed to the engine: the relative name after entering, otherwise the name as given.
  std::string name_;
  // The folder with its trailing separator, or empty when nothing was entered, so Full then
  // returns the file name unchanged.
  std::string folder_;
  std::string saved_;
  std::string error_;
  bool entered_ = false;
};

std::string StatusSentence(int32_t code) { return isam::StatusMeaning(code); }

// The JSON form is printed even for an unreadable set, because it carries the error, while the
// text form is printed only for a readable one. Both still report the error and fail.
int RunInfo(const std::string& base, bool json, std::ostream& out, std::ostream& err) {
  const SetFolder set(base);
  if (!set.error().empty()) {
    err << "isamtool: " << set.error() << "\n";
    return kExitFailure;
  }
  isam::VerifyResult r = isam::VerifyDataFileSet(platform::Env::Default(), set.name());
  set.ShowAsGiven(&r);
  if (json) {
    out << InfoJson(r).dump(2) << "\n";
  } else if (r.readable) {
    InfoText(r, out);
  }
  if (!r.readable) {
    err << "isamtool: " << r.error << "\n";
    return kExitFailure;
  }
  return kExitOk;
}

int RunCheck(const std::string& base, bool ignore_in_use, std::ostream& out, std::ostream& err) {
  isam::VerifyOptions options;
  options.ignore_in_use = ignore_in_use;
  // Also checks the record numbers the indexes point to, which info does not ask for.
  options.check_record_refs = true;
  const SetFolder set(base);
  if (!set.error().empty()) {
    err << "isamtool: " << set.error() << "\n";
    return kExitFailure;
  }
  isam::VerifyResult r = isam::VerifyDataFileSet(platform::Env::Default(), set.name(), options);
  set.ShowAsGiven(&r);
  if (!r.readable) {
    err << "isamtool: " << r.error << "\n";
    return kExitFailure;
  }
  PrintDefects(r, out);
  if (!r.defects.empty()) {
    out << r.facts.data_path << ": " << r.defects.size() << " defect(s)\n";
    // Defects give a separate exit code from a set that could not be read at all.
    return kExitDefects;
  }
  out << r.facts.data_path << ": sound\n";
  return kExitOk;
}

int RunKeys(const std::string& base, int index, std::ostream& out, std::ostream& err) {
  const SetFolder set(base);
  if (!set.error().empty()) {
    err << "isamtool: " << set.error() << "\n";
    return kExitFailure;
  }
  // Keys are printed from the callback as the lister reaches them, so lines may already be out
  // before an error or defects are reported.
  isam::VerifyResult r = isam::ListIndexKeys(platform::Env::Default(), set.name(), index,
                                             [&](const std::string& key, int32_t record) {
                                               out << EscapeKey(key) << "\t" << record << "\n";
                                             });
  set.ShowAsGiven(&r);
  if (!r.readable) {
    err << "isamtool: " << r.error << "\n";
    return kExitFailure;
  }
  if (!r.defects.empty()) {
    // In this command defects go to err, so that out holds only key lines.
    PrintDefects(r, err);
    return kExitDefects;
  }
  return kExitOk;
}

int RunCreate(const std::string& base, int32_t record_length,
              const std::vector<std::string>& indexes, std::ostream& out, std::ostream& err) {
  // Each index takes two bytes, its key length and its duplicates flag; for example,
  // {"10:0","4:1"} gives 10, 0, 4, 1, and the rest stays zero.
  uint8_t descriptors[isam::kKeyDescriptorBytes] = {};
  // The count is checked before any spec is parsed, so no more than kMaxIndexes pairs are written.
  if (indexes.size() > static_cast<size_t>(isam::kMaxIndexes)) {
    err << "isamtool: at most " << isam::kMaxIndexes << " indexes\n";
    return kExitFailure;
  }
  for (size_t i = 0; i < indexes.size(); ++i) {
    if (!ParseIndexSpec(indexes[i], &descriptors[2 * i], &descriptors[2 * i + 1])) {
      err << "isamtool: index " << i + 1 << " \"" << indexes[i]
          << "\" is not LEN:DUP (a key length and 0 for unique or 1 for duplicates)\n";
      return kExitFailure;
    }
  }
  // StartEngine returning 0 is taken as failure.
  if (isam::StartEngine(kNetworkMode, kToolPageBuffers) == 0) {
    EngineError("starting the engine", err);
    return kExitFailure;
  }
  const SetFolder set(base);
  // The engine is already running here, so it is stopped before the early return.
  if (!set.error().empty()) {
    isam::StopEngine();
    err << "isamtool: " << set.error() << "\n";
    return kExitFailure;
  }
  isam::CreateDataFile(set.name(), record_length, static_cast<int32_t>(indexes.size()),
                       descriptors);
  // The result of CreateDataFile is read from the engine status instead of a return value, and
  // EngineError reports it before the engine stops.
  const bool ok = isam::StatusOk();
  if (!ok) EngineError("creating the data file set", err);
  isam::StopEngine();
  if (!ok) return kExitFailure;
  // NamesOfSet gives the data file name of the relative set, and Full puts the folder back in
  // front so the user sees the path as given.
  out << "created " << set.Full(isam::NamesOfSet(set.name()).data) << " with " << indexes.size() << " index(es)\n";
  return kExitOk;
}

}  // namespace isamtool
