// Tests of the reference zib tool, run in-process through zib_core against a throw-away state
// folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/support/approved_text.hpp"
#include "zib/zib_commands.hpp"

namespace gz::zib {
namespace {

namespace fs = std::filesystem;

// zib's usage text, as approved.
const std::string& usage() {
  // Loaded on the first call and kept. UsageTextIsApproved holds usage_text() to the same file, so
  // a change of wording has to reach the approved text as well, or the usage-error cases fail
  // along with it.
  static const std::string usage = selftest::approved_text("zib_usage.txt");
  return usage;
}

// What one in-process run leaves behind: the exit code and both streams, kept apart because the
// tests check which stream a line went to.
struct Outcome {
  int code;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& path) {
  // Binary mode, so that Windows does not turn \r\n into \n before the comparison. A file that
  // cannot be opened reads as an empty string.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& content) {
  // Replaces existing content. The parent folder must already exist, since a stream creates none.
  std::ofstream file(path, std::ios::binary);
  file << content;
}

std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no fixed order, so the names are sorted to make them comparable.
  // Plain files are included as well as folders.
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test its own root folder and an Environment pointing into it. The state folder itself
// is only named, not made, so a test can tell from its absence that a command left the disk alone.
class ZibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device device;
    // The random number keeps test processes running side by side out of each other's folders.
    root_ = fs::temp_directory_path() / ("zib_test_" + std::to_string(device()));
    fs::create_directories(root_);
    // Only QMR_HOME is filled in; tests about HOME replace env_ as a whole.
    env_.qmr_home = state().string();
  }

  void TearDown() override {
    std::error_code ec;
    // The error_code overload does not throw, so a folder that cannot be removed does not fail the
    // test.
    fs::remove_all(root_, ec);
  }

  fs::path state() const { return root_ / "state"; }
  fs::path zibery() const { return state() / "zibery"; }

  // Uses env_ as it is at the moment of the call, so a test may swap it between two runs. Fresh
  // streams each time mean that an Outcome holds the output of one command only.
  Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int code = run_zib(args, in, out, err, env_);
    return {code, out.str(), err.str()};
  }

  fs::path root_;
  Environment env_;
};

// One row of a table: args and input go in, the other three fields are the exact result expected.
struct CommandCase {
  std::vector<std::string> args;
  std::string input;
  int code;
  std::string out;
  std::string err;
};

TEST_F(ZibTest, UsageTextIsApproved) {
  selftest::expect_approved("zib_usage.txt", usage_text());
}

