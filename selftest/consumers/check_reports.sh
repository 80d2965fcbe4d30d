#!/usr/bin/env bash
# Feeds golden_zib's JSON report, JSON listing and JUnit documents to real consumers: every JSON
# line must parse with jq, every JUnit document must be well-formed and valid for junit.xsd with
# xmllint, and the captured output must read back from the JUnit CDATA sections byte for byte.
# The tool is a fake whose standard error is full of quotes, backslashes, control bytes, invalid
# UTF-8, non-ASCII text and XML markup, which the failing tests quote in their output.
#   check_reports.sh <golden_zib> <fake zib> <junit.xsd>
# Exits with 77 (skipped) when jq or xmllint is missing.
set -uo pipefail

golden=$1
fake=$2
schema=$3
for tool in jq xmllint perl; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

every_c0=""
for byte in $(seq 1 31); do every_c0+=$(printf '\\x%02x' "$byte"); done
# The suite's own variables come from this script alone, whatever the caller's shell exports.
for name in $(compgen -e); do
  case $name in
  GOLDEN_* | NO_COLOR | ZIB_BINARY | TERM | TERMINFO | TERMINFO_DIRS | MSYSCON | TEST_TOTAL_SHARDS | \
    TEST_SHARD_INDEX | TEST_SHARD_STATUS_FILE | XML_OUTPUT_FILE | TESTBRIDGE_TEST_ONLY | \
    TEST_PREMATURE_EXIT_FILE) unset "$name" ;;
  esac
done
export GOLDEN_TEST_UNSTABLE=1
export ZIB_BINARY="$fake"
export FAKE_ZIB_STDERR="\nquote\" back\\\\slash tab\t cr\r crlf\r\n\n\n\nend ]]> <? <![CDATA[\n nul:\x00 c0:${every_c0}\x7f bad:\xff\xc3(\xed\xa0\x80 ok:caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e nonchar:\xef\xbf\xbe\xef\xbf\xbf\n"

# Every line of a JSON stream is one JSON object.
check_json_lines() {
  local file=$1 what=$2 number=0
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    if ! printf '%s\n' "$line" | jq -e 'type == "object"' >/dev/null 2>&1; then
      fail "$what line $number is not one JSON object: $line"
    fi
  done <"$file"
  echo "$number"
}

check_xml() {
  local file=$1 what=$2
  xmllint --noout "$file" || fail "$what is not well-formed"
  xmllint --noout --schema "$schema" "$file" 2>"$work/schema.log" ||
    fail "$what does not match the JUnit schema: $(cat "$work/schema.log")"
}

# The suite's tests as it lists them: each has its lines in the JSON report and listing below.
tests=$("$golden" --list --format terse | wc -l)
[ "$tests" -gt 0 ] || fail "the suite lists no tests"

# 1. A JSON run, with the JUnit document of the same run in a file beside it.
mkdir -p "$work/reports"
printf 'an older file' >"$work/reports/junit.xml"
GOLDEN_TEST_JUNIT_PATH="$work/reports/junit.xml" \
  "$golden" -Z unstable-options --format json --test-threads 2 >"$work/run.json" 2>"$work/run.err"
status=$?
[ "$status" = 101 ] || fail "the failing run ended with $status, not 101: $(cat "$work/run.err")"
lines=$(check_json_lines "$work/run.json" "JSON report")
# The suite's start and end, and each test's start and result.
[ "$lines" = $((2 + 2 * tests)) ] || fail "the JSON report has $lines lines, not $((2 + 2 * tests))"
# (index, not contains: jq 1.6's contains stops at a NUL character.)
jq -e -s '[.[] | select(.stdout != null) | .stdout
           | [index("]]>"), index("quote\""), index("\u0000"), index("\u000b"), index("\ufffd"),
              index("café"), index("\ufffe")] | all(. != null)] | any' "$work/run.json" >/dev/null ||
  fail "no failed test's stdout holds the fake's standard error"
[ "$(ls "$work/reports")" = junit.xml ] || fail "files left beside the JUnit file: $(ls "$work/reports")"
check_xml "$work/reports/junit.xml" "the JUnit file"
timed=$(xmllint --xpath 'count(//testcase[@time != "0"])' "$work/reports/junit.xml")
[ "$timed" -gt 0 ] || fail "the JUnit file has no measured times"

# The captured output of each failed test, read back from the CDATA sections, is the JSON report's
# stdout (already repaired) with each character that XML forbids written as #xHH.
check_read_back() {
  local json=$1 xml=$2 failed_names name
  failed_names=$(jq -r 'select(.type == "test" and .event == "failed") | .name' "$json")
  [ -n "$failed_names" ] || fail "no test failed"
  for name in $failed_names; do
    jq -j --arg name "$name" 'select(.type == "test" and .name == $name and .stdout != null) | .stdout' \
      "$json" |
      perl -0777 -pe 's/([\x00-\x08\x0B\x0C\x0E-\x1F])/sprintf("#x%02X", ord($1))/ge;
                      s/\xEF\xBF\xBE/#xFFFE/g; s/\xEF\xBF\xBF/#xFFFF/g' >"$work/expected.out"
    # xmllint ends a string result with a line feed of its own.
    xmllint --xpath "string(//testcase[@name='$name']/system-out)" "$xml" |
      perl -0777 -pe 's/\n\z//' >"$work/actual.out"
    cmp -s "$work/expected.out" "$work/actual.out" ||
      fail "$name: the output read back from the JUnit file differs: $(cmp "$work/expected.out" "$work/actual.out")"
  done
}
check_read_back "$work/run.json" "$work/reports/junit.xml"

