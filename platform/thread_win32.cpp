// Threads on Windows: CreateThread with a reserved stack size, named with SetThreadDescription.
#include <memory>

#include "platform/system_error.hpp"
#include "platform/thread.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"

namespace gz::platform {

struct Thread::Native {
  HANDLE handle = nullptr;
};

namespace {

// Windows 10 1607 and later; older systems and the mingw-w64 headers lack the declarations, so
// the functions are looked up at run time.
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

template <class Function>
Function kernel32_function(const char* name) {
  const HMODULE kernel32 = ::GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return nullptr;
  // Through a function type without parameters, which GCC accepts as a cast between any two.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(kernel32, name)));
}

struct StartBlock {
  std::string name;
  std::function<void()> body;
};

DWORD WINAPI thread_main(LPVOID raw) {
  std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(raw));
  static const auto set_description =
      kernel32_function<SetThreadDescriptionFunction>("SetThreadDescription");
  // A name that cannot be set only makes debugging harder; the thread runs all the same.
  if (set_description != nullptr)
    set_description(::GetCurrentThread(), wide_text(start->name).c_str());
  start->body();
  return 0;
}

bool is_temporary_shortage(DWORD code) {
  return code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY ||
         code == ERROR_NOT_ENOUGH_QUOTA || code == ERROR_COMMITMENT_LIMIT;
}

}  // namespace

void Thread::Join::operator()(Native* native) const noexcept {
  ::WaitForSingleObject(native->handle, INFINITE);
  ::CloseHandle(native->handle);
  delete native;
}

Result<Thread, ThreadStartError> start_thread(const std::string& name, std::size_t stack_bytes,
                                              std::function<void()> body) {
  auto start = std::make_unique<StartBlock>(StartBlock{name, std::move(body)});
  auto native = std::make_unique<Thread::Native>();
  // The size reserves address space for the stack; only what the thread touches is committed.
  native->handle = ::CreateThread(nullptr, stack_bytes, thread_main, start.get(),
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (native->handle == nullptr) {
    const DWORD code = ::GetLastError();
    return Err{ThreadStartError{is_temporary_shortage(code), system_error(static_cast<int>(code))}};
  }
  start.release();  // now owned by the new thread
  return Thread(native.release());
}

std::uint64_t current_thread_id() {
  return ::GetCurrentThreadId();
}

}  // namespace gz::platform
