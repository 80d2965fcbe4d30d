#include "common/utf8.hpp"
#include "platform/system.hpp"
