// The platform layer's one include of the Win32 headers, with the settings all its files share.
#pragma once

// No min/max macros (they break std::min and numeric_limits::max), no rarely used parts.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After windows.h, which it relies on.
#include <bcrypt.h>
