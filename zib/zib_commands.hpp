// The zib tool's commands, callable in-process: argument parsing, id checks and state folder work.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gz::zib {

inline constexpr int kExitOk = 0;
// Runtime failures: no state folder, I/O errors, delivery to a receiver that is not there.
inline constexpr int kExitFailure = 1;
// The command line itself is wrong: unknown command, wrong argument count, bad id.
inline constexpr int kExitUsage = 2;

// The variables the tool reads; an empty value counts as unset.
struct Environment {
  std::optional<std::string> qmr_home;
  std::optional<std::string> home;
};

Environment environment_from_process();

// Why `id` cannot name a receiver or sender, or nothing when it can.
std::optional<std::string> id_problem(std::string_view id);

// `$QMR_HOME`, else `$HOME/.qmr`; nothing when neither is usable.
std::optional<std::filesystem::path> state_dir(const Environment& env);

std::string_view usage_text();

// Runs one invocation; `args` excludes the program name. Returns the process exit code.
int run_zib(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const Environment& env);

}  // namespace gz::zib
