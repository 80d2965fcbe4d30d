#include "fuzz/fuzz_support.hpp"
