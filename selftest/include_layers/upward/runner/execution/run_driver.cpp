#include "runner/options/command_line.hpp"
#include "runner/report/listing.hpp"