// Every command against an empty state folder, including the runs the golden files describe.
TEST_F(ZibTest, CommandsOnEmptyStateGiveExactOutputs) {
  // The rows also fix the stream: requested help goes to stdout, while usage errors, status lines
  // and "No zibs." go to stderr. Stopping an unknown id succeeds, but delivering to one fails.
  const std::vector<CommandCase> cases = {
      {{}, "", kExitUsage, "", "zib: no command given\n" + usage()},
      {{"foobar"}, "", kExitUsage, "", "zib: unknown command 'foobar'\n" + usage()},
      {{"--help"}, "", kExitOk, usage(), ""},
      {{"-h"}, "", kExitOk, usage(), ""},
      {{"help"}, "", kExitOk, usage(), ""},
      {{"list"}, "", kExitOk, "", "No zibs.\n"},
      {{"setup", "testid"}, "", kExitOk, "", "READY:testid\n"},
      {{"stop", "nosuchid"}, "", kExitOk, "", "STOPPED:nosuchid\n"},
      {{"stop", "--all"}, "", kExitOk, "", ""},
      {{"cleanup-session"}, "", kExitOk, "", ""},
      {{"session-resume"}, "", kExitOk, "", ""},
      {{"deliver", "nosuchid", "fromid"}, "msg\n", kExitFailure, "", "NO_PERCH:nosuchid\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // Without this the rows would affect each other: the receiver made by "setup testid" would
    // still be there for "stop --all", which would then print STOPPED:testid.
    fs::remove_all(state());
    const Outcome got = run(c.args, c.input);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
  }
}

TEST_F(ZibTest, WrongArgumentCountsAreUsageErrors) {
  // The count in the message leaves out the command word: {"setup", "a", "b"} is reported as 2.
  const std::vector<CommandCase> cases = {
      {{"setup"}, "", kExitUsage, "", "zib: 'setup' takes 1 argument (ID), got 0\n" + usage()},
      {{"setup", "a", "b"},
       "",
       kExitUsage,
       "",
       "zib: 'setup' takes 1 argument (ID), got 2\n" + usage()},
      {{"list", "x"}, "", kExitUsage, "", "zib: 'list' takes no arguments, got 1\n" + usage()},
      {{"stop"},
       "",
       kExitUsage,
       "",
       "zib: 'stop' takes 1 argument (ID or --all), got 0\n" + usage()},
      {{"deliver", "to"},
       "",
       kExitUsage,
       "",
       "zib: 'deliver' takes 2 arguments (TO FROM), got 1\n" + usage()},
      {{"cleanup-session", "x"},
       "",
       kExitUsage,
       "",
       "zib: 'cleanup-session' takes no arguments, got 1\n" + usage()},
      {{"session-resume", "x", "y"},
       "",
       kExitUsage,
       "",
       "zib: 'session-resume' takes no arguments, got 2\n" + usage()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Outcome got = run(c.args, c.input);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.out, c.out);
    EXPECT_EQ(got.err, c.err);
  }
  // Checked once after all the rows: none of the rejected calls may have created the state folder.
  EXPECT_FALSE(fs::exists(state()));
}

// `shown` is the id as the message prints it, which differs from `id` only for control characters:
// a newline appears as \x0a.
struct BadId {
  std::string id;
  std::string shown;
  std::string reason;
};

const std::vector<BadId>& bad_ids() {
  // Several ids break more than one rule, so the table also fixes which is reported: "../x" fails
  // for its slash, not its dots, and "a\nb" for the control character, not the allowed set.
  // "COM1.txt" shows that neither upper case nor an extension hides a device name. The length of
  // 129 is one over the limit.
  static const std::vector<BadId> ids = {
      {"", "", "must not be empty"},
      {".", ".", "must not be '.' or '..'"},
      {"..", "..", "must not be '.' or '..'"},
      {"a/b", "a/b", "must not contain '/' or '\\'"},
      {"a\\b", "a\\b", "must not contain '/' or '\\'"},
      {"../x", "../x", "must not contain '/' or '\\'"},
      {"x..y", "x..y", "must not contain '..'"},
      {std::string("a\0b", 3), "a\\x00b", "must not contain control characters"},
      {"a\nb", "a\\x0ab", "must not contain control characters"},
      {"a b", "a b", "may only contain letters, digits, '.', '_' and '-'"},
      {"-x", "-x", "must not start with '-'"},
      {"x.", "x.", "must not end with '.'"},
      {"nul", "nul", "is a reserved device name on Windows"},
      {"COM1.txt", "COM1.txt", "is a reserved device name on Windows"},
      {std::string(129, 'a'), std::string(129, 'a'), "must be at most 128 characters"},
  };
  return ids;
}

TEST_F(ZibTest, BadIdsAreRejectedByEveryCommandBeforeTouchingState) {
  for (const auto& bad : bad_ids()) {
    SCOPED_TRACE(bad.shown);
    // The message names the role, which follows from the position: deliver takes the receiver
    // first and the sender second.
    const std::string receiver_error =
        "zib: invalid receiver id '" + bad.shown + "': " + bad.reason + "\n";
    const std::string sender_error =
        "zib: invalid sender id '" + bad.shown + "': " + bad.reason + "\n";
    const std::vector<CommandCase> cases = {
        {{"setup", bad.id}, "", kExitUsage, "", receiver_error},
        {{"stop", bad.id}, "", kExitUsage, "", receiver_error},
        {{"deliver", bad.id, "fromid"}, "m", kExitUsage, "", receiver_error},
        {{"deliver", "toid", bad.id}, "m", kExitUsage, "", sender_error},
    };
    for (const auto& c : cases) {
      const Outcome got = run(c.args, c.input);
      EXPECT_EQ(got.code, c.code);
      EXPECT_EQ(got.out, c.out);
      EXPECT_EQ(got.err, c.err);
    }
    // id_problem returns the bare reason; the commands add the role and the id around it.
    EXPECT_EQ(id_problem(bad.id), bad.reason);
  }
  // Holds after 15 ids with 4 commands each, so the ids are checked before any folder is made.
  EXPECT_FALSE(fs::exists(state()));
}

TEST_F(ZibTest, GoodIdsAreAccepted) {
  // Near misses of the rules: "x.y" has a single inner dot, and "console", "com10" and "con-1"
  // only resemble device names.
  for (const std::string id : {"a", "recvr", "A-b_c.9", "x.y", "_x", "console", "com10", "con-1"}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(id_problem(id), std::nullopt);
  }
  // 128 is the longest length allowed, the counterpart of the 129 in bad_ids().
  EXPECT_EQ(id_problem(std::string(128, 'z')), std::nullopt);
}

TEST_F(ZibTest, SetupListDeliverStopRoundTrip) {
  EXPECT_EQ(run({"setup", "recvr"}).err, "READY:recvr\n");
  EXPECT_EQ(run({"setup", "other"}).err, "READY:other\n");
  // The `ready` file is what marks a receiver as live; list, deliver and session-resume go by it.
  EXPECT_TRUE(fs::is_regular_file(zibery() / "recvr" / "ready"));

  Outcome listed = run({"list"});
  EXPECT_EQ(listed.code, kExitOk);
  // Sorted by name, not by setup order: "recvr" was set up first.
  EXPECT_EQ(listed.out, "other\nrecvr\n");
  EXPECT_EQ(listed.err, "");

  const Outcome first = run({"deliver", "recvr", "senderid"}, "hello world\n");
  EXPECT_EQ(first.code, kExitOk);
  EXPECT_EQ(first.out, "");
  EXPECT_EQ(first.err, "SENT:recvr\n");
  // Bytes pass through untouched: no newline translation, embedded NUL kept.
  const std::string binary("a\0b\r\nc", 6);
  EXPECT_EQ(run({"deliver", "recvr", "peer-2"}, binary).err, "SENT:recvr\n");

  // A second setup must not wipe messages already waiting.
  EXPECT_EQ(run({"setup", "recvr"}).code, kExitOk);
  const fs::path inbox = zibery() / "recvr" / "inbox";
  // Both messages are still there after the repeated setup, numbered in order of delivery with ten
  // digits.
  ASSERT_EQ(folder_names(inbox), (std::vector<std::string>{"0000000001.msg", "0000000002.msg"}));
  // A stored message is one "from:" line followed by the input bytes as they came.
  EXPECT_EQ(read_file(inbox / "0000000001.msg"), "from: senderid\nhello world\n");
  EXPECT_EQ(read_file(inbox / "0000000002.msg"), "from: peer-2\n" + binary);

  const Outcome stopped = run({"stop", "recvr"});
  EXPECT_EQ(stopped.code, kExitOk);
  EXPECT_EQ(stopped.out, "");
  EXPECT_EQ(stopped.err, "STOPPED:recvr\n");
  // Stopping removes the whole receiver folder, waiting messages included.
  EXPECT_FALSE(fs::exists(zibery() / "recvr"));

  listed = run({"list"});
  EXPECT_EQ(listed.out, "other\n");
  EXPECT_EQ(listed.err, "");

  // From here on the id is treated like one never set up, although it received messages before.
  const Outcome gone = run({"deliver", "recvr", "senderid"}, "late\n");
  EXPECT_EQ(gone.code, kExitFailure);
  EXPECT_EQ(gone.err, "NO_PERCH:recvr\n");
}

TEST_F(ZibTest, MessageNumbersContinueAfterTheHighestStored) {
  ASSERT_EQ(run({"setup", "r"}).code, kExitOk);
  const fs::path inbox = zibery() / "r" / "inbox";
  fs::create_directories(inbox);
  // The next number is the highest one plus one, here 41 + 1 = 42. Counting files would give a
  // different result, and notes.txt must not disturb the numbering.
  write_file(inbox / "0000000041.msg", "old");
  write_file(inbox / "notes.txt", "ignored");
  ASSERT_EQ(run({"deliver", "r", "s"}, "new").code, kExitOk);
  EXPECT_EQ(read_file(inbox / "0000000042.msg"), "from: s\nnew");
}

// Sets up live receivers `a` and `b`, a stale `stale` without `ready`, and a folder zib never
// makes.
void make_mixed_state(const fs::path& zibery) {
  // Created as b, then a, so that tests expecting a before b see sorting at work.
  for (const char* id : {"b", "a"}) {
    fs::create_directories(zibery / id);
    write_file(zibery / id / "ready", "");
  }
  fs::create_directories(zibery / "stale" / "inbox");
  // An id must not contain '..', so zib could not have made this folder.
  fs::create_directories(zibery / "not..ours");
  write_file(zibery / "loose-file", "");
}

TEST_F(ZibTest, StopAllRemovesLiveAndStaleReceivers) {
  make_mixed_state(zibery());
  const Outcome got = run({"stop", "--all"});
  EXPECT_EQ(got.code, kExitOk);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "STOPPED:a\nSTOPPED:b\nSTOPPED:stale\n");
  // What does not belong to zib stays, even under --all: the loose file and the folder whose name
  // is no valid id.
  EXPECT_EQ(folder_names(zibery()), (std::vector<std::string>{"loose-file", "not..ours"}));
  // Those leftovers do not count as receivers either.
  EXPECT_EQ(run({"list"}).err, "No zibs.\n");
}

