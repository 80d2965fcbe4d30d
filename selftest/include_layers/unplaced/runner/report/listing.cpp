#include "../console/console_sink.hpp"
