// What the project's tests ask Windows about itself: wine's mark in ntdll, a thread's description.
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"
#include "selftest/support/test_system.hpp"

namespace gz::selftest {
namespace {

// Windows 10 1607 and later; the mingw-w64 headers lack the declaration, so it is looked up at
// run time.
using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

GetThreadDescriptionFunction get_thread_description() {
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  // Through a function type without parameters, which GCC accepts as a cast between any two.
  return reinterpret_cast<GetThreadDescriptionFunction>(
      reinterpret_cast<void (*)()>(::GetProcAddress(kernel32, "GetThreadDescription")));
}

}  // namespace

bool running_under_wine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::optional<std::string> current_thread_name() {
  static const auto get_description = get_thread_description();
  if (get_description == nullptr) return std::nullopt;
  PWSTR description = nullptr;
  if (!SUCCEEDED(get_description(::GetCurrentThread(), &description))) return std::nullopt;
  std::string name = platform::narrow_text_lossy(description);
  ::LocalFree(description);
  return name;
}

}  // namespace gz::selftest
