// Holds three GOLDEN_ names, GOLDEN_NEW among them, and NO_COLOR.
const char* one = "GOLDEN_ONE";
const char* two = "GOLDEN_TWO";
const char* added = "GOLDEN_NEW";
const char* no_color = "NO_COLOR";
