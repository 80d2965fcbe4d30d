#include "selftest/support/scoped_env.hpp"
