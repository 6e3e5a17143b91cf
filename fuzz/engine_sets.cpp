/*
 * Builds the fuzz targets' set "T" through the engine's own calls, so that its bytes are what a
 * real writer leaves, and places such bytes back into an in-memory Env.
 */
#include "fuzz/engine_sets.h"

#include <cstdio>

#include "isam/isam.h"

namespace fuzz {

std::string SetRecord(int i) {
  char buf[kSetRecordLength + 1];
  // The three fields fill exactly the 40 bytes (8 digits, then 12 and 20 left-justified); buf
  // holds one more byte for the NUL that snprintf writes.
  std::snprintf(buf, sizeof(buf), "%08d%-12s%-20s", i, i % 3 == 0 ? "SAME" : "NAME", "payload");
  std::string r(buf, kSetRecordLength);
  // Byte 12 lies inside key 2; for example, i = 3 gives key 1 "00000003" and key 2 "SAMED"
  // followed by seven spaces.
  r[12] = static_cast<char>('A' + i % 26);
  return r;
}
std::string SetKey1(int i) { return SetRecord(i).substr(0, 8); }
std::string SetKey2(int i) { return SetRecord(i).substr(8, 12); }

SetBytes WriteSet(platform::MemEnv* env, int records, int deleted) {
  uint8_t descriptors[isam::kKeyDescriptorBytes] = {8, 0, 12, 1};
  isam::CreateDataFile(kSetName, kSetRecordLength, 2, descriptors);
  if (!isam::StatusOk()) return {};
  isam::FileBlock* fb = nullptr;
  isam::OpenDataFile(fb, kSetName, false);
  if (!isam::StatusOk()) return {};
  isam::LockDataFile(fb);
  std::vector<int32_t> numbers;
  for (int i = 1; i <= records && isam::StatusOk(); ++i) {
    int32_t n = 0;
    const std::string r = SetRecord(i);
    isam::AddRecord(fb, n, r.data());
    if (isam::StatusOk()) isam::InsertKey(fb, 1, n, SetKey1(i));
    if (isam::StatusOk()) isam::InsertKey(fb, 2, n, SetKey2(i));
    // The number is pushed even after a failed add, but the loop then stops and the failure
    // empties the result.
    numbers.push_back(n);
  }
  // Deletes the first records the way a program undoes them: both keys first, then the record.
  for (int i = 1; i <= deleted && i <= records && isam::StatusOk(); ++i) {
    const int32_t n = numbers[static_cast<size_t>(i - 1)];
    isam::RemoveKey(fb, 1, n, SetKey1(i));
    if (isam::StatusOk()) isam::RemoveKey(fb, 2, n, SetKey2(i));
    if (isam::StatusOk()) isam::DeleteRecord(fb, n);
  }
  // Taken before the unlock and close, whose own statuses would replace a failure from the loops.
  const bool ok = isam::StatusOk();
  isam::UnlockDataFile(fb);
  isam::CloseDataFile(fb);
  SetBytes set;
  if (!ok || !isam::StatusOk()) return set;
  env->Get("T.DAT", &set.dat);
  env->Get("T.IX", &set.ix);
  env->Get("T.DIA", &set.dia);
  return set;
}

void PutSet(platform::MemEnv* env, const SetBytes& set) {
  env->Put("T.DAT", set.dat);
  env->Put("T.IX", set.ix);
  env->Put("T.DIA", set.dia);
}

}  // namespace fuzz
