// The program's entry point.
#include "lib/startup.hpp"

int main() { pv::lib::run(); }
