// The one include of the Win32 headers for the platform layer, with the settings they all share:
// no min/max macros (they break std::min and std::numeric_limits::max) and no rarely used parts.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it relies on.
#include <bcrypt.h>
