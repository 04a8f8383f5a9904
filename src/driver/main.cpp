#include "driver/driver.hpp"

// Takes no arguments and reads no environment: configuration comes from "setting.cfg" alone.
int main() { return runStepwright(); }
