#pragma once
#include "runner/options/run_options.hpp"
