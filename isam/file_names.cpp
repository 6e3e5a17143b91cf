/*
 * Turns a set name into the names of its data, index and coordination files, and checks those
 * names. NamesOfSet splits the name at ';' with SplitName. ForceExtension then gives the data and
 * coordination names from the data part and the index name from the index part. CheckSetFileNames
 * confirms that each result still ends in its extension and that the three differ.
 */
#include "isam/file_names.h"

#include <algorithm>

#include "isam/engine_file.h"
#include "isam/status.h"
#include "platform/env.h"

namespace isam {
namespace {

constexpr const char* kDataExtension = "DAT";
constexpr const char* kIndexExtension = "IX";
constexpr const char* kCoordExtension = "DIA";

bool EndsWithExtension(const std::string& name, const std::string& ext) {
  const std::string tail = "." + ext;
  return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string ForceExtension(const std::string& name, const std::string& ext) {
  std::string out;
  size_t dot = name.rfind('.');
  // The extension is replaced only when a dot exists and no separator follows it: "A.OLD" gives
  // "A.DAT", while "A" and "dir.d/set" get ".DAT" appended.
  bool substitute = dot != std::string::npos &&
                    std::none_of(name.begin() + static_cast<std::ptrdiff_t>(dot), name.end(),
                                 platform::IsSeparator);
  if (substitute) {
    // Keeps everything up to and including the last dot.
    out = name.substr(0, dot + 1) + ext;
  } else {
    out = name + "." + ext;
  }
  // Cutting from the end removes the extension first, which CheckSetFileNames then detects.
  if (out.size() > kMaxFileNameLength) out.resize(kMaxFileNameLength);
  return out;
}

void SplitName(const std::string& full, std::string* data_name, std::string* index_name) {
  // A ';' lying beyond kMaxNameLength is never seen, so such a name names one file for both parts.
  std::string name = full.substr(0, std::min(full.size(), kMaxNameLength));
  size_t semi = name.find(';');
  if (semi == std::string::npos) {
    *data_name = name;
    *index_name = name;
    return;
  }
  *data_name = name.substr(0, semi);
  std::string rest = name.substr(semi + 1);
  // Anything after a second ';' is dropped: "D;I;X" gives data "D" and index "I".
  size_t semi2 = rest.find(';');
  *index_name = semi2 == std::string::npos ? rest : rest.substr(0, semi2);
}

SetFileNames NamesOfSet(const std::string& name) {
  std::string data_name, index_name;
  SplitName(name, &data_name, &index_name);
  // The coordination name comes from the data part, so "S;T" gives S.DAT, T.IX and S.DIA.
  return {ForceExtension(data_name, kDataExtension), ForceExtension(index_name, kIndexExtension),
          ForceExtension(data_name, kCoordExtension)};
}

int32_t CheckSetFileNames(const SetFileNames& names) {
  const bool extensions_kept = EndsWithExtension(names.data, kDataExtension) &&
                               EndsWithExtension(names.index, kIndexExtension) &&
                               EndsWithExtension(names.coord, kCoordExtension);
  const bool distinct =
      names.data != names.index && names.data != names.coord && names.index != names.coord;
  // Both conditions must hold; any failure reports kPathNotFound.
  return extensions_kept && distinct ? kOk : kPathNotFound;
}

}  // namespace isam
