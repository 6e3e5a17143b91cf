// What every fuzz target shares: cutting one input into the parts of several files, and
// stopping the run when an invariant of the code under test does not hold. The targets run
// their code on the in-memory Env (platform/mem_env.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// Splits fuzz input into `count` parts at each "\n--8<--\n" marker; missing parts are empty.
// The seed corpus uses the same marker, so that each part stays readable text.
std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t count);

// Stops the run with a message when an invariant of the code under test does not hold.
[[noreturn]] void Fail(const char* what);
inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace fuzz
