// stepwright-detect-bench: the detector measured on recorded leg motion (docs/detection.md).

#include <cstdio>
#include <string_view>
#include <vector>

#include "detect_bench.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return detectBench::detectBenchMain(arguments, stdout, stderr);
}
