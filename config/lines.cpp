/*
 * Splits file text into a line table and joins tables back with CR LF after every line. It reads
 * files, with a bounded reopen loop for the open-retry code, and saves by writing a side file
 * beside the link-resolved target and then swapping it in. SetSettingLine edits one KEY=value line
 * of a table before that table is joined and saved, and EqualsIgnoreAsciiCase is the comparison it
 * uses.
 */
#include "config/lines.h"

#include <memory>

#include "config/environment.h"

namespace config {
namespace {

constexpr char kSideFileSuffix[] = ".new";
constexpr size_t kReadChunk = 64 * 1024;

// Only a to z are folded, so bytes at or above 0x80 always compare exactly.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithIgnoreAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoreAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

LineTable SplitLines(std::string_view content) {
  LineTable lines;
  size_t start = 0;
  size_t i = 0;
  while (i < content.size()) {
    const char c = content[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(content.substr(start, i - start));
      // CR followed by LF is one ending, but a lone CR ends a line by itself. For example,
      // "a\r\r\nb" gives "a", "" and "b".
      if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  // A last line without an ending is kept, and a trailing ending adds no empty line.
  if (start < content.size()) lines.emplace_back(content.substr(start));
  return lines;
}

std::string JoinLinesCrLf(const LineTable& lines, bool skip_empty) {
  std::string out;
  for (const std::string& line : lines) {
    if (skip_empty && line.empty()) continue;
    out += line;
    out += "\r\n";
  }
  return out;
}

int ReadFileWithRetry(platform::Env* env, const std::string& path, int max_attempts,
                      std::string* content) {
  content->clear();
  std::unique_ptr<platform::File> file;
  // If max_attempts is zero or less, no open is tried and kErrFileNotFound is returned.
  int err = platform::kErrFileNotFound;
  for (int attempt = 0; attempt < max_attempts; ++attempt) {
    err = env->OpenFile(path, platform::OpenMode::kReadOnly, &file);
    // Only the open-retry code causes another attempt. Any other result, success included, ends
    // the loop.
    if (err != OpenRetryCode()) break;
  }
  if (err != platform::kErrNone) return err;
  uint64_t offset = 0;
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    size_t got = 0;
    err = file->Read(offset, chunk.data(), chunk.size(), &got);
    if (err != platform::kErrNone) break;
    // A read of zero bytes marks the end of the file.
    if (got == 0) break;
    content->append(chunk.data(), got);
    offset += got;
  }
  const int close_err = env->CloseFile(std::move(file));
  // A close error is reported only when every read succeeded, so the first failure wins.
  if (err == platform::kErrNone) err = close_err;
  // Callers never see partial content: any failure leaves the string empty.
  if (err != platform::kErrNone) content->clear();
  return err;
}

int ReadLineTable(platform::Env* env, const std::string& path, LineTable* lines) {
  std::string content;
  const int err = platform::ReadWholeFile(env, path, &content);
  lines->clear();
  if (err != platform::kErrNone) return err;
  *lines = SplitLines(content);
  return platform::kErrNone;
}

namespace {

// Creates `side` with `content` and makes it durable: created, written, flushed, closed.
// *created tells whether the file was made (and so is ours to remove after a failure).
int WriteSideFile(platform::Env* env, const std::string& side, const std::string& content,
                  bool* created) {
  *created = false;
  std::unique_ptr<platform::File> file;
  int err = env->OpenFile(side, platform::OpenMode::kCreate, &file);
  if (err != platform::kErrNone) return err;
  *created = true;
  size_t put = 0;
  err = file->Write(0, content.data(), content.size(), &put);
  // A write that puts fewer bytes than asked is treated as a full disk.
  if (err == platform::kErrNone && put != content.size()) err = platform::kErrDiskFull;
  if (err == platform::kErrNone) err = file->Flush();
  const int close_err = env->CloseFile(std::move(file));
  return err != platform::kErrNone ? err : close_err;
}

}  // namespace

int ReplaceFile(platform::Env* env, const std::string& path, const std::string& content) {
  // A link is followed: the file it names is replaced, in its own folder, and the link stays.
  std::string target;
  int err = env->ResolveLinks(path, &target);
  if (err != platform::kErrNone) return err;
  // The side file lies in the target's own folder, beside a linked file rather than beside the
  // link, so the swap replaces the file in place.
  const std::string side = target + kSideFileSuffix;
  bool created = false;
  err = WriteSideFile(env, side, content, &created);
  if (err == platform::kErrNone) err = env->ReplaceFileWith(side, target);
  // The side file is removed only if this call created it, so a failed create never deletes
  // anything.
  if (err != platform::kErrNone && created) env->DeleteFile(side);
  return err;
}

void SetSettingLine(LineTable& table, std::string_view key, std::string_view value) {
  std::string prefix(key);
  // The '=' is part of the prefix, so key "KEY" matches neither "KEY_X=1" nor ";KEY=".
  prefix += '=';
  std::string line = prefix;
  line += value;
  // Only the first matching line changes, and later duplicates stay as they were.
  for (std::string& existing : table) {
    if (!existing.empty() && StartsWithIgnoreAsciiCase(existing, prefix)) {
      existing = std::move(line);
      return;
    }
  }
  table.push_back(std::move(line));
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

}  // namespace config
