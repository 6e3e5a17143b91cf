// windows.h for code that also calls the Env. windows.h maps some plain names to their ANSI or
// wide forms (DeleteFile to DeleteFileA, ...); the Env's methods carry those plain names, so
// the macros are dropped here, once, for every file that needs both.
#pragma once

#include <windows.h>

#undef DeleteFile
#undef CreateDirectory
#undef GetCurrentDirectory
#undef SetCurrentDirectory
#undef GetDriveType
#undef GetEnvironmentVariable
