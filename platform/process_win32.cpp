// Running a child on Windows: pipes, CreateProcessW with a handle list, a reader thread per
// output and WaitForMultipleObjects; a contained child runs in a job that kills its processes
// when it closes.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/contained_groups.hpp"
#include "platform/handle.hpp"
#include "platform/process.hpp"
#include "platform/program_search.hpp"
#include "platform/system_error.hpp"
#include "platform/wide_text.hpp"
#include "platform/win32_calls.hpp"
#include "platform/windows_command_line.hpp"

namespace gz::platform {
namespace {

struct Pipe {
  OwnedHandle read;
  OwnedHandle write;
};

// Both ends start non-inheritable; only the child's end is opened up, just before the start.
Result<Pipe, Error> make_pipe() {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  const DWORD default_size = 0;
  if (::CreatePipe(&read, &write, nullptr, default_size) == 0) return Err{last_error()};
  return Pipe{OwnedHandle(as_value(read)), OwnedHandle(as_value(write))};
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
    const bool removed = std::any_of(spec.env_removed.begin(), spec.env_removed.end(),
                                     [&](const auto& r) { return same_name(wide_text(r), name); });
    if (!replaced && !removed) entries.emplace_back(entry);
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

std::atomic<bool> any_child_started{false};

struct Started {
  OwnedHandle process;
  OwnedHandle job;     // the job of a contained child
  OwnedHandle input;   // our end of its standard input
  OwnedHandle output;  // our end of its standard output
  OwnedHandle error;   // our end of its standard error
};

Result<Started, Error> start(const ChildSpec& spec) {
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
  const std::wstring folder = wide_text(spec.working_folder);
  PROCESS_INFORMATION started{};
  // The stop of an ending signal finds the new job remembered, or waits for it to be.
  std::optional<GroupStart> starting;
  if (spec.contained) {
    starting.emplace();
    // Started now, after the stop, it could start processes of its own before its group is
    // killed, and nothing would look for them any more.
    if (contained_groups_stopped()) {
      return Err{error_of_kind(std::errc::interrupted, "the run is being interrupted")};
    }
  }
  const BOOL inherit_handles = TRUE;
  // A contained child starts suspended, so that it can start nothing before it is in its job.
  const DWORD flags = CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT |
                      (spec.contained ? CREATE_SUSPENDED : 0);
  any_child_started.store(true);
  if (::CreateProcessW(application->c_str(), command_line.data(), nullptr, nullptr, inherit_handles,
                       flags, environment.data(), folder.empty() ? nullptr : folder.c_str(),
                       &startup.StartupInfo, &started) == 0) {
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
    // Still suspended: a job that an ending signal stops at once takes the child with it.
    remember_group(job.get());
    ::ResumeThread(started.hThread);
  }
  ::CloseHandle(started.hThread);
  return Started{OwnedHandle(as_value(started.hProcess)), std::move(job), std::move(input->write),
                 std::move(output->read), std::move(error->read)};
}

using Clock = std::chrono::steady_clock;

// How long the outputs of a child stopped at its deadline are still read: long enough for the
// system to close the pipes of the killed processes.
constexpr DWORD kReadAfterStopMs = 2000;

// A thread that does one blocking transfer on an anonymous pipe (anonymous pipes have no
// overlapped I/O), and its end: waited for, and cut short where a process out of reach holds the
// other end of the pipe.
class PipeThread {
 public:
  PipeThread() = default;
  PipeThread(const PipeThread&) = delete;
  PipeThread& operator=(const PipeThread&) = delete;
  ~PipeThread() { finish(INFINITE); }

  bool start(LPTHREAD_START_ROUTINE body, void* argument) {
    thread_ = OwnedHandle(as_value(::CreateThread(nullptr, 0, body, argument, 0, nullptr)));
    if (thread_.get() == 0) thread_.release();
    return thread_.valid();
  }
  HANDLE handle() const { return as_handle(thread_.get()); }

  // Waits up to `ms` for the thread's end; a transfer still waiting then is cancelled, and the
  // thread is waited for.
  void finish(DWORD ms) {
    if (!thread_.valid()) return;
    if (::WaitForSingleObject(handle(), ms) == WAIT_TIMEOUT) {
      ::CancelSynchronousIo(handle());
      ::WaitForSingleObject(handle(), INFINITE);
    }
    thread_.close();
  }

 private:
  OwnedHandle thread_;
};

// Reads one output pipe to its end on a thread of its own. The capture is touched by that thread
// alone until it has ended.
class PipeDrain {
 public:
  PipeDrain(OwnedHandle pipe, std::string_view name, std::optional<std::uint64_t> limit)
      : pipe_(std::move(pipe)), name_(name), limit_(limit) {}

  bool start() { return thread_.start(&PipeDrain::run, this); }
  HANDLE thread() const { return thread_.handle(); }
  void finish(DWORD ms) { thread_.finish(ms); }

  // What arrived, once the thread has ended.
  std::string take() { return std::move(capture_); }
  // Why the output could not be read or kept to its end, once the thread has ended.
  const std::optional<Error>& failure() const { return failure_; }
  // Whether the failure is an output past the limit (what arrived up to it is kept), once the
  // thread has ended.
  bool over_limit() const { return over_limit_; }

 private:
  static DWORD WINAPI run(void* self) {
    static_cast<PipeDrain*>(self)->read();
    return 0;
  }
  void read() {
    for (;;) {
      DWORD n = 0;
      if (::ReadFile(as_handle(pipe_.get()), buffer_, sizeof buffer_, &n, nullptr) == 0) {
        // The writer closed its end: that is the end of the data, not a failure.
        const DWORD code = ::GetLastError();
        if (code != ERROR_BROKEN_PIPE) {
          Error error = system_error(static_cast<int>(code));
          error.description = "its output could not be read: " + describe(error);
          failure_ = std::move(error);
        }
        break;
      }
      if (n == 0) break;
      std::size_t taken = n;
      const bool over = limit_ && taken > *limit_ - capture_.size();
      if (over) taken = static_cast<std::size_t>(*limit_ - capture_.size());
      try {
        capture_.append(buffer_, taken);
        if (over) {
          failure_ = error_of_kind(std::errc::file_too_large,
                                   "its " + std::string(name_) + " passed the limit of " +
                                       std::to_string(*limit_) + " bytes");
          over_limit_ = true;
          break;
        }
      } catch (const std::bad_alloc&) {
        failure_ = error_of_kind(std::errc::not_enough_memory, "no memory left to keep its output");
        break;
      }
    }
    pipe_.close();
  }

  OwnedHandle pipe_;
  std::string_view name_;
  std::optional<std::uint64_t> limit_;
  std::string capture_;
  std::optional<Error> failure_;
  bool over_limit_ = false;
  char buffer_[std::size_t{64} << 10U];
  PipeThread thread_;  // last: it ends before what it uses goes
};

// Writes the child's input on a thread of its own, then closes the pipe: the end of input. A
// pipe holds only so much (CreatePipe takes a size as a hint at most), so a write on the calling
// thread could wait for a child that reads none of it, past the deadline. A child that ends (or is
// stopped) without reading breaks the pipe, and like a shell's echo the rest is dropped. No input:
// the end at once.
class InputFeed {
 public:
  InputFeed(OwnedHandle pipe, std::string_view bytes) : pipe_(std::move(pipe)), left_(bytes) {}

  bool start() {
    if (left_.empty()) {
      pipe_.close();
      return true;
    }
    return thread_.start(&InputFeed::run, this);
  }
  void finish(DWORD ms) { thread_.finish(ms); }

 private:
  static DWORD WINAPI run(void* self) {
    static_cast<InputFeed*>(self)->write();
    return 0;
  }
  void write() {
    while (!left_.empty()) {
      DWORD n = 0;
      if (::WriteFile(as_handle(pipe_.get()), left_.data(), chunk_size(left_.size()), &n,
                      nullptr) == 0) {
        break;
      }
      left_.remove_prefix(n);
    }
    pipe_.close();
  }

  OwnedHandle pipe_;
  std::string_view left_;
  PipeThread thread_;  // last: it ends before what it uses goes
};

DWORD milliseconds_until(std::optional<Clock::time_point> deadline) {
  if (!deadline) return INFINITE;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<DWORD>(std::clamp<std::int64_t>(left.count(), 0, INFINITE - 1));
}

}  // namespace

namespace {

// How long a stop waits for the job's processes to be gone: ample for processes that are already
// being torn down, short enough that a stuck one does not hold the program.
constexpr std::chrono::milliseconds kJobEndPatience(5000);
constexpr std::chrono::milliseconds kLongestJobPoll(20);

// Waits until no process of `job` is alive, or the patience ran out, or the job cannot tell.
void wait_until_job_empty(HANDLE job) {
  const auto deadline = std::chrono::steady_clock::now() + kJobEndPatience;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                    sizeof accounting, nullptr) == 0 ||
        accounting.ActiveProcesses == 0 || std::chrono::steady_clock::now() >= deadline) {
      return;
    }
    ::Sleep(static_cast<DWORD>(pause.count()));
    pause = std::min(pause * 2, kLongestJobPoll);
  }
}

}  // namespace