TEST_F(ZibTest, SessionResumeAnnouncesOnlyLiveReceivers) {
  make_mixed_state(zibery());
  const Outcome got = run({"session-resume"});
  EXPECT_EQ(got.code, kExitOk);
  EXPECT_EQ(got.out, "");
  EXPECT_EQ(got.err, "READY:a\nREADY:b\n");
  // Announcing changes nothing: the live receivers are still listed, and the stale one stays out
  // of the list.
  EXPECT_EQ(run({"list"}).out, "a\nb\n");
}

TEST_F(ZibTest, CleanupSessionDropsStaleReceiversAndTempFiles) {
  make_mixed_state(zibery());
  const fs::path inbox = zibery() / "a" / "inbox";
  fs::create_directories(inbox);
  // Stands for a message whose writing was cut short.
  write_file(inbox / ".tmp-0123456789abcdef", "half");
  write_file(inbox / "0000000001.msg", "from: s\nkept");

  const Outcome got = run({"cleanup-session"});
  EXPECT_EQ(got.code, kExitOk);
  EXPECT_EQ(got.out, "");
  // Only the stale receiver is reported; the leftover temp file goes without a line of its own.
  EXPECT_EQ(got.err, "CLEANED:stale\n");
  EXPECT_EQ(folder_names(zibery()),
            (std::vector<std::string>{"a", "b", "loose-file", "not..ours"}));
  // The finished message survives, since the receiver it belongs to is live.
  EXPECT_EQ(folder_names(inbox), std::vector<std::string>{"0000000001.msg"});

  // A second run finds nothing left to clean and succeeds silently.
  const Outcome again = run({"cleanup-session"});
  EXPECT_EQ(again.code, kExitOk);
  EXPECT_EQ(again.err, "");
}

