#include <cstdio>
#include <string_view>

#include "driver/driver.hpp"

// Reads no environment: configuration comes from "setting.cfg" alone. The only option is
// --calibrate; without it the program walks.
int main(int argc, char** argv) {
    if (argc == 1) return runStepwright(RunMode::walk);
    if (argc == 2 && std::string_view(argv[1]) == "--calibrate") return runStepwright(RunMode::calibrate);
    std::fputs("usage: stepwright [--calibrate]\n", stderr);
    return 2;
}
