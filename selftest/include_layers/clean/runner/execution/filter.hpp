#pragma once
#include "runner/console/console_sink.hpp"
#include "runner/options/run_options.hpp"
