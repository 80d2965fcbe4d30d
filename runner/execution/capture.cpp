// Capture slots, the stream buffer that honours them, and the guard for failures that end the
// process.
#include "runner/execution/capture.hpp"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <source_location>
#include <streambuf>
#include <type_traits>
#include <utility>

#include "platform/standard_stream.hpp"
#include "runner/execution/failure_payload.hpp"
#include "runner/execution/failure_report.hpp"
#include "runner/vocabulary/failure_report_text.hpp"

namespace gz {

void CapturedOutput::append(std::string_view bytes) {
  const std::lock_guard lock(mutex_);
  bytes_.append(bytes);
}

std::string CapturedOutput::contents() const {
  const std::lock_guard lock(mutex_);
  return bytes_;
}

std::string CapturedOutput::take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(bytes_, std::string());
}

namespace {

// Points into the ScopedCaptureSlot that set it, which lives in a frame of this thread; null for
// a thread whose printing is not captured. A plain pointer, so that no destructor runs when the
// thread ends: with emulated thread-local storage (mingw-w64) one can run after its storage is
// freed and corrupt the heap.
thread_local const CaptureSlot* t_slot = nullptr;
static_assert(std::is_trivially_destructible_v<decltype(t_slot)>);

// Points the calling thread's capture slot at `*slot`, which the caller keeps alive until it
// points the thread elsewhere (none for null), and gives back the previous one.
const CaptureSlot* exchange_capture_slot(const CaptureSlot* slot) {
  return std::exchange(t_slot, slot);
}

CapturedOutput* current_captured_output() {
  const CaptureSlot* slot = t_slot;
  return slot != nullptr ? slot->get() : nullptr;
}

std::atomic<bool> g_inheritance{false};

class CapturingStreamBuf final : public std::streambuf {
 public:
  explicit CapturingStreamBuf(platform::StandardStream stream) : stream_(stream) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return write(std::string_view(&byte, 1)) ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    if (count <= 0) return 0;
    return write(std::string_view(bytes, static_cast<std::size_t>(count))) ? count : 0;
  }

  // Nothing is held back, so there is nothing to flush.
  int sync() override { return 0; }

 private:
  bool write(std::string_view bytes) {
    if (CapturedOutput* buffer = current_captured_output()) {
      buffer->append(bytes);
      return true;
    }
    const auto lock = lock_standard_streams();
    return platform::write_standard(stream_, bytes).has_value();
  }

  platform::StandardStream stream_;
};

// A position for a failure that carries none: the running test's declaration when there is one.
SourcePosition terminate_position() {
  if (const auto position = current_test_position()) return *position;
  const auto here = std::source_location::current();
  return SourcePosition{here.file_name(), here.line(), here.column()};
}

[[noreturn]] void guarded_terminate() noexcept {
  // Kept until the process is gone, so that no other thread writes in between.
  auto streams = lock_standard_streams();
  if (CapturedOutput* buffer = current_captured_output()) {
    exchange_capture_slot(nullptr);
    (void)platform::write_standard(platform::StandardStream::Output, buffer->take());
  }
  const std::exception_ptr thrown = std::current_exception();
  if (thrown == nullptr) {
    write_failure_report("the program was ended through std::terminate", terminate_position());
  } else {
    const FailurePayload payload = failure_payload(thrown);
    // A TestFailure wrote its report before it was thrown; it was in the captured output above.
    if (!payload.reported) write_failure_report(payload.report_message, terminate_position());
  }
  platform::release_standard_error();
  std::abort();
}

}  // namespace

void install_capture_streams() {
  // Never destroyed: the standard streams outlive every static object.
  static auto* out = new CapturingStreamBuf(platform::StandardStream::Output);
  static auto* err = new CapturingStreamBuf(platform::StandardStream::Error);
  static auto* log = new CapturingStreamBuf(platform::StandardStream::Error);
  // Put back too where someone gave a stream another buffer since (a test that restores the
  // process it ran in).
  const std::pair<std::ostream*, std::streambuf*> streams[] = {
      {&std::cout, out}, {&std::cerr, err}, {&std::clog, log}};
  for (const auto& [stream, buffer] : streams) {
    if (stream->rdbuf() == buffer) continue;
    stream->flush();
    stream->rdbuf(buffer);
  }
}

CaptureSlot current_capture_slot() {
  const CaptureSlot* slot = t_slot;
  return slot != nullptr ? *slot : nullptr;
}

ScopedCaptureSlot::ScopedCaptureSlot(CaptureSlot slot)
    : slot_(std::move(slot)), previous_(exchange_capture_slot(&slot_)) {}

ScopedCaptureSlot::~ScopedCaptureSlot() {
  exchange_capture_slot(previous_);
}

void install_capture_guard() {
  install_capture_streams();
  if (std::get_terminate() != guarded_terminate) std::set_terminate(guarded_terminate);
  g_inheritance.store(true);
}

bool capture_inheritance_on() {
  return g_inheritance.load();
}

CaptureSlot inherited_capture_slot() {
  return capture_inheritance_on() ? current_capture_slot() : nullptr;
}

}  // namespace gz
