#pragma once
#include "runner/execution/filter.hpp"
