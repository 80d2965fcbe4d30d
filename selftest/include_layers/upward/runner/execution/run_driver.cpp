#include "runner/options/command_line.hpp"
#include "runner/entry/listing.hpp"
