// The floor of a program's start and end: a C++ program that writes one line with the standard
// library's streams, built and linked as golden_zib is.
#include <iostream>

int main() {
  std::cout << "golden_trivial: 0 tests\n";
  return 0;
}
