// Holds one GOLDEN_ name and NO_COLOR as string literals.
const char* one = "GOLDEN_ONE";
const char* no_color = "NO_COLOR";
