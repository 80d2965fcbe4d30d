// Child processes on Windows: pipes, CreateProcessW with a handle list, WaitForSingleObject;
// contained children run in a job that kills its processes when it closes.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/process.hpp"
#include "platform/program_search.hpp"
#include "platform/system.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text.hpp"
#include "platform/windows.hpp"
#include "platform/windows_command_line.hpp"

namespace gz::platform {
namespace {

HANDLE as_handle(std::intptr_t value) {
  return reinterpret_cast<HANDLE>(value);
}

std::intptr_t as_value(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

Error last_error(std::string path = {}) {
  return system_error(static_cast<int>(::GetLastError()), std::move(path));
}

struct Pipe {
  OwnedHandle read;
  OwnedHandle write;
};

// Both ends start non-inheritable; only the child's end is opened up, just before the start.
Result<Pipe, Error> make_pipe() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (::CreatePipe(&read, &write, nullptr, 0) == 0) return Err{last_error()};
  return Pipe{OwnedHandle(as_value(read)), OwnedHandle(as_value(write))};
}

std::wstring folder_from(UINT (*query)(LPWSTR, UINT)) {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    const UINT n = query(folder.data(), static_cast<UINT>(folder.size()));
    if (n == 0) return {};
    if (n < folder.size()) {
      folder.resize(n);
      return folder;
    }
    folder.resize(n);
  }
}

UINT system_folder(LPWSTR buffer, UINT size) {
  return ::GetSystemDirectoryW(buffer, size);
}

UINT windows_folder(LPWSTR buffer, UINT size) {
  return ::GetWindowsDirectoryW(buffer, size);
}

std::wstring environment_value(const wchar_t* name) {
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);
  }
}

bool is_file(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide_text(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file to start: a bare name through the search, anything else as given.
Result<std::wstring, Error> application_path(const std::string& program) {
  if (!program.empty() && !is_bare_program_name(program)) {
    std::wstring path = wide_text(program);
    std::replace(path.begin(), path.end(), L'/', L'\\');
    return path;
  }
  ProgramSearchFolders folders;
  folders.own_folder = path_text(current_executable_path().parent_path());
  folders.system_folder = narrow_text_lossy(folder_from(system_folder));
  folders.windows_folder = narrow_text_lossy(folder_from(windows_folder));
  folders.path_folders = split_path_variable(narrow_text_lossy(environment_value(L"PATH")));
  const auto found = program.empty() ? std::nullopt : find_program(program, folders, is_file);
  if (!found) {
    Error error = system_error(ERROR_FILE_NOT_FOUND, program);
    error.description = "program not found";
    return Err{error};
  }
  return wide_text(*found);
}

std::wstring_view variable_name(std::wstring_view entry) {
  // A leading '=' belongs to the name: the per-drive folders are kept as "=C:=C:\folder".
  const std::size_t equals = entry.find(L'=', 1);
  return entry.substr(0, equals);
}

bool same_name(std::wstring_view a, std::wstring_view b) {
  const BOOL ignore_case = TRUE;
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), ignore_case) == CSTR_EQUAL;
}

bool name_before(std::wstring_view a, std::wstring_view b) {
  const BOOL ignore_case = TRUE;
  return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), ignore_case) == CSTR_LESS_THAN;
}

// The parent's environment with the overrides set, sorted by name without regard to case as
// Windows expects, as one block of NUL-terminated entries ending with an empty entry.
std::wstring environment_block(const ChildSpec& spec) {
  std::vector<std::pair<std::wstring, std::wstring>> overrides;
  for (const auto& [name, value] : spec.env) {
    const std::wstring wide_name = wide_text(name);
    const auto same = std::find_if(overrides.begin(), overrides.end(),
                                   [&](const auto& o) { return same_name(o.first, wide_name); });
    if (same != overrides.end()) {
      same->second = wide_text(value);
    } else {
      overrides.emplace_back(wide_name, wide_text(value));
    }
  }

  std::vector<std::wstring> entries;
  const std::unique_ptr<wchar_t, decltype(&::FreeEnvironmentStringsW)> parent(
      ::GetEnvironmentStringsW(), &::FreeEnvironmentStringsW);
  for (const wchar_t* at = parent.get(); at != nullptr && *at != L'\0';) {
    const std::wstring_view entry(at);
    at += entry.size() + 1;
    const auto name = variable_name(entry);
    const bool replaced = std::any_of(overrides.begin(), overrides.end(),
                                      [&](const auto& o) { return same_name(o.first, name); });
    if (!replaced) entries.emplace_back(entry);
  }
  for (const auto& [name, value] : overrides) entries.push_back(name + L"=" + value);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return name_before(variable_name(a), variable_name(b));
  });

  std::wstring block;
  for (const auto& entry : entries) {
    block += entry;
    block += L'\0';
  }
  if (entries.empty()) block += L'\0';
  block += L'\0';
  return block;
}

