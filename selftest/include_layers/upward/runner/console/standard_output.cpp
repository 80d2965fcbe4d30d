#include "runner/execution/capture.hpp"
