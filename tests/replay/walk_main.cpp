// stepwright-walk FILE: writes the example walk as the program's raw packet log (debugLog 2),
// one run, CR LF line ends as on disk. A made-up walk: no real device's data.

#include <cstdio>

#include "platform/text_file.hpp"
#include "replay/walk.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: stepwright-walk FILE\n", stderr);
        return 1;
    }
    const Walk walk = generateWalk(exampleWalkPlan());
    platform::TextFileWriter log;
    if (!log.open(argv[1], platform::TextFileWriter::Mode::create)) {
        std::fprintf(stderr, "stepwright-walk: %s: cannot be written\n", argv[1]);
        return 1;
    }
    log.write(rawLogText(exampleWalkDate, walk.reports));
    log.close();
    return 0;
}
