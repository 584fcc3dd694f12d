#pragma once

// The system headers behind the console calls: the Windows console and process calls, or the
// POSIX ones (isatty, write) everywhere else; and whether the console understands ANSI codes.

#include <cstdint>
#include <string_view>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

// True on Windows releases older than Windows 10 and Windows Server 2019, whose consoles do not
// understand ANSI codes; false on every other platform.
bool old_windows();
// The old-Windows rule for one release name: "8.1" or "2016Server" is old, "10", "11" or
// "2019Server" is not; a server name (holding letters) is old below 2019, any other below 10.
// An unreadable name counts as old.
bool old_windows_release(std::string_view release);
// On Windows, turns on ANSI processing for the console and returns the console mode in force
// before; raises std::system_error when the console cannot be read. Elsewhere returns 0.
std::uint32_t enable_vt_mode();
