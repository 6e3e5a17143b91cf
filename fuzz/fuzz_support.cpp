/*
 * Splits one fuzz input into several file contents, and aborts on a broken invariant so that the
 * fuzzer records the input as a crash.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {
namespace {

constexpr std::string_view kMarker = "\n--8<--\n";

}  // namespace

std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> parts(count);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i < count; ++i) {
    // The last part takes the rest, markers and all; for example, "a", marker, "b" with count 3
    // gives "a", "b" and an empty third part.
    const size_t cut = i + 1 == count ? std::string_view::npos : rest.find(kMarker);
    if (cut == std::string_view::npos) {
      parts[i] = std::string(rest);
      break;
    }
    parts[i] = std::string(rest.substr(0, cut));
    rest.remove_prefix(cut + kMarker.size());
  }
  return parts;
}

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace fuzz
