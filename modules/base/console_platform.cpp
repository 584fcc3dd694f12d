/*
 * Decides whether the console understands ANSI codes and switches them on where Windows needs
 * that. On Windows the kernel's version numbers become a release name, which old_windows_release
 * then judges; elsewhere both entry points return a constant. A version that cannot be read gives
 * an empty name, which counts as old.
 */
#include "modules/base/console_platform.hpp"

#include <charconv>
#include <string>
#include <system_error>

namespace {

// Windows: the release name as "10", "11", "8.1" for clients and "2016Server", "2019Server" for
// servers, from the kernel's own version record (which, unlike the public call, does not depend
// on the program's manifest). A server release is named by its year alone, without any "R2"
// suffix, so that its digits read as the year.
#ifdef _WIN32
std::string windows_release_name() {
  using RtlGetVersionFunction = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
  // This takes no reference on the module, so there is nothing to release.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return "";
  FARPROC address = GetProcAddress(ntdll, "RtlGetVersion");
  if (address == nullptr) return "";
  auto rtl_get_version = reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(address));
  RTL_OSVERSIONINFOEXW info{};
  // The size must be set before the call: it tells the function that this is the extended record,
  // which holds wProductType.
  info.dwOSVersionInfoSize = sizeof(info);
  if (rtl_get_version(reinterpret_cast<PRTL_OSVERSIONINFOW>(&info)) != 0) return "";
  const bool server = info.wProductType != VER_NT_WORKSTATION;
  const DWORD major = info.dwMajorVersion, minor = info.dwMinorVersion, build = info.dwBuildNumber;
  if (major >= 10) {
    // Windows 11 still reports major version 10, so only the build number tells them apart.
    if (!server) return build >= 22000 ? "11" : "10";
    // The builds are tested from newest to oldest, so the first bound reached names the release.
    if (build >= 26100) return "2025Server";
    if (build >= 20348) return "2022Server";
    if (build >= 17763) return "2019Server";
    return "2016Server";
  }
  if (server) {
    if (major == 6 && minor >= 2) return "2012Server";
    if (major == 6) return "2008Server";
    return "2003Server";
  }
  if (major == 6 && minor == 3) return "8.1";
  if (major == 6 && minor == 2) return "8";
  if (major == 6 && minor == 1) return "7";
  return std::to_string(major) + "." + std::to_string(minor);
}

[[noreturn]] void raise_console_error(DWORD code) {
  if (code == ERROR_INVALID_PARAMETER) {
    throw std::system_error(std::make_error_code(std::errc::not_supported), "virtual-terminal processing");
  }
  // Other codes keep their Windows number and message through the system category.
  throw std::system_error(static_cast<int>(code), std::system_category(), "console mode");
}
#endif

}  // namespace

// "2019Server" leaves "2019" and is not old; "8.1" has no letters and is compared as 8.1 < 10, so
// it is old.
bool old_windows_release(std::string_view release) {
  bool has_letters = false;
  for (char c : release) has_letters = has_letters || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (has_letters) {
    std::string digits;
    for (char c : release) {
      // Digits on both sides of the letters are joined: "2012ServerR2" would read as 20122 and
      // pass as new.
      if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) digits += c;
    }
    long long year = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), year);
    if (error != std::errc() || end != digits.data() + digits.size()) return true;
    return year < 2019;
  }
  double number = 0;
  const auto [end, error] = std::from_chars(release.data(), release.data() + release.size(), number);
  if (error != std::errc() || end != release.data() + release.size()) return true;
  return number < 10;
}

bool old_windows() {
#ifdef _WIN32
  return old_windows_release(windows_release_name());
#else
  return false;
#endif
}

std::uint32_t enable_vt_mode() {
#ifdef _WIN32
  // CONOUT$ names the console itself, so this works even when the standard streams are redirected.
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) raise_console_error(GetLastError());
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) {
    // Saved first, because CloseHandle may change the last error.
    const DWORD failure = GetLastError();
    CloseHandle(console);
    raise_console_error(failure);
  }
  constexpr DWORD VIRTUAL_TERMINAL_PROCESSING = 0x0004;
  SetConsoleMode(console, mode | VIRTUAL_TERMINAL_PROCESSING);  // a refusal leaves the old mode
  CloseHandle(console);
  // The mode from before the change, so a caller can restore it.
  return static_cast<std::uint32_t>(mode);
#else
  return 0;
#endif
}