TEST_F(ZibTest, DeliverToStaleReceiverHasNoPerch) {
  // The folder exists but has no `ready` file, so its mere presence must not count as a perch.
  fs::create_directories(zibery() / "stale");
  const Outcome got = run({"deliver", "stale", "s"}, "m");
  EXPECT_EQ(got.code, kExitFailure);
  EXPECT_EQ(got.err, "NO_PERCH:stale\n");
  // The refusal comes before the inbox is made, so a failed delivery leaves no trace.
  EXPECT_FALSE(fs::exists(zibery() / "stale" / "inbox"));
}

// nullopt means the variable is unset and "" that it is set but empty. An `expected` of nullopt
// means no state folder can be determined.
struct StateCase {
  std::optional<std::string> qmr_home;
  std::optional<std::string> home;
  std::optional<fs::path> expected;
};

TEST(ZibStateDir, QmrHomeWinsOverHome) {
  // An empty value counts as unset for both variables. QMR_HOME is used as it stands, while HOME
  // gets ".qmr" added: "/q" stays "/q", but "/h" becomes "/h/.qmr".
  const std::vector<StateCase> cases = {
      {"/q", "/h", fs::path("/q")},
      {"/q", std::nullopt, fs::path("/q")},
      {"", "/h", fs::path("/h") / ".qmr"},
      {std::nullopt, "/h", fs::path("/h") / ".qmr"},
      {std::nullopt, std::nullopt, std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qmr_home.value_or("<unset>") + " / " + c.home.value_or("<unset>"));
    EXPECT_EQ(state_dir(Environment{c.qmr_home, c.home}), c.expected);
  }
}

