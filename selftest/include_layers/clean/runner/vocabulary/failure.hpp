#pragma once
#include "platform/system.hpp"
