#pragma once
#include "runner/console/console_sink.hpp"