# A CI server shows the failure's message first: in the JUnit file each failed test's failure
# element carries one, a line of the whole report that is its text.
check_messages() {
  local json=$1 xml=$2 name
  for name in $(jq -r 'select(.type == "test" and .event == "failed") | .name' "$json"); do
    xmllint --xpath "string(//testcase[@name='$name']/failure/@message)" "$xml" |
      perl -0777 -pe 's/\n\z//' >"$work/message.txt"
    xmllint --xpath "string(//testcase[@name='$name']/failure)" "$xml" |
      perl -0777 -pe 's/\n\z//' >"$work/failure.txt"
    [ -s "$work/message.txt" ] || fail "$name: the JUnit file's failure has no message"
    perl -0777 -e 'open my $m, "<", $ARGV[0]; open my $f, "<", $ARGV[1]; local $/;
                   my ($message, $body) = (<$m>, <$f>);
                   exit(index("\n$body\n", "\n$message\n") >= 0 ? 0 : 1)' \
      "$work/message.txt" "$work/failure.txt" ||
      fail "$name: the failure's message is no line of its report: $(cat "$work/message.txt")"
  done
}
check_messages "$work/run.json" "$work/reports/junit.xml"

# 2. The JUnit report on standard output: one line, well-formed, valid.
"$golden" -Z unstable-options --format junit >"$work/run.xml" 2>/dev/null
[ "$(wc -l <"$work/run.xml")" = 1 ] || fail "the JUnit document is not one line"
check_xml "$work/run.xml" "the JUnit report"
bare=$(xmllint --xpath 'count(//failure[@message])' "$work/run.xml")
[ "$bare" = 0 ] || fail "the JUnit report on standard output has $bare failure messages"

# 3. The JSON listing.
"$golden" -Z unstable-options --list --format json >"$work/list.json" ||
  fail "the JSON listing failed"
lines=$(check_json_lines "$work/list.json" "JSON listing")
[ "$lines" = $((2 + tests)) ] || fail "the JSON listing has $lines lines, not $((2 + tests))"

# 4. A JUnit path that cannot be written stops the run before any test.
GOLDEN_TEST_JUNIT_PATH="$work/missing/junit.xml" "$golden" >"$work/none.out" 2>"$work/none.err"
status=$?
[ "$status" = 101 ] || fail "an unwritable JUnit path ended with $status, not 101"
[ -s "$work/none.out" ] && fail "an unwritable JUnit path still ran: $(cat "$work/none.out")"
grep -q '^error: io error when listing tests: ' "$work/none.err" ||
  fail "an unwritable JUnit path gave: $(cat "$work/none.err")"

# 5. With the transcript of the tool runs, which shows the same hostile output escaped, the reports
# still read as JSON and as valid JUnit, and the output still reads back whole.
GOLDEN_TRANSCRIPT=1 GOLDEN_TEST_JUNIT_PATH="$work/reports/transcript.xml" \
  "$golden" -Z unstable-options --format json --test-threads 2 >"$work/transcript.json" 2>/dev/null
lines=$(check_json_lines "$work/transcript.json" "JSON report with transcripts")
[ "$lines" = $((2 + 2 * tests)) ] ||
  fail "the JSON report with transcripts has $lines lines, not $((2 + 2 * tests))"
jq -e -s '[.[] | select(.stdout != null) | .stdout
           | [index("==== child 1: "), index("nul:\\x00 c0:\\x01\\x02"), index("\\x1b"),
              index("\\xff"), index("]]>")]
           | all(. != null)] | any' "$work/transcript.json" >/dev/null ||
  fail "no failed test's stdout holds a transcript of the fake's standard error"
check_xml "$work/reports/transcript.xml" "the JUnit file with transcripts"
check_read_back "$work/transcript.json" "$work/reports/transcript.xml"

# 6. With retries every failed test is tried twice: a retry line for its first try in the JSON
# report, a rerunFailure in the JUnit file, both still readable.
GOLDEN_TEST_RETRIES=1 GOLDEN_TEST_JUNIT_PATH="$work/reports/retries.xml" \
  "$golden" -Z unstable-options --format json --test-threads 2 >"$work/retries.json" 2>/dev/null
check_json_lines "$work/retries.json" "JSON report with retries" >/dev/null
check_xml "$work/reports/retries.xml" "the JUnit file with retries"
failed=$(jq -s '[.[] | select(.type == "test" and .event == "failed")] | length' "$work/retries.json")
retried=$(jq -s '[.[] | select(.type == "test" and .event == "retry")] | length' "$work/retries.json")
reruns=$(xmllint --xpath 'count(//testcase/rerunFailure[@message])' "$work/reports/retries.xml")
[ "$failed" -gt 0 ] && [ "$retried" = "$failed" ] && [ "$reruns" = "$failed" ] ||
  fail "with retries: $failed failed, $retried retry lines, $reruns rerunFailure elements"
check_messages "$work/retries.json" "$work/reports/retries.xml"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all report consumers accepted the reports"