class AttributeList {
 public:
  explicit AttributeList(std::array<HANDLE, 3>& handles) {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = std::make_unique<std::byte[]>(size);
    list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (::InitializeProcThreadAttributeList(list_, 1, 0, &size) == 0) {
      list_ = nullptr;
      return;
    }
    if (::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                    sizeof(HANDLE) * handles.size(), nullptr, nullptr) == 0) {
      ::DeleteProcThreadAttributeList(list_);
      list_ = nullptr;
    }
  }
  ~AttributeList() {
    if (list_ != nullptr) ::DeleteProcThreadAttributeList(list_);
  }
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::unique_ptr<std::byte[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

bool make_inheritable(const OwnedHandle& handle) {
  return ::SetHandleInformation(as_handle(handle.get()), HANDLE_FLAG_INHERIT,
                                HANDLE_FLAG_INHERIT) != 0;
}

// A job whose processes end when its last handle closes, however this program ends. It allows no
// breakaway (no JOB_OBJECT_LIMIT_BREAKAWAY_OK or _SILENT_BREAKAWAY_OK): whatever a child starts,
// even with CREATE_BREAKAWAY_FROM_JOB, stays in it.
Result<OwnedHandle, Error> make_job() {
  const HANDLE created = ::CreateJobObjectW(nullptr, nullptr);
  if (created == nullptr) return Err{last_error()};
  OwnedHandle job(as_value(created));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (::SetInformationJobObject(as_handle(job.get()), JobObjectExtendedLimitInformation, &limits,
                                sizeof limits) == 0) {
    return Err{last_error()};
  }
  return job;
}

Result<std::optional<std::int32_t>, Error> exit_code_after(HANDLE process, DWORD wait_result) {
  if (wait_result == WAIT_FAILED) return Err{last_error()};
  if (wait_result == WAIT_TIMEOUT) return std::optional<std::int32_t>();
  DWORD code = 0;
  if (::GetExitCodeProcess(process, &code) == 0) return Err{last_error()};
  // The full 32-bit code, read as signed: 0xC0000005 becomes -1073741819.
  return std::optional<std::int32_t>(static_cast<std::int32_t>(code));
}

DWORD chunk_size(std::size_t size) {
  return static_cast<DWORD>(std::min<std::size_t>(size, std::numeric_limits<DWORD>::max()));
}

}  // namespace

void OwnedHandle::close() {
  if (valid()) ::CloseHandle(as_handle(std::exchange(value_, kInvalid)));
}

Process::~Process() {
  stop_all();
  if (id_ != -1 && id_ != 0) ::CloseHandle(as_handle(id_));
}

Result<std::int32_t, Error> Process::wait() {
  if (status_) return *status_;
  const HANDLE process = as_handle(id_);
  auto code = exit_code_after(process, ::WaitForSingleObject(process, INFINITE));
  if (!code) return Err{code.error()};
  status_ = code->value();
  return *status_;
}

Result<std::optional<std::int32_t>, Error> Process::wait_until(
    std::chrono::steady_clock::time_point deadline) {
  if (status_) return std::optional<std::int32_t>(status_);
  const HANDLE process = as_handle(id_);
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const auto wait_ms =
        static_cast<DWORD>(std::clamp<std::int64_t>(left.count(), 0, INFINITE - 1));
    auto code = exit_code_after(process, ::WaitForSingleObject(process, wait_ms));
    if (!code) return Err{code.error()};
    if (code->has_value()) {
      status_ = *code;
      return *code;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::optional<std::int32_t>();
  }
}

void Process::stop_all() {
  if (!contained_ || group_ == -1) return;
  contained_ = false;
  constexpr UINT kStoppedCode = 1;
  ::TerminateJobObject(as_handle(group_), kStoppedCode);
  // Closing the last handle kills whatever the termination missed (a process starting just then).
  ::CloseHandle(as_handle(std::exchange(group_, -1)));
}

std::int64_t Process::system_id() const {
  return static_cast<std::int64_t>(::GetProcessId(as_handle(id_)));
}

bool is_held_group(std::int64_t /*group*/) {
  return false;
}

