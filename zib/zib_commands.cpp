// The zib tool's commands: receivers are folders under <state>/zibery, each live one holding
// `ready`.
#include "zib/zib_commands.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <random>
#include <system_error>

namespace gz::zib {
namespace {

namespace fs = std::filesystem;

// Printed to standard output for help and to standard error after a usage error. It is plain text
// apart from kCommands, so a change to a command must be made in both.
constexpr std::string_view kUsage =
    "Usage: zib <command> [arguments]\n"
    "\n"
    "Commands:\n"
    "  setup ID          create receiver ID and mark it ready\n"
    "  list              print the ids of live receivers, one per line\n"
    "  stop ID           remove receiver ID (no error if it is absent)\n"
    "  stop --all        remove every receiver\n"
    "  deliver TO FROM   store standard input as a message from FROM in TO's inbox\n"
    "  cleanup-session   remove stale receivers and leftover temporary files\n"
    "  session-resume    announce every live receiver again\n"
    "  help, --help, -h  show this text\n"
    "\n"
    "Ids may contain letters, digits, '.', '_' and '-'.\n"
    "State lives in $QMR_HOME, or in $HOME/.qmr when QMR_HOME is unset or empty.\n";

// These names give the layout on disk: zibery/ID/ready marks a live receiver, and
// zibery/ID/inbox/0000000001.msg is its first message.
constexpr std::string_view kReceiversDir = "zibery";
constexpr std::string_view kReadyFile = "ready";
constexpr std::string_view kInboxDir = "inbox";
// A temporary file has no .msg ending, so next_sequence passes over it; remove_temp_files finds it
// by this prefix.
constexpr std::string_view kTempPrefix = ".tmp-";
constexpr std::string_view kMessageExtension = ".msg";
constexpr std::size_t kMaxIdLength = 128;
// With ten digits, names sort as text in the same order as their numbers, up to 9999999999.
constexpr std::size_t kSequenceDigits = 10;
// Bounds the retries when concurrent deliveries race for the same message number.
constexpr int kMaxClaimAttempts = 1000;

// Device names that Windows refuses as folder names, whatever the extension.
constexpr std::array<std::string_view, 22> kReservedDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// Empty when the operation worked, else the message to show.
using Status = std::optional<std::string>;

// Holds references only, so the streams and the environment must outlive it; run_zib makes one for
// the length of a single call.
struct Io {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  const Environment& env;
};

// Valid receivers split by whether they hold the ready file. When error is set the lists may be
// incomplete and unsorted, so callers check it before using them.
struct Receivers {
  std::vector<std::string> live;
  std::vector<std::string> stale;
  Status error;
};

// UTF-8 on every platform; narrow conversion on Windows could throw for unrepresentable names.
std::string path_text(const fs::path& path) {
  // u8string gives char8_t elements, so the bytes are copied one by one into an ordinary string.
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

// Keeps control characters in a bad id from garbling the terminal.
std::string printable(std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string shown;
  for (const char c : text) {
    // Plain char may be signed: without the cast, a UTF-8 byte such as 0xc3 could be negative and
    // pass for a control character.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      // A line feed (0x0a) becomes \x0a: the high four bits pick '0' and the low four pick 'a'.
      shown += "\\x";
      shown += kHex[byte >> 4U];
      shown += kHex[byte & 0xfU];
    } else {
      shown += c;
    }
  }
  return shown;
}

bool is_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

bool is_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

bool is_reserved_device(std::string_view id) {
  // Only the part before the first dot counts: "con.txt" gives "con", then "CON", which is
  // refused. Without a dot, find gives npos and the whole id is taken.
  std::string base(id.substr(0, id.find('.')));
  std::transform(base.begin(), base.end(), base.begin(), [](char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return std::find(kReservedDeviceNames.begin(), kReservedDeviceNames.end(), base) !=
         kReservedDeviceNames.end();
}

std::optional<std::string> nonempty_variable(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset, so an empty QMR_HOME falls through to HOME in state_dir.
  if (value == nullptr || *value == '\0') {
    return std::nullopt;
  }
  return std::string(value);
}

std::string io_error(std::string_view action, const fs::path& path, const std::error_code& ec) {
  return "zib: cannot " + std::string(action) + " '" + path_text(path) + "': " + ec.message();
}

// Like fs::is_directory, but a missing path is an answer rather than an error.
bool is_folder(const fs::path& path, std::error_code& ec) {
  const fs::file_status status = fs::status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    // Cleared so that cmd_deliver, which reads ec afterwards, reports an absent receiver as
    // NO_PERCH and not as a failed read.
    ec.clear();
    return false;
  }
  // On any other error the answer is false with ec still set, so the caller must look at ec before
  // it trusts the false.
  return !ec && fs::is_directory(status);
}

bool check_id(std::ostream& err, std::string_view role, std::string_view id) {
  if (const auto problem = id_problem(id)) {
    err << "zib: invalid " << role << " id '" << printable(id) << "': " << *problem << '\n';
    return false;
  }
  return true;
}

std::optional<fs::path> receivers_dir(const Io& io) {
  const auto state = state_dir(io.env);
  if (!state) {
    io.err << "zib: cannot locate the state folder: neither QMR_HOME nor HOME is set\n";
    return std::nullopt;
  }
  return *state / kReceiversDir;
}

// Folders whose names are not valid ids were not made by this tool and are left alone.
Receivers scan_receivers(const fs::path& zibery) {
  Receivers found;
  std::error_code ec;
  // A missing folder is an empty state and not a failure: before the first setup, list says there
  // are none and exits with success.
  if (!fs::exists(zibery, ec)) {
    if (ec) {
      found.error = io_error("read", zibery, ec);
    }
    return found;
  }
  // increment(ec) reports an error instead of throwing, and the loop then ends as it does at the
  // last entry; the check of ec after the loop tells the two apart.
  for (fs::directory_iterator it(zibery, ec), end; !ec && it != end; it.increment(ec)) {
    // Separate from ec, so that one entry whose type cannot be read is skipped and does not end
    // the scan.
    std::error_code entry_ec;
    if (!it->is_directory(entry_ec)) {
      continue;
    }
    std::string id = path_text(it->path().filename());
    if (id_problem(id)) {
      continue;
    }
    const bool ready = fs::exists(it->path() / kReadyFile, entry_ec);
    // A missing ready file is no error and means stale. A failed check must not be taken for that,
    // because cleanup-session deletes stale receivers with all their messages.
    if (entry_ec) {
      found.error = io_error("read", it->path() / kReadyFile, entry_ec);
      return found;
    }
    (ready ? found.live : found.stale).push_back(std::move(id));
  }
  if (ec) {
    found.error = io_error("read", zibery, ec);
    return found;
  }
  // Directory order is unspecified; sorting gives the commands the same output order at every run.
  std::sort(found.live.begin(), found.live.end());
  std::sort(found.stale.begin(), found.stale.end());
  return found;
}

std::string sequence_name(std::uint64_t sequence) {
  // 42 becomes "0000000042.msg". A number longer than ten digits is written in full, never cut.
  std::string digits = std::to_string(sequence);
  if (digits.size() < kSequenceDigits) {
    digits.insert(0, kSequenceDigits - digits.size(), '0');
  }
  return digits + std::string(kMessageExtension);
}

// One past the highest stored message number, so inbox order is delivery order.
std::optional<std::uint64_t> next_sequence(const fs::path& inbox, Status& error) {
  // Starting at zero makes the first message of an empty inbox number 1.
  std::uint64_t highest = 0;
  std::error_code ec;
  for (fs::directory_iterator it(inbox, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_text(it->path().filename());
    if (name.size() <= kMessageExtension.size() || !name.ends_with(kMessageExtension)) {
      continue;
    }
    const std::string_view digits(name.data(), name.size() - kMessageExtension.size());
    std::uint64_t value = 0;
    const auto [rest, parse_ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole name before the extension must be a number: "12a.msg" stops at the 'a' and is
    // ignored, and so is a number too large for 64 bits. With 1, 2 and 7 stored, the result is 8,
    // so gaps are not filled.
    if (parse_ec == std::errc{} && rest == digits.data() + digits.size()) {
      highest = std::max(highest, value);
    }
  }
  if (ec) {
    error = io_error("read", inbox, ec);
    return std::nullopt;
  }
  return highest + 1;
}

std::string random_suffix() {
  std::random_device device;
  // Two draws of 32 bits fill the 64 bits that the sixteen hexadecimal digits below use up, four
  // bits each.
  const std::uint64_t value = (std::uint64_t{device()} << 32U) ^ std::uint64_t{device()};
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string text(16, '0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = kHex[(value >> (4U * i)) & 0xfU];
  }
  return text;
}

Status write_file(const fs::path& path, std::string_view header, std::string_view body) {
  // Binary mode keeps the message's bytes as they came; text mode on Windows would change its line
  // feeds.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    return "zib: cannot create file '" + path_text(path) + "'";
  }
  file.write(header.data(), static_cast<std::streamsize>(header.size()));
  file.write(body.data(), static_cast<std::streamsize>(body.size()));
  // Closing flushes what is still buffered, so the check must come after it: a full disk may show
  // only here.
  file.close();
  if (!file) {
    return "zib: cannot write file '" + path_text(path) + "'";
  }
  return std::nullopt;
}

// The message is written in full to a temporary name first so readers never see half a message;
// a hard link then claims the numbered name without overwriting a concurrent delivery's file.
Status store_message(const fs::path& inbox, std::string_view from, std::string_view message) {
  std::error_code ec;
  fs::create_directories(inbox, ec);
  if (ec) {
    return io_error("create folder", inbox, ec);
  }
  Status error;
  auto sequence = next_sequence(inbox, error);
  if (!sequence) {
    return error;
  }
  // The temporary file lies in the inbox itself because a hard link cannot cross file systems, and
  // neither can a plain rename.
  const fs::path temp = inbox / (std::string(kTempPrefix) + random_suffix());
  // A valid id holds no line break, so the header is exactly one line and the message starts right
  // after it, byte for byte.
  const std::string header = "from: " + std::string(from) + "\n";
  if (auto write_error = write_file(temp, header, message)) {
    fs::remove(temp, ec);
    return write_error;
  }
  // Each round tries the next number: if 8 was free when the inbox was read but has been taken
  // since, the next try is 9. The inbox is not read again.
  for (int attempt = 0; attempt < kMaxClaimAttempts; ++attempt, ++*sequence) {
    const fs::path target = inbox / sequence_name(*sequence);
    // Fails when the target exists, so of two deliveries that try the same number only one gets
    // it.
    fs::create_hard_link(temp, target, ec);
    if (!ec) {
      // Removes only the temporary name; the data stays under the numbered one. A failure here is
      // ignored because the message is already stored, and cleanup-session can take the leftover.
      fs::remove(temp, ec);
      return std::nullopt;
    }
    std::error_code exists_ec;
    // The link failed because the number is taken, so the loop goes on to the next one. When the
    // target is absent, the failure has another cause and the rename below is tried.
    if (fs::exists(target, exists_ec)) {
      continue;
    }
    // The file system has no hard links: a plain rename is the best left.
    fs::rename(temp, target, ec);
    if (ec) {
      // The text is built before the removal, which overwrites ec.
      const Status failure = io_error("store message as", target, ec);
      fs::remove(temp, ec);
      return failure;
    }
    return std::nullopt;
  }
  fs::remove(temp, ec);
  return "zib: cannot store message in '" + path_text(inbox) + "': too many concurrent deliveries";
}

// The receivers folder and what is in it; none, with the reason written, when either fails.
std::optional<std::pair<fs::path, Receivers>> scan_state(const Io& io) {
  auto zibery = receivers_dir(io);
  if (!zibery) {
    return std::nullopt;
  }
  Receivers found = scan_receivers(*zibery);
  if (found.error) {
    io.err << *found.error << '\n';
    return std::nullopt;
  }
  // The folder is returned with the scan so that callers can build the receivers' paths without
  // locating the state again.
  return std::pair{std::move(*zibery), std::move(found)};
}

int cmd_setup(const Io& io, const std::vector<std::string>& operands) {
  // The operand exists because dispatch compares the count with the command's arity before it
  // calls; the other commands rely on the same check.
  const std::string& id = operands[0];
  if (!check_id(io.err, "receiver", id)) {
    return kExitUsage;
  }
  const auto zibery = receivers_dir(io);
  if (!zibery) {
    return kExitFailure;
  }
  const fs::path folder = *zibery / id;
  std::error_code ec;
  // An existing folder is no error, so a repeated setup works: it keeps the inbox and prints READY
  // again.
  fs::create_directories(folder, ec);
  if (ec) {
    io.err << io_error("create folder", folder, ec) << '\n';
    return kExitFailure;
  }
  const fs::path ready = folder / kReadyFile;
  // An existing marker is left as it is. If the check itself fails, the write is tried and reports
  // its own error.
  if (!fs::exists(ready, ec)) {
    if (auto error = write_file(ready, "", "")) {
      io.err << *error << '\n';
      return kExitFailure;
    }
  }
  io.err << "READY:" << id << '\n';
  return kExitOk;
}

int cmd_list(const Io& io, const std::vector<std::string>& /*operands*/) {
  const auto scanned = scan_state(io);
  if (!scanned) {
    return kExitFailure;
  }
  const auto& [zibery, found] = *scanned;
  if (found.live.empty()) {
    // The notice goes to standard error, so a script that reads the ids from standard output gets
    // none.
    io.err << "No zibs.\n";
    return kExitOk;
  }
  for (const auto& id : found.live) {
    io.out << id << '\n';
  }
  return kExitOk;
}

// Deletes a whole tree, so the id must have passed id_problem first: an empty id would name the
// receivers folder itself, and ".." the state folder above it.
Status remove_receiver(const fs::path& zibery, const std::string& id) {
  const fs::path folder = zibery / id;
  std::error_code ec;
  // A missing folder is not an error for remove_all, which is why stopping an absent receiver
  // succeeds.
  fs::remove_all(folder, ec);
  if (ec) {
    return io_error("remove", folder, ec);
  }
  return std::nullopt;
}

int stop_all(const Io& io, const fs::path& zibery) {
  const Receivers found = scan_receivers(zibery);
  if (found.error) {
    io.err << *found.error << '\n';
    return kExitFailure;
  }
  std::vector<std::string> all = found.live;
  all.insert(all.end(), found.stale.begin(), found.stale.end());
  // The two lists are each sorted, but joined they are not: live {b} and stale {a} must be
  // reported as a, then b.
  std::sort(all.begin(), all.end());
  // Keep going past a failure so one stuck receiver does not keep the others alive.
  int code = kExitOk;
  for (const auto& id : all) {
    if (auto error = remove_receiver(zibery, id)) {
      io.err << *error << '\n';
      code = kExitFailure;
      continue;
    }
    io.err << "STOPPED:" << id << '\n';
  }
  return code;
}

int cmd_stop(const Io& io, const std::vector<std::string>& operands) {
  const std::string& target = operands[0];
  // No receiver can be called this, since an id must not start with '-'.
  const bool all = target == "--all";
  if (!all && !check_id(io.err, "receiver", target)) {
    return kExitUsage;
  }
  const auto zibery = receivers_dir(io);
  if (!zibery) {
    return kExitFailure;
  }
  if (all) {
    return stop_all(io, *zibery);
  }
  if (auto error = remove_receiver(*zibery, target)) {
    io.err << *error << '\n';
    return kExitFailure;
  }
  io.err << "STOPPED:" << target << '\n';
  return kExitOk;
}

int cmd_deliver(const Io& io, const std::vector<std::string>& operands) {
  const std::string& to = operands[0];
  const std::string& from = operands[1];
  // The receiver is checked first, and a bad one ends the check, so at most one id is reported.
  if (!check_id(io.err, "receiver", to) || !check_id(io.err, "sender", from)) {
    return kExitUsage;
  }
  const auto zibery = receivers_dir(io);
  if (!zibery) {
    return kExitFailure;
  }
  // Drain the input even when nobody is there, so the writer never sees a broken pipe.
  const std::string message{std::istreambuf_iterator<char>(io.in),
                            std::istreambuf_iterator<char>()};
  const fs::path folder = *zibery / to;
  std::error_code ec;
  // The ready file is looked for only when the folder is there. A missing folder or file leaves ec
  // clear, so the test below sees real read errors only.
  const bool live = is_folder(folder, ec) && fs::exists(folder / kReadyFile, ec);
  if (ec) {
    io.err << io_error("read", folder, ec) << '\n';
    return kExitFailure;
  }
  if (!live) {
    io.err << "NO_PERCH:" << to << '\n';
    return kExitFailure;
  }
  if (auto error = store_message(folder / kInboxDir, from, message)) {
    io.err << *error << '\n';
    return kExitFailure;
  }
  io.err << "SENT:" << to << '\n';
  return kExitOk;
}

Status remove_temp_files(const fs::path& inbox) {
  std::error_code ec;
  // A receiver gets its inbox with its first message, so a missing one is normal and leaves
  // nothing to remove.
  if (!fs::is_directory(inbox, ec)) {
    return std::nullopt;
  }
  // The paths are collected before the removal because it is unspecified whether a directory
  // iterator notices files removed while it runs.
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(inbox, ec), end; !ec && it != end; it.increment(ec)) {
    if (path_text(it->path().filename()).starts_with(kTempPrefix)) {
      leftovers.push_back(it->path());
    }
  }
  if (ec) {
    return io_error("read", inbox, ec);
  }
  for (const auto& path : leftovers) {
    // A file that has gone in the meantime is no error; a real failure ends the removal for this
    // inbox, while the caller goes on with the next receiver.
    fs::remove(path, ec);
    if (ec) {
      return io_error("remove", path, ec);
    }
  }
  return std::nullopt;
}

int cmd_cleanup_session(const Io& io, const std::vector<std::string>& /*operands*/) {
  const auto scanned = scan_state(io);
  if (!scanned) {
    return kExitFailure;
  }
  const auto& [zibery, found] = *scanned;
  int code = kExitOk;
  // Stale receivers go completely, inbox included. Live ones, handled in the second loop, keep
  // their messages and lose only temporary files. A failure in either loop sets the exit code
  // without stopping the rest.
  for (const auto& id : found.stale) {
    if (auto error = remove_receiver(zibery, id)) {
      io.err << *error << '\n';
      code = kExitFailure;
      continue;
    }
    io.err << "CLEANED:" << id << '\n';
  }
  for (const auto& id : found.live) {
    if (auto error = remove_temp_files(zibery / id / kInboxDir)) {
      io.err << *error << '\n';
      code = kExitFailure;
    }
  }
  return code;
}

int cmd_session_resume(const Io& io, const std::vector<std::string>& /*operands*/) {
  const auto scanned = scan_state(io);
  if (!scanned) {
    return kExitFailure;
  }
  const auto& [zibery, found] = *scanned;
  for (const auto& id : found.live) {
    // The same line that setup prints, so whoever watches for it needs no second form. Nothing on
    // disk changes.
    io.err << "READY:" << id << '\n';
  }
  return kExitOk;
}

// One row of the command table. The arity is the exact number of operands and not a minimum; the
// operands text serves only the message for a wrong count.
struct Command {
  std::string_view name;
  std::size_t arity;
  std::string_view operands;
  int (*run)(const Io&, const std::vector<std::string>&);
};

constexpr std::array<Command, 6> kCommands = {{
    {"setup", 1, "ID", cmd_setup},
    {"list", 0, "", cmd_list},
    {"stop", 1, "ID or --all", cmd_stop},
    {"deliver", 2, "TO FROM", cmd_deliver},
    {"cleanup-session", 0, "", cmd_cleanup_session},
    {"session-resume", 0, "", cmd_session_resume},
}};

int usage_error(std::ostream& err, const std::string& message) {
  err << "zib: " << message << '\n' << kUsage;
  return kExitUsage;
}

std::string arity_message(const Command& command, std::size_t given) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
  std::string text = "'";
  text += command.name;
  text += "' takes ";
  if (command.arity == 0) {
    text += "no arguments";
  } else {
    // For deliver with one operand the message reads: 'deliver' takes 2 arguments (TO FROM), got
    // 1.
    text += std::to_string(command.arity) + (command.arity == 1 ? " argument" : " arguments");
    text += " (" + std::string(command.operands) + ")";
  }
  return text + ", got " + std::to_string(given);
}

int dispatch(const std::vector<std::string>& args, const Io& io) {
  if (args.empty()) {
    return usage_error(io.err, "no command given");
  }
  const std::string& name = args[0];
  // Help is answered before the table is searched, so operands after it are ignored and the text
  // goes to standard output with success.
  if (name == "--help" || name == "-h" || name == "help") {
    io.out << kUsage;
    return kExitOk;
  }
  const auto command = std::find_if(kCommands.begin(), kCommands.end(),
                                    [&](const Command& c) { return c.name == name; });
  if (command == kCommands.end()) {
    return usage_error(io.err, "unknown command '" + printable(name) + "'");
  }
  const std::vector<std::string> operands(args.begin() + 1, args.end());
  // Must come before the call, since the commands index their operands without looking at the
  // size.
  if (operands.size() != command->arity) {
    return usage_error(io.err, arity_message(*command, operands.size()));
  }
  return command->run(io, operands);
}

}  // namespace

Environment environment_from_process() {
  return Environment{nonempty_variable("QMR_HOME"), nonempty_variable("HOME")};
}

// Used for ids from the command line and for folder names found by scan_receivers, so a stricter
// rule also hides existing receivers from list, stop --all and cleanup-session. The final
// character check would refuse slashes and control characters too; the earlier checks give a more
// exact reason.
std::optional<std::string> id_problem(std::string_view id) {
  if (id.empty()) {
    return "must not be empty";
  }
  // The size is in bytes; for the ASCII characters that an id may hold, that equals the number of
  // characters.
  if (id.size() > kMaxIdLength) {
    return "must be at most " + std::to_string(kMaxIdLength) + " characters";
  }
  if (id == "." || id == "..") {
    return "must not be '.' or '..'";
  }
  if (id.find_first_of("/\\") != std::string_view::npos) {
    return "must not contain '/' or '\\'";
  }
  // Refuses "a..b" as well, although each of its characters is allowed.
  if (id.find("..") != std::string_view::npos) {
    return "must not contain '..'";
  }
  if (std::any_of(id.begin(), id.end(), is_control)) {
    return "must not contain control characters";
  }
  if (!std::all_of(id.begin(), id.end(), is_id_char)) {
    return "may only contain letters, digits, '.', '_' and '-'";
  }
  // Keeps ids apart from options, above all from the --all that stop takes in place of an id.
  if (id.front() == '-') {
    return "must not start with '-'";
  }
  // Windows drops a trailing dot, so "a." and "a" would share a folder.
  if (id.back() == '.') {
    return "must not end with '.'";
  }
  if (is_reserved_device(id)) {
    return "is a reserved device name on Windows";
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> state_dir(const Environment& env) {
  // QMR_HOME is taken as it stands, while HOME gets .qmr added: a HOME of /home/u gives
  // /home/u/.qmr. Emptiness is tested again because an Environment need not come from
  // environment_from_process.
  if (env.qmr_home && !env.qmr_home->empty()) {
    return std::filesystem::path(*env.qmr_home);
  }
  if (env.home && !env.home->empty()) {
    return std::filesystem::path(*env.home) / ".qmr";
  }
  return std::nullopt;
}

std::string_view usage_text() {
  return kUsage;
}

int run_zib(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
            std::ostream& err, const Environment& env) {
  // Io only borrows the parameters, which live until this call returns.
  const Io io{in, out, err, env};
  try {
    return dispatch(args, io);
  } catch (const std::exception& e) {
    // Only allocation or encoding failures get here; every expected failure is a returned value.
    err << "zib: unexpected failure: " << e.what() << '\n';
    return kExitFailure;
  }
}

}  // namespace gz::zib
