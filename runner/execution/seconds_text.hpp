// The run's seconds text, for the users of this older path: the text lives with the vocabulary.
#pragma once

#include "runner/vocabulary/seconds_text.hpp"
