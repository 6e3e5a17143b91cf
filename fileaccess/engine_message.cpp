/*
 * Returns the engine's own status text for the code, unchanged.
 */
#include "fileaccess/engine_message.h"

#include "isam/status.h"

namespace fileaccess {

std::string EngineMessage(int32_t code) { return isam::StatusText(code); }

}  // namespace fileaccess
