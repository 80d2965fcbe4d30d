#pragma once
#include "common/result.hpp"
