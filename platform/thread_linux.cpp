// Threads on Linux: pthreads with an explicit stack size and a name (glibc's pthread_setname_np),
// and the kernel's thread id.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error.hpp"
#include "platform/thread.hpp"

namespace gz::platform {

struct Thread::Native {
  pthread_t id{};
};

namespace {

struct StartBlock {
  std::string name;
  std::function<void()> body;
};

void* thread_main(void* raw) {
  std::unique_ptr<StartBlock> start(static_cast<StartBlock*>(raw));
  // Linux keeps at most 15 bytes of a thread name.
  const std::string short_name = start->name.substr(0, 15);
  pthread_setname_np(pthread_self(), short_name.c_str());
  start->body();
  return nullptr;
}

}  // namespace

void Thread::Join::operator()(Native* native) const noexcept {
  pthread_join(native->id, nullptr);
  delete native;
}

Result<Thread, ThreadStartError> start_thread(const std::string& name, std::size_t stack_bytes,
                                              std::function<void()> body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stack_bytes);
  auto start = std::make_unique<StartBlock>(StartBlock{name, std::move(body)});
  auto native = std::make_unique<Thread::Native>();
  const int rc = pthread_create(&native->id, &attributes, thread_main, start.get());
  pthread_attr_destroy(&attributes);
  if (rc != 0) return Err{ThreadStartError{rc == EAGAIN, system_error(rc)}};
  start.release();  // now owned by the new thread
  return Thread(native.release());
}

std::uint64_t current_thread_id() {
  return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

}  // namespace gz::platform
