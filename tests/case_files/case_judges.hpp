// The judges of the kinds of expectation (expectation_kinds.hpp), each a Judge: what the table
// points at, without what they need to run.
#pragma once

namespace gz::golden::case_files {

struct Expectation;
struct JudgeContext;

/// "stdout:" / "stderr:": the whole output against the block's lines.
void judge_output_whole(const Expectation& expectation, JudgeContext& context);
/// "stdout has:" and the like: each text found in the output, or not found.
void judge_output_listed(const Expectation& expectation, JudgeContext& context);
/// "home has:" / "home lacks:": each path there (a folder for "PATH/"), or not there.
void judge_home_path(const Expectation& expectation, JudgeContext& context);
/// "home file PATH:" and its has:/lacks: forms: the file there, and its content as an output's.
void judge_home_file(const Expectation& expectation, JudgeContext& context);

}  // namespace gz::golden::case_files
