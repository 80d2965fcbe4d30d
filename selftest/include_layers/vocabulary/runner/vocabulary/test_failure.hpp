#pragma once
#include "common/output_cut.hpp"
#  include "platform/thread.hpp"
