#include "app/csv_table.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp874.h"
#include "platform/env.h"

namespace app {
namespace {

constexpr char kVerticalTab = 11;
constexpr uint32_t kDecodedFlag = 0x80000000u;
constexpr char kCannotOpen[] = "Cannot open file ";

std::array<int, sizeof(kDelimiterCandidates)> CountCandidates(std::string_view line) {
  std::array<int, sizeof(kDelimiterCandidates)> counts{};
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    for (size_t i = 0; i < sizeof(kDelimiterCandidates); ++i) {
      if (c == kDelimiterCandidates[i]) ++counts[i];
    }
  }
  return counts;
}

// The physical line starting at `pos` (without its line end) and the position after its end.
std::string_view PhysicalLine(std::string_view text, size_t pos, size_t* next) {
  size_t end = pos;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  size_t after = end;
  if (after < text.size() && text[after] == '\r') ++after;
  if (after < text.size() && text[after] == '\n' && (after == end || text[end] == '\r')) ++after;
  *next = after;
  return text.substr(pos, end - pos);
}

std::string LineMessage(int64_t line, const char* what) {
  return "Line " + std::to_string(line) + " of the file " + what;
}

// The code page 874 form of a UTF-8 cell; false when a character has none. The private-use
// characters that stand for the code page's unassigned bytes are no real characters and are
// refused too.
bool CellToCp874(std::string_view utf8, std::string* out) {
  bool exact = true;
  *out = platform::Utf8ToCp874(utf8, &exact);
  if (!exact) return false;
  for (char c : *out) {
    if (platform::Cp874ByteToUnicode(static_cast<unsigned char>(c)) >= 0xE000) return false;
  }
  return true;
}

}  // namespace

const char* EncodingName(CsvEncoding encoding) {
  switch (encoding) {
    case CsvEncoding::kCp874:
      return "cp874";
    case CsvEncoding::kUtf8:
      return "utf-8";
    case CsvEncoding::kAuto:
      break;
  }
  return "auto";
}

bool LooksLikeUtf8(std::string_view bytes) {
  bool multi_byte = false;
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = platform::Utf8SequenceLength(bytes, i);
    if (length == 0) return false;
    multi_byte = multi_byte || length > 1;
    i += length;
  }
  return multi_byte;
}

char DetectDelimiter(std::string_view first_line, std::string_view second_line) {
  const auto a = CountCandidates(first_line);
  const auto b = CountCandidates(second_line);
  int best = -1;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] > 0 && a[i] == b[i] && (best < 0 || a[i] > a[best])) best = static_cast<int>(i);
  }
  if (best >= 0) return kDelimiterCandidates[best];
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] > 0 && (best < 0 || a[i] > a[best])) best = static_cast<int>(i);
  }
  return best >= 0 ? kDelimiterCandidates[best] : ',';
}

std::string_view CsvTable::Cell(int col, int row) const {
  if (row < 0 || row >= RowCount() || col < 0) return {};
  const Row& r = rows_[row];
  const uint32_t c = static_cast<uint32_t>(col);
  if (c >= r.cell_count) return {};
  if (r.wide) {
    const CellRef& ref = wide_cells_[r.first_cell + c];
    const std::string& source = (ref.length & kDecodedFlag) ? decoded_ : content_;
    return std::string_view(source).substr(ref.offset, ref.length & ~kDecodedFlag);
  }
  const uint32_t begin = narrow_cells_[r.first_cell + c];
  // A plain cell ends at the delimiter before the next cell's start, the last at the row's end.
  const uint32_t end =
      c + 1 < r.cell_count ? narrow_cells_[r.first_cell + c + 1] - 1u : r.raw_length;
  return std::string_view(content_).substr(r.raw_offset + begin, end - begin);
}

int CsvTable::FieldCount(int row) const {
  if (row < 0 || row >= RowCount()) return 0;
  return static_cast<int>(rows_[row].cell_count);
}

std::string_view CsvTable::RawRow(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  return std::string_view(content_).substr(rows_[row].raw_offset, rows_[row].raw_length);
}

bool CsvTable::RowHasUnconvertible(int row) const {
  return row >= 0 && row < RowCount() && rows_[row].unconvertible;
}

