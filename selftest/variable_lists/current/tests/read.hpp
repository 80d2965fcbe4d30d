// Holds one complete GOLDEN_ name and the bare prefix itself.
const char* two = "GOLDEN_TWO";
const char* prefix = "GOLDEN_";
