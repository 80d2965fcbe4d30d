#include "runner/extras/helper.hpp"
