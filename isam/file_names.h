// The names of a set's three files, shared by the engine and the structural checker: a set
// name of at most 192 characters ("DATA;INDEX" names the index file apart) gives the data
// file (.DAT) and the coordination file (.DIA) from the data name and the index file (.IX)
// from the index name.
//
// Contract that is easy to get wrong:
//  * ForceExtension replaces an extension only when no path separator follows the last dot,
//    and cuts its result to 64 characters, the longest name an engine file holds. A cut takes
//    the extension first, so a set whose names were cut is refused (CheckSetFileNames) before
//    anything is created, opened or deleted: its files would lose their extensions and the
//    data and coordination files could even get the same name.
//  * Callers working on sets deep in a folder tree enter the set's folder and name the set
//    relatively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace isam {

constexpr size_t kMaxNameLength = 192;

std::string ForceExtension(const std::string& name, const std::string& ext);
// Splits "DATA;INDEX" (a second ';' in the index part ends it); without ';' both are `name`.
// The name is cut to 192 characters first.
void SplitName(const std::string& name, std::string* data_name, std::string* index_name);

struct SetFileNames {
  std::string data, index, coord;
};
// The three file names of the set named `name`.
SetFileNames NamesOfSet(const std::string& name);
// 0 when every name keeps its extension and the three differ; otherwise 9900 (invalid path
// name): the set must be neither created nor opened under such names.
int32_t CheckSetFileNames(const SetFileNames& names);

}  // namespace isam