int64_t CsvTable::FileLine(int row) const {
  if (row < 0 || row >= RowCount()) return 0;
  return rows_[row].line;
}

void CsvTable::Clear() {
  content_.clear();
  decoded_.clear();
  narrow_cells_.clear();
  wide_cells_.clear();
  rows_.clear();
  read_as_utf8_ = false;
  byte_order_mark_ = false;
}

void CsvTable::ConvertFromUtf8() {
  std::string converted;
  std::vector<CellRef> cells;
  std::string cell;
  for (int r = 0; r < RowCount(); ++r) {
    Row& row = rows_[r];
    const uint32_t first = static_cast<uint32_t>(cells.size());
    for (uint32_t c = 0; c < row.cell_count; ++c) {
      if (!CellToCp874(Cell(static_cast<int>(c), r), &cell)) row.unconvertible = true;
      cells.push_back({static_cast<uint32_t>(converted.size()),
                       static_cast<uint32_t>(cell.size()) | kDecodedFlag});
      converted += cell;
    }
    row.first_cell = first;
    row.wide = true;
  }
  narrow_cells_ = {};
  wide_cells_ = std::move(cells);
  decoded_ = std::move(converted);
}

CsvTable::LoadResult CsvTable::LoadFromFile(platform::Env* env, const std::string& path) {
  Clear();
  if (env == nullptr) env = platform::Env::Default();
  std::string bytes;
  if (env->DirectoryExists(path) || platform::ReadWholeFile(env, path, &bytes) != 0) {
    return {false, kCannotOpen + path};
  }
  return LoadFromBytes(std::move(bytes));
}

