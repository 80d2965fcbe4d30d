#pragma once
#  include "runner/vocabulary/failure.hpp"
