// The observers of the cases' runs, one stack of them per thread.
#include "tests/run_observer.hpp"

#include <type_traits>
#include <utility>

namespace gz::golden {
namespace {

// The calling thread's innermost ScopedRunObserver, which lives in one of its frames. A plain
// pointer, as every thread-local must be: trivially destructible.
thread_local ScopedRunObserver* t_run_observer = nullptr;
static_assert(std::is_trivially_destructible_v<decltype(t_run_observer)>);

}  // namespace

ScopedRunObserver::ScopedRunObserver(std::function<void(const platform::ChildSpec&)> seen)
    : seen_(std::move(seen)), previous_(std::exchange(t_run_observer, this)) {}

ScopedRunObserver::~ScopedRunObserver() {
  t_run_observer = previous_;
}

void ScopedRunObserver::show(const platform::ChildSpec& spec) {
  if (t_run_observer != nullptr) t_run_observer->seen_(spec);
}

}  // namespace gz::golden
