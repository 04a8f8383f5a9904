#pragma once

// The benchmark's figures as a table for a reader and as JSON with stable keys for a script.

#include <string>

#include "scoring.hpp"
#include "settings/settings.hpp"

namespace detectBench {

struct BenchResult {
    std::string detection;     // the detection's name
    std::string summary;       // what the detection says of its choices, lines; may be empty
    Settings settings;         // as given (a detection may choose others per recording)
    std::size_t recordings = 0;
    int legs = 1;              // 2: a recording of both thighs was among them
    PackTally tally;
};

// One row a figure, one column a participant and one for all.
std::string formatTable(const BenchResult& result);

std::string formatJson(const BenchResult& result);

// Every start of walking from rest and end into rest, slowest first: its recording, the time of
// the label's change and the seconds to the key down or up; what makes the median and p90.
std::string formatMoments(const BenchResult& result);

}  // namespace detectBench
