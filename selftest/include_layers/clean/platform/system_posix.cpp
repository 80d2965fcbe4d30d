#include "platform/system.hpp"
