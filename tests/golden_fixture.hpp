// The golden suite's fixture: where the suite and its tool are, the isolated home a case runs in,
// the tool's runs, and the golden files each case compares with (or blesses). The one include of
// the cases; each concept has a file of its own beside this one.
//
// Every function that can fail the test takes its caller's position, so that a failure names the
// line of the case that called it.
#pragma once

#include "tests/golden_checks.hpp"
#include "tests/golden_files.hpp"
#include "tests/isolated_home.hpp"
#include "tests/leak_check.hpp"
#include "tests/run_observer.hpp"
#include "tests/suite_paths.hpp"
#include "tests/zib_command.hpp"
