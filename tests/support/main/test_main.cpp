// The main of the test executables without a main of their own.
#include "support/test_runner.h"

int main(int argc, char** argv) { return zt::test_main(&argc, argv); }
