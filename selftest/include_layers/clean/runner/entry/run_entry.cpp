#include "runner/report/listing.hpp"
#include "common/result.hpp"