Result<Child, Error> spawn(const ChildSpec& spec) {
  auto application = application_path(spec.program);
  if (!application) return Err{application.error()};
  OwnedHandle job;
  if (spec.contained) {
    auto made = make_job();
    if (!made) return Err{made.error()};
    job = std::move(*made);
  }

  auto input = make_pipe();
  if (!input) return Err{input.error()};
  auto output = make_pipe();
  if (!output) return Err{output.error()};
  auto error = make_pipe();
  if (!error) return Err{error.error()};
  // The child's ends are inheritable only inside this lock, and closed before it is let go: a
  // system that ignores the handle list below still cannot pass them to a child that another
  // thread starts at the same time (which would hold our pipes open until that child ends).
  static std::mutex spawn_lock;
  const std::lock_guard<std::mutex> hold(spawn_lock);
  const auto close_child_ends = [&] {
    input->read.close();
    output->write.close();
    error->write.close();
  };
  if (!make_inheritable(input->read) || !make_inheritable(output->write) ||
      !make_inheritable(error->write)) {
    const Error failure = last_error();
    close_child_ends();
    return Err{failure};
  }

  // Only these three handles reach the child.
  std::array<HANDLE, 3> inherited = {as_handle(input->read.get()), as_handle(output->write.get()),
                                     as_handle(error->write.get())};
  const AttributeList attributes(inherited);
  if (attributes.get() == nullptr) {
    const Error failure = last_error();
    close_child_ends();
    return Err{failure};
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = inherited[0];
  startup.StartupInfo.hStdOutput = inherited[1];
  startup.StartupInfo.hStdError = inherited[2];
  startup.lpAttributeList = attributes.get();

  std::wstring command_line = wide_text(build_command_line(spec.program, spec.args));
  std::wstring environment = environment_block(spec);
  PROCESS_INFORMATION started{};
  const BOOL inherit_handles = TRUE;
  // A contained child starts suspended, so that it can start nothing before it is in its job.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                      (spec.contained ? CREATE_SUSPENDED : 0);
  if (::CreateProcessW(application->c_str(), command_line.data(), nullptr, nullptr, inherit_handles,
                       flags, environment.data(), nullptr, &startup.StartupInfo, &started) == 0) {
    const Error failure = last_error(spec.program);
    close_child_ends();
    return Err{failure};
  }
  // The child holds its own copies now; ours would keep its output pipes from ever ending.
  close_child_ends();
  if (spec.contained) {
    if (::AssignProcessToJobObject(as_handle(job.get()), started.hProcess) == 0) {
      const Error failure = last_error(spec.program);
      ::TerminateProcess(started.hProcess, 1);
      ::CloseHandle(started.hThread);
      ::CloseHandle(started.hProcess);
      return Err{failure};
    }
    ::ResumeThread(started.hThread);
  }
  ::CloseHandle(started.hThread);
  return Child{std::move(input->write), std::move(output->read), std::move(error->read),
               Process(as_value(started.hProcess), spec.contained, job.release())};
}

Result<std::string, Error> read_to_end(const OwnedHandle& pipe) {
  std::string bytes;
  std::array<char, 65536> buffer{};
  for (;;) {
    DWORD n = 0;
    if (::ReadFile(as_handle(pipe.get()), buffer.data(), static_cast<DWORD>(buffer.size()), &n,
                   nullptr) == 0) {
      const DWORD code = ::GetLastError();
      // The writer closed its end: that is the end of the data, not a failure.
      if (code == ERROR_BROKEN_PIPE) return bytes;
      return Err{system_error(static_cast<int>(code))};
    }
    if (n == 0) return bytes;
    bytes.append(buffer.data(), n);
  }
}

Result<std::size_t, Error> read_some(const OwnedHandle& pipe, char* buffer, std::size_t size) {
  DWORD n = 0;
  if (::ReadFile(as_handle(pipe.get()), buffer, chunk_size(size), &n, nullptr) == 0) {
    const DWORD code = ::GetLastError();
    // The writer closed its end: that is the end of the data, not a failure.
    if (code == ERROR_BROKEN_PIPE) return std::size_t{0};
    return Err{system_error(static_cast<int>(code))};
  }
  return std::size_t{n};
}

Result<Unit, Error> write_all(const OwnedHandle& pipe, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (::WriteFile(as_handle(pipe.get()), bytes.data(), chunk_size(bytes.size()), &n, nullptr) ==
        0) {
      return Err{last_error()};
    }
    bytes.remove_prefix(n);
  }
  return Unit{};
}

}  // namespace gz::platform