void ProcessGroup::stop() noexcept {
  if (empty()) return;
  const HANDLE job = as_handle(std::exchange(id_, kNone));
  forget_group(as_value(job));
  constexpr UINT kStoppedCode = 1;
  // The termination only starts the processes' end: until they are gone they hold their files,
  // and whoever removes the folder they ran in must find it free.
  ::TerminateJobObject(job, kStoppedCode);
  wait_until_job_empty(job);
  // Closing the last handle kills whatever the termination missed (a process starting just then).
  ::CloseHandle(job);
}

namespace {

// Whether no process of `job` is active (one that has not ended); false when the job cannot tell.
bool job_ended(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  return ::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting,
                                     sizeof accounting, nullptr) != 0 &&
         accounting.ActiveProcesses == 0;
}

}  // namespace

// No process can enter a job that has none: only its members start processes in it.
void ProcessGroup::release_if_ended() noexcept {
  if (empty() || !job_ended(as_handle(id_))) return;
  const HANDLE job = as_handle(std::exchange(id_, kNone));
  forget_ended_group(as_value(job));
  ::CloseHandle(job);
}

void ProcessGroup::release_ended(std::vector<ProcessGroup>& groups) noexcept {
  std::size_t kept = 0;
  for (ProcessGroup& group : groups) {
    group.release_if_ended();
    if (group.empty()) continue;
    if (&groups[kept] != &group) groups[kept] = std::move(group);
    ++kept;
  }
  groups.resize(kept);
}