CsvTable::LoadResult CsvTable::LoadFromBytes(std::string bytes) {
  Clear();
  if (bytes.size() > kMaxCsvBytes) return {false, "The file is too large to be imported."};
  content_ = std::move(bytes);
  const std::string_view text(content_);
  const size_t n = text.size();

  // A NUL byte never belongs in a text file; refuse the file rather than lose what follows.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    int64_t line = 1;
    for (size_t i = 0; i < nul; ++i) {
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= n || text[i + 1] != '\n'))) ++line;
    }
    Clear();
    return {false, LineMessage(line, "contains a NUL byte; it is not a text file.")};
  }

  // A UTF-8 file is parsed in its own bytes (delimiters, quotes and line ends are the same
  // single bytes in both encodings) and its cells converted afterwards.
  const bool mark = text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark;
  const bool utf8 = encoding_ == CsvEncoding::kUtf8 ||
                    (encoding_ == CsvEncoding::kAuto && (mark || LooksLikeUtf8(text)));
  const size_t start = utf8 && mark ? kUtf8ByteOrderMark.size() : 0;

  size_t next = start;
  const std::string_view first = PhysicalLine(text, start, &next);
  const std::string_view second = next < n ? PhysicalLine(text, next, &next) : std::string_view();
  delimiter_ = DetectDelimiter(first, second);

  auto fail = [this](std::string message) {
    Clear();
    return LoadResult{false, std::move(message)};
  };
  // Consumes one line end at pos (CR LF, LF or CR); true when there was one.
  auto take_line_end = [&](size_t& pos) {
    if (pos < n && text[pos] == '\r') {
      ++pos;
      if (pos < n && text[pos] == '\n') ++pos;
      return true;
    }
    if (pos < n && text[pos] == '\n') {
      ++pos;
      return true;
    }
    return false;
  };

  // Room for every row and cell up front, from counts that can only be too high (delimiters
  // and line ends inside quotes count too), so the tables never grow by copying: a copy of
  // a growing table would briefly need room for both.
  {
    const size_t lf = static_cast<size_t>(std::count(text.begin() + start, text.end(), '\n'));
    const size_t cr = static_cast<size_t>(std::count(text.begin() + start, text.end(), '\r'));
    const size_t delimiters =
        static_cast<size_t>(std::count(text.begin() + start, text.end(), delimiter_));
    const size_t rows = std::max(lf, cr) + 1;
    rows_.reserve(rows);
    narrow_cells_.reserve(delimiters + rows);
  }
  std::vector<CellRef> row_cells;   // the cells of the row being read
  std::array<bool, 256> special{};  // the bytes that end or change an unquoted field
  for (const char c : {delimiter_, '\r', '\n', kVerticalTab})
    special[static_cast<unsigned char>(c)] = true;

  size_t pos = start;
  int64_t line = 1;
  while (pos < n) {
    Row row{static_cast<uint32_t>(pos), 0, 0, 0, static_cast<uint32_t>(line), false, false};
    const int64_t row_line = line;
    row_cells.clear();
    size_t raw_end = pos;
    for (;;) {
      // One field starting at pos.
      const size_t field_start = pos;
      bool needs_decoding = false;
      std::string value;
      if (pos < n && text[pos] == '"') {
        needs_decoding = true;
        ++pos;
        bool closed = false;
        while (pos < n) {
          const char c = text[pos];
          if (c == '"') {
            if (pos + 1 < n && text[pos + 1] == '"') {
              value += '"';
              pos += 2;
              continue;
            }
            ++pos;
            closed = true;
            break;
          }
          if (c == '\n' || (c == '\r' && (pos + 1 >= n || text[pos + 1] != '\n'))) ++line;
          if (c == kVerticalTab) {
            value += "\r\n";
          } else {
            value += c;
          }
          ++pos;
          if (pos - row.raw_offset > kMaxLineBytes) {
            return fail(LineMessage(row_line, "is longer than 65536 bytes."));
          }
        }
        if (!closed) {
          return fail(LineMessage(row_line, "has a quoted field that is never closed."));
        }
        // Anything between the closing quote and the delimiter belongs to the field.
        while (pos < n && text[pos] != delimiter_ && text[pos] != '\r' && text[pos] != '\n') {
          value += text[pos] == kVerticalTab ? std::string("\r\n") : std::string(1, text[pos]);
          ++pos;
        }
      } else {
        // Most fields hold none of the four bytes that end or change a field: skip to the
        // next one by table.
        while (pos < n) {
          const char c = text[pos];
          if (special[static_cast<unsigned char>(c)]) {
            if (c != kVerticalTab) break;
            needs_decoding = true;
          }
          ++pos;
        }
        if (needs_decoding) {
          for (size_t i = field_start; i < pos; ++i) {
            if (text[i] == kVerticalTab) {
              value += "\r\n";
            } else {
              value += text[i];
            }
          }
        }
      }
      if (pos - row.raw_offset > kMaxLineBytes) {
        return fail(LineMessage(row_line, "is longer than 65536 bytes."));
      }
      if (needs_decoding) {
        row.wide = true;
        row_cells.push_back({static_cast<uint32_t>(decoded_.size()),
                             static_cast<uint32_t>(value.size()) | kDecodedFlag});
        decoded_ += value;
      } else {
        row_cells.push_back(
            {static_cast<uint32_t>(field_start), static_cast<uint32_t>(pos - field_start)});
      }
      ++row.cell_count;
      if (pos < n && text[pos] == delimiter_) {
        ++pos;
        continue;  // a delimiter at the end of the line leaves one more, empty, field
      }
      raw_end = pos;
      if (take_line_end(pos)) ++line;
      break;
    }
    row.raw_length = static_cast<uint32_t>(raw_end - row.raw_offset);
    if (row.raw_length > UINT16_MAX) row.wide = true;
    if (row.wide) {
      row.first_cell = static_cast<uint32_t>(wide_cells_.size());
      wide_cells_.insert(wide_cells_.end(), row_cells.begin(), row_cells.end());
    } else {
      row.first_cell = static_cast<uint32_t>(narrow_cells_.size());
      for (const CellRef& c : row_cells) {
        narrow_cells_.push_back(static_cast<uint16_t>(c.offset - row.raw_offset));
      }
    }
    if (static_cast<int>(row.cell_count) > columns_) columns_ = static_cast<int>(row.cell_count);
    rows_.push_back(row);
  }
  if (utf8) {
    ConvertFromUtf8();
    read_as_utf8_ = true;
    byte_order_mark_ = start != 0;
  }
  return {};
}

}  // namespace app
