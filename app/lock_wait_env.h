// An Env that tells who is interested when the program starts to wait. The engine waits only
// for byte-range locks held by other programs (it pauses between attempts), so the pauses it
// asks of this Env are exactly the moments the import waits for another program. The desktop
// program and the batch front end start the engine on one of these, wrapped around the
// platform's Env; the import's progress (import_run.h) watches it to say in the wait window
// that, and for how long, it waits.
//
// Contract that is easy to get wrong:
//  * Every call is forwarded to the target unchanged (the one-step replace of a shared file and
//    the resolution of links included), except that a pause longer than kSliceMs is taken in
//    slices of at most kSliceMs, the watcher being told before each one, so a long pause never
//    keeps the wait window from being repainted.
//  * There is one watcher for the process (SetLockWaitWatcher); it runs on the thread that
//    pauses, inside the engine's call, and must not call the engine.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/env_wrapper.h"

namespace app {

// Called before every pause (or slice of one) of an Env of this kind.
using LockWaitWatcher = std::function<void()>;
// Installs the watcher (an empty function: none); returns the one it replaces.
LockWaitWatcher SetLockWaitWatcher(LockWaitWatcher watcher);

class LockWaitEnv : public platform::EnvWrapper {
 public:
  static constexpr uint32_t kSliceMs = 50;

  explicit LockWaitEnv(platform::Env* target) : EnvWrapper(target) {}

  void SleepMs(uint32_t ms) override;
};

}  // namespace app
