#include "program_events.hpp"

#include <sstream>
#include <string>

namespace bench {

namespace {

void readLine(const std::string& line, ProgramEvents& events) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "loaded") {
        in >> events.loadedNs;
    } else if (kind == "enumerate") {
        in >> events.enumerateNs;
    } else if (kind == "open") {
        in >> events.openNs;
    } else if (kind == "write") {
        std::uint64_t number = 0;
        std::int64_t ns = 0;
        if (in >> number >> ns) events.writesNs.push_back(ns);
    } else if (kind == "nonblocking") {
        UsageMark& mark = events.loopStart;
        in >> mark.ns >> mark.cpuNs >> mark.voluntarySwitches >> mark.involuntarySwitches;
    } else if (kind == "firstread") {
        in >> events.firstReadNs;
    } else if (kind == "key") {
        KeyEvent key;
        int up = 0, right = 0;
        if (in >> key.ns >> key.report >> key.availableNs >> up) {
            key.up = up != 0;
            key.right = (in >> right) && right != 0;
            events.keys.push_back(key);
        }
    } else if (kind == "pickup") {
        Pickups& p = events.pickups;
        in >> p.count >> p.p50Ns >> p.p99Ns >> p.maxNs >> p.longestBacklog;
    } else if (kind == "exit") {
        UsageMark& mark = events.exit;
        in >> mark.ns >> mark.cpuNs >> mark.voluntarySwitches >> mark.involuntarySwitches >> events.peakKib >>
            events.residentKib;
    }
}

}  // namespace

ProgramEvents parseProgramEvents(std::string_view text) {
    ProgramEvents events;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) readLine(line, events);
    return events;
}

}  // namespace bench
