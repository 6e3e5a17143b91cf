/*
 * Keeps one process-wide watcher in a function-local static and takes each pause in slices of at
 * most kSliceMs, telling the watcher before each slice.
 */
#include "app/lock_wait_env.h"

#include <algorithm>

namespace app {
namespace {

LockWaitWatcher& Watcher() {
  static LockWaitWatcher watcher;
  return watcher;
}

}  // namespace

LockWaitWatcher SetLockWaitWatcher(LockWaitWatcher watcher) {
  LockWaitWatcher previous = std::move(Watcher());
  Watcher() = std::move(watcher);
  return previous;
}

void LockWaitEnv::SleepMs(uint32_t ms) {
  // A do-while, so even a zero pause tells the watcher once.
  do {
    const uint32_t slice = std::min(ms, kSliceMs);
    if (Watcher()) Watcher()();
    EnvWrapper::SleepMs(slice);
    ms -= slice;
  } while (ms > 0);
}

}  // namespace app
