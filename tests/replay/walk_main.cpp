// stepwright-walk [--jog] FILE: writes the example walk, or the example jog, as the program's raw
// packet log (debugLog 2), one run, CR LF line ends as on disk. Made up: no real device's data.

#include <cstdio>
#include <string_view>

#include "platform/text_file.hpp"
#include "replay/walk.hpp"

int main(int argc, char** argv) {
    const bool jog = argc == 3 && std::string_view(argv[1]) == "--jog";
    if (argc != 2 && !jog) {
        std::fputs("usage: stepwright-walk [--jog] FILE\n", stderr);
        return 1;
    }
    const char* path = argv[argc - 1];
    const Walk walk = generateWalk(jog ? exampleJogPlan() : exampleWalkPlan());
    platform::TextFileWriter log;
    if (!log.open(path, platform::TextFileWriter::Mode::create)) {
        std::fprintf(stderr, "stepwright-walk: %s: cannot be written\n", path);
        return 1;
    }
    log.write(rawLogText(jog ? exampleJogDate : exampleWalkDate, walk.reports));
    log.close();
    return 0;
}
