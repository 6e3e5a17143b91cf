// The English text the suite shows for an engine status code, as in "<code>: <text>" of a
// fatal file error (ReportFileError) and the batch front end's messages. The texts themselves
// live with the status codes in the engine (isam/status.h); this is the access layer's name
// for them.
#pragma once

#include <cstdint>
#include <string>

namespace fileaccess {

// English text of an engine status code: "DOS error code <n>" for an operating-system error,
// empty for codes without one.
std::string EngineMessage(int32_t code);

}  // namespace fileaccess
