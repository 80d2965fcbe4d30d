#pragma once
#include "runner/vocabulary/test_entry.hpp"
#include "runner/execution/filter.hpp"