bool started_any_child() {
  return any_child_started.load();
}

Result<FinishedChild, ChildError> run_child(const ChildSpec& spec,
                                            std::optional<Clock::time_point> deadline) {
  auto started = start(spec);
  if (!started) return Err{ChildError{ChildFailure::NotStarted, started.error(), {}, {}}};
  // From here on whatever goes wrong, the job goes with this.
  ProcessGroup group = spec.contained ? ProcessGroup(started->job.release()) : ProcessGroup();
  const HANDLE process = as_handle(started->process.get());
  const auto stop = [&] {
    if (spec.contained) {
      group.stop();
    } else {
      ::TerminateProcess(process, 1);
    }
  };
  PipeDrain out(std::move(started->output), "standard output", spec.output_limit);
  PipeDrain err(std::move(started->error), "standard error", spec.output_limit);
  InputFeed input(std::move(started->input), spec.input);
  // After a stop: the pipes of the killed processes close, and what a process out of reach holds
  // is given up after the grace.
  const auto finish_after_stop = [&] {
    out.finish(kReadAfterStopMs);
    err.finish(kReadAfterStopMs);
    input.finish(kReadAfterStopMs);
  };
  if (!out.start() || !err.start() || !input.start()) {
    const Error failure = last_error();
    stop();
    finish_after_stop();
    return Err{ChildError{ChildFailure::NotWaited, failure, {}, {}}};
  }

  // The child's end and each reader's, one at a time: a reader that stops at the output limit
  // must stop the child at once, which may go on writing into the closed pipe.
  HANDLE ends[] = {process, out.thread(), err.thread()};
  DWORD pending = 3;
  DWORD waited = WAIT_OBJECT_0;
  while (pending > 0) {
    waited = ::WaitForMultipleObjects(pending, ends, FALSE, milliseconds_until(deadline));
    if (waited == WAIT_FAILED || waited == WAIT_TIMEOUT) break;
    const DWORD index = waited - WAIT_OBJECT_0;
    if (index >= pending) {
      waited = WAIT_FAILED;
      break;
    }
    const HANDLE ended = ends[index];
    ends[index] = ends[--pending];
    for (PipeDrain* drain : {&out, &err}) {
      if (ended != drain->thread() || !drain->over_limit()) continue;
      stop();
      finish_after_stop();
      return Err{
          ChildError{ChildFailure::TooMuchOutput, *drain->failure(), out.take(), err.take()}};
    }
  }
  if (waited == WAIT_FAILED) {
    const Error failure = last_error();
    stop();
    finish_after_stop();
    return Err{ChildError{ChildFailure::NotWaited, failure, {}, {}}};
  }
  if (waited == WAIT_TIMEOUT) {
    stop();
    finish_after_stop();
    for (const PipeDrain* drain : {&out, &err}) {
      if (drain->over_limit()) {
        return Err{
            ChildError{ChildFailure::TooMuchOutput, *drain->failure(), out.take(), err.take()}};
      }
      if (drain->failure())
        return Err{ChildError{ChildFailure::NotRead, *drain->failure(), {}, {}}};
    }
    return Err{ChildError{ChildFailure::TimedOut,
                          error_of_kind(std::errc::timed_out, "ran out of time"), out.take(),
                          err.take()}};
  }
  // A process that the child left running may hold its input unread.
  input.finish(kReadAfterStopMs);
  out.finish(INFINITE);
  err.finish(INFINITE);
  for (const PipeDrain* drain : {&out, &err}) {
    if (drain->failure()) {
      const Error failure = *drain->failure();
      stop();
      return Err{ChildError{ChildFailure::NotRead, failure, {}, {}}};
    }
  }
  DWORD code = 0;
  if (::GetExitCodeProcess(process, &code) == 0) {
    const Error failure = last_error();
    return Err{ChildError{ChildFailure::NotWaited, failure, {}, {}}};
  }
  // A job that nothing runs in any more is closed now, not kept until its home goes.
  group.release_if_ended();
  // The full 32-bit code, read as signed: 0xC0000005 becomes -1073741819.
  FinishedChild finished{static_cast<std::int32_t>(code), 0, out.take(), err.take(),
                         std::move(group)};
  return finished;
}

}  // namespace gz::platform