TEST_F(ZibTest, HomeIsUsedWhenQmrHomeIsUnset) {
  // HOME points at the test's root, so the .qmr folder is removed with it in TearDown.
  env_ = Environment{std::nullopt, root_.string()};
  EXPECT_EQ(run({"setup", "testid"}).code, kExitOk);
  EXPECT_TRUE(fs::exists(root_ / ".qmr" / "zibery" / "testid" / "ready"));

  env_ = Environment{state().string(), root_.string()};
  EXPECT_EQ(run({"setup", "other"}).code, kExitOk);
  EXPECT_TRUE(fs::exists(zibery() / "other" / "ready"));
  // With both variables set, nothing may be written under HOME.
  EXPECT_FALSE(fs::exists(root_ / ".qmr" / "zibery" / "other"));
}

TEST_F(ZibTest, MissingHomeFailsEveryStateCommand) {
  env_ = Environment{};
  const std::string message =
      "zib: cannot locate the state folder: neither QMR_HOME nor HOME is set\n";
  // Includes the commands that succeed on an empty state: with no folder to look in, list must
  // fail instead of printing "No zibs."
  const std::vector<std::vector<std::string>> commands = {
      {"setup", "x"},        {"list"},
      {"stop", "x"},         {"stop", "--all"},
      {"deliver", "x", "y"}, {"cleanup-session"},
      {"session-resume"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Outcome got = run(args, "m");
    EXPECT_EQ(got.code, kExitFailure);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, message);
  }
}

TEST_F(ZibTest, UnwritableStateNamesThePath) {
  // A plain file where the state folder should be makes every folder creation fail.
  write_file(state(), "in the way");
  // The error is expected to name the receiver's folder that was asked for, not the file higher up
  // that blocks it.
  const std::string folder = (zibery() / "x").string();
  const Outcome got = run({"setup", "x"});
  EXPECT_EQ(got.code, kExitFailure);
  EXPECT_EQ(got.out, "");
  // rfind with position 0 is a test for a prefix. What follows the colon is left open, and the
  // whole message is printed on failure.
  EXPECT_EQ(got.err.rfind("zib: cannot create folder '" + folder + "': ", 0), 0U) << got.err;

  // Clears the obstacle so that setup works and the second half can block a later step.
  ASSERT_TRUE(fs::remove(state()));
  ASSERT_EQ(run({"setup", "r"}).code, kExitOk);
  // `ready` exists, so deliver accepts the receiver and fails only when it tries to make the inbox
  // folder.
  write_file(zibery() / "r" / "inbox", "in the way");
  const Outcome blocked = run({"deliver", "r", "s"}, "m");
  EXPECT_EQ(blocked.code, kExitFailure);
  EXPECT_EQ(blocked.err.rfind(
                "zib: cannot create folder '" + (zibery() / "r" / "inbox").string() + "': ", 0),
            0U)
      << blocked.err;
}

}  // namespace
}  // namespace gz::zib
