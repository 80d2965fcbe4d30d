// The label of a thread that its failure reports name.
#pragma once

#include <string_view>

namespace gz {

/// Names the calling thread in failure reports ("main" for the runner, the test's name for a
/// worker). A thread never named reports as "<unnamed>". The thread keeps only a view: the text
/// must stay valid until the label is changed again or the thread ends.
void set_current_thread_label(std::string_view name);
std::string_view current_thread_label();

/// Labels the calling thread for as long as it lives, then gives back the previous label, so that
/// a thread drops its view of text it owns before that text goes.
class ScopedThreadLabel {
 public:
  explicit ScopedThreadLabel(std::string_view name) : previous_(current_thread_label()) {
    set_current_thread_label(name);
  }
  ScopedThreadLabel(const ScopedThreadLabel&) = delete;
  ScopedThreadLabel& operator=(const ScopedThreadLabel&) = delete;
  ~ScopedThreadLabel() { set_current_thread_label(previous_); }

 private:
  std::string_view previous_;
};

}  // namespace gz
