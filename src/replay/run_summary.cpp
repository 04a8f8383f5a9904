#include "replay/run_summary.hpp"

#include <algorithm>
#include <vector>

#include "replay/text_format.hpp"
#include "replay/tuning.hpp"

namespace {

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

const char* levelName(std::uint8_t level) {
    switch (level) {
        case batteryLevelFull: return "full";
        case batteryLevelMedium: return "medium";
        case batteryLevelLow: return "low";
        case batteryLevelCritical: return "critical";
        default: return "not told";
    }
}

// "low (4), charging", from byte 2 of a report.
std::string batteryWords(const InputReport& report) {
    // The level is printed both as a word and as its number, so a value that levelName does not
    // know still shows in the report.
    const BatteryReading reading = batteryOf(report);
    return formatText("%s (%d)%s", levelName(reading.level), reading.level, reading.charging ? ", charging" : "");
}

// The battery as the run's first and last reports give it.
std::string batteryLine(const LogRun& run) {
    return "  battery at the start: " + batteryWords(run.reports.front()) + "; at the end: " +
           batteryWords(run.reports.back()) + "\n";
}

std::string liftLines(const ReplayTimeline& timeline, std::size_t reportCount) {
    const double keyDownShare =
        100.0 * static_cast<double>(downReports(timeline.keySpans)) / static_cast<double>(reportCount);
    std::string text = "  " + plural(timeline.lifts.size(), "lift", "lifts") + ", " +
                       plural(timeline.keySpans.size(), "key press", "key presses") +
                       formatText(", the key down for %.1f%% of the time\n", keyDownShare);
    const PeakSummary peaks = summarizePeaks(liftPeaks(timeline.lifts));
    if (peaks.count > 0)
        text += formatText("  legSwing peak of the lifts: minimum %d, median %d, maximum %d\n", peaks.minimum,
                       peaks.median, peaks.maximum);
    if (!timeline.rightLifts.empty())
        text += "  the right leg: " + plural(timeline.rightLifts.size(), "lift", "lifts") +
                " beside the left leg's above, the key down while either leg held it\n";
    return text;
}

std::string controlLines(const LogRun& run, const ReplayTimeline& timeline, std::uint32_t interval) {
    std::string text;
    if (timeline.conversionSwitches > 0)
        text += "  SL was held long enough to switch conversion " +
                plural(timeline.conversionSwitches, "time", "times") + ": ignored, the replay keeps it on\n";
    // The index counts from 0 and the printed report number from 1: stopReport 99 is shown as
    // report 100. The time includes the gaps before that report.
    if (timeline.stopped)
        text += formatText("  SR was held long enough to end the program, at %.2f s (report %zu)\n",
                       reportSeconds(timeline.stopReport, interval, run.gaps), timeline.stopReport + 1);
    return text;
}

// The connections of a run with autoReconnect; the key was up while there was none.
std::string gapLines(const LogRun& run) {
    if (run.gaps.empty()) return {};
    // The sum is 64 bits wide because several 32-bit gaps together may exceed 32 bits.
    std::uint64_t milliseconds = 0;
    for (const ControllerGap& gap : run.gaps) milliseconds += gap.milliseconds;
    // A gap lies between two connections, so two gaps mean three connections.
    return formatText("  %zu connections: %s without a controller, %.2f s in all (the key up meanwhile)\n",
                      run.gaps.size() + 1, plural(run.gaps.size(), "time", "times").c_str(),
                      static_cast<double>(milliseconds) / 1000.0);
}

std::string lifted(const ThresholdCount& count) {
    return formatText("%zu of the %zu steps and %zu of the %zu other movements", count.stepsLifted, count.steps,
                      count.othersLifted, count.others);
}

std::string adviceLines(const ThresholdAdvice& advice, std::int32_t threshold) {
    // Nothing else in advice is read when no threshold was found.
    if (!advice.found)
        return "  no suggested legUpThreshold: at no threshold do the lifts recur in a walking rhythm (three in a row,\n"
               "    strides alike and under 2 s), so the run holds no walk to measure\n";
    std::string text = formatText("  suggested legUpThreshold: %d\n", advice.suggested);
    // The shortest and longest stride are kept in milliseconds and printed in seconds. The text
    // takes them from the constants, so it follows when they change.
    text += formatText("    a step is a swing that recurs a stride later (%.2f to %.0f s, the strides alike), and a\n"
                       "    typical one peaks at %d; the swings above %d that do not recur so are other movements\n"
                       "    (shifting weight, sitting down, turning); a threshold from %d to %d lifts on the fewest of\n"
                       "    them for the fewest steps missed twice in a row (a step missed alone lets the key up\n"
                       "    briefly at most),\n",
                       shortestStride / 1000.0, longestStride / 1000.0, advice.typicalStep, advice.floor, advice.lowest,
                       advice.highest);
    text += "    and the suggestion lies three quarters of the way up, leaning away from the other\n"
            "    movements, since a lift at rest holds the key down;\n";
    // The same counts are given for the suggested and the current threshold, so that the player
    // can weigh one against the other.
    text += formatText("    legUpThreshold %d lifts on %s;\n", advice.suggested, lifted(advice.atSuggested).c_str());
    text += formatText("    legUpThreshold %d lifts on %s\n", threshold, lifted(advice.atCurrent).c_str());
    // With no other movement in the recording, nothing shows how high the threshold must be to
    // ignore one, so the suggestion comes with this caveat.
    if (advice.atCurrent.others == 0)
        text += "    no other movement was recorded: record standing, turning and sitting down along with the\n"
                "    walk, so that the suggestion knows what it must not lift on\n";
    return text;
}

// Said for a run with a walk replayed with adaptiveDetection 0.
std::string detectorLines(const DetectorAdvice& advice, std::int32_t threshold) {
    if (advice.steps == 0) return {};
    std::string text = advice.suggested ? "  suggested adaptiveDetection: 1 (the threshold advice below is for it)\n"
                                        : "  adaptiveDetection 1 is not suggested for this run\n";
    text += formatText("    at legUpThreshold %d, adaptiveDetection 1 keeps the key down at %zu of the %zu steps and\n"
                       "    presses %s; adaptiveDetection 0 at %zu and %s\n",
                       threshold, advice.adaptive.stepsCaught, advice.steps,
                       plural(advice.adaptive.presses, "time", "times").c_str(), advice.fixed.stepsCaught,
                       plural(advice.fixed.presses, "time", "times").c_str());
    return text;
}

std::string runKeyLines(const ReplayTimeline& timeline, std::size_t reportCount, std::uint32_t interval) {
    // The count of reports is turned into time without the gaps. That fits, because the replay
    // lets the held keys up at a gap and no gap falls inside a span.
    const std::size_t down = downReports(timeline.runKeySpans);
    return formatText("  the run key (Left Shift) pressed at %zu of the %zu lifts, down for %.2f s (%.1f%% of the "
                      "time)\n",
                      timeline.runKeySpans.size(), timeline.lifts.size(), reportSeconds(down, interval),
                      100.0 * static_cast<double>(down) / static_cast<double>(reportCount));
}

std::string seconds(std::uint32_t milliseconds) { return formatText("%.2f s", milliseconds / 1000.0); }

// "9 strides of 0.60 to 0.65 s", or "9 of ..." after the first.
std::string strideRange(const StrideRange& range, bool named) {
    // The second range of a sentence leaves the noun out: "9 strides of 0.60 to 0.65 s" is
    // followed by "7 of 1.05 to 1.10 s".
    const std::string count = named ? plural(range.count, "stride", "strides") : std::to_string(range.count);
    // Equal ends are given as one value, so a single stride does not read "0.60 to 0.60 s".
    if (range.shortest == range.longest) return count + " of " + seconds(range.shortest);
    return count + formatText(" of %.2f to %.2f s", range.shortest / 1000.0, range.longest / 1000.0);
}

// Said whenever the strides show two paces; without them, only to a player who replays with a
// run key.
std::string paceLines(const PaceAdvice& advice, std::int32_t runKeyTime) {
    if (!advice.found) {
        if (runKeyTime <= 0) return {};
        return formatText("  no suggested runKeyTime: the %s (pauses over %.0f s left out) do not fall\n"
                          "    into two paces of %zu strides or more\n",
                          plural(advice.strides, "stride", "strides").c_str(), longestStride / 1000.0,
                          stridesOfAPace);
    }
    std::string text = formatText("  suggested runKeyTime: %d\n", advice.suggested);
    text += formatText("    the strides (from a lift to the next one %.2f s or more later) fall into two paces:\n",
                       shortestStride / 1000.0);
    text += "    " + strideRange(advice.quick, true) + formatText(", typically %.2f s, and ", advice.quickTypical / 1000.0) +
            strideRange(advice.slow, false) + formatText(", typically %.2f s;\n", advice.slowTypical / 1000.0);
    text += formatText("    the value lies between the quick pace's slower strides and the slow pace's quicker ones,\n"
                       "    and the run key goes down after %d quick strides in a row (at the first when its swing\n"
                       "    is a run's), so a walk's odd quick one does not press it;\n",
                       quickStridesToRun);
    if (runKeyTime > 0)
        text += formatText("    runKeyTime %d counts %zu of the %zu quick strides and %zu of the %zu slow ones as quick\n",
                           runKeyTime, advice.quickRunning, advice.quick.count, advice.slowRunning, advice.slow.count);
    else
        text += "    runKeyTime 0: no run key\n";
    return text;
}

// Per report: the step key down after it.
std::vector<bool> keyDownByReport(std::span<const KeySpan> spans, std::size_t reportCount) {
    // Turns spans into one flag per report, so that two replays can be compared index by index.
    // The report that releases the key is already marked as up: a span from 10 to 14 sets 10, 11,
    // 12 and 13.
    std::vector<bool> down(reportCount, false);
    for (const KeySpan& span : spans)
        for (std::size_t i = span.pressReport; i < span.releaseReport && i < reportCount; ++i) down[i] = true;
    return down;
}

// Spans of `spans` during which the key is never down in `other`.
std::size_t spansAlone(std::span<const KeySpan> spans, const std::vector<bool>& otherDown) {
    std::size_t alone = 0;
    for (const KeySpan& span : spans) {
        bool overlaps = false;
        // Stops at the first report where the other key is down, since one is enough to rule the
        // span out.
        for (std::size_t i = span.pressReport; i < span.releaseReport && i < otherDown.size() && !overlaps; ++i)
            overlaps = otherDown[i];
        alone += overlaps ? 0 : 1;
    }
    return alone;
}

// What adaptiveDetection 1 did that the template's detector, on the same reports with the same
// legUpThreshold and prsKeyTime, would not have: the steps it caught (the key down while the
// template's was up), the releases that came earlier, and the presses it did not make.
std::string adaptiveLines(const LogRun& run, const ReplayTimeline& timeline, const Settings& settings,
                          std::uint32_t interval) {
    // Works on a copy, in which just the detection mode differs, so whatever differs between the
    // two timelines comes from that mode.
    Settings fixedSettings = settings;
    fixedSettings.adaptiveDetection = 0;
    // A second replay of the same reports with the same gaps, so an index means the same moment in
    // both timelines.
    const ReplayTimeline fixed = replayReports(run.reports, fixedSettings, interval, run.gaps);
    const std::size_t count = run.reports.size();
    const std::vector<bool> adaptiveDown = keyDownByReport(timeline.keySpans, count);
    const std::vector<bool> fixedDown = keyDownByReport(fixed.keySpans, count);
    std::size_t caught = 0;
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Reports are counted here and become seconds below: with an interval of 15 ms, 40 reports
        // with the key down in this mode alone make 0.60 s.
        caught += adaptiveDown[i] && !fixedDown[i] ? 1 : 0;
        dropped += !adaptiveDown[i] && fixedDown[i] ? 1 : 0;
    }
    // A release while the template's key stays down: earlier by the time until the template's release.
    std::vector<double> earlier;
    for (const KeySpan& span : timeline.keySpans) {
        // A key still down at the end has releaseReport equal to count. It was not released, and
        // the index would lie outside fixedDown, so this test must come first.
        if (span.releaseReport >= count || !fixedDown[span.releaseReport]) continue;
        // Finds the template's span around this release. If this mode lets go at report 100 and
        // the template's span runs from 90 to 130, the release came 30 reports earlier, which is
        // 0.45 s at 15 ms, plus any gap in between.
        for (const KeySpan& other : fixed.keySpans)
            if (other.pressReport <= span.releaseReport && span.releaseReport < other.releaseReport)
                earlier.push_back(reportSeconds(other.releaseReport, interval, run.gaps) -
                                  reportSeconds(span.releaseReport, interval, run.gaps));
    }
    // The median and the largest value below are read by position, so the list must be sorted
    // first. With an even count the upper of the two middle values is taken: of four, the third.
    std::sort(earlier.begin(), earlier.end());
    std::string text = formatText("  adaptiveDetection 1 beside the template's detector on the same reports (%s "
                                  "there):\n",
                                  plural(fixed.keySpans.size(), "key press", "key presses").c_str());
    text += formatText("    steps caught: the key down %.2f s while the template's was up; %s where the template's "
                       "made none\n",
                       reportSeconds(caught, interval),
                       plural(spansAlone(timeline.keySpans, fixedDown), "press", "presses").c_str());
    // Also guards the median and back() below, which need at least one entry.
    if (earlier.empty()) {
        text += "    no release earlier than the template's\n";
    } else {
        text += formatText("    %s earlier than the template's, by %.2f s at the median and %.2f s at most\n",
                           plural(earlier.size(), "release", "releases").c_str(), earlier[earlier.size() / 2],
                           earlier.back());
    }
    // The reverse of the line on caught steps: the arguments to spansAlone are swapped, so these
    // are the template's presses during which this mode kept the key up throughout.
    text += formatText("    presses left out: the key up %.2f s while the template's was down; %s of the template's "
                       "where this mode kept it up (a lone swing, sitting down)\n",
                       reportSeconds(dropped, interval),
                       plural(spansAlone(fixed.keySpans, adaptiveDown), "press", "presses").c_str());
    // The list is empty when the replay stopped at its first report, since no threshold is
    // recorded for the report that stops it; back() needs an entry.
    if (!timeline.movingThreshold.empty())
        text += formatText("    moving threshold at the end of the run: %d (floor %d, ceiling %d)\n",
                           timeline.movingThreshold.back(), settings.legUpThreshold / 2, settings.legUpThreshold);
    return text;
}

}  // namespace

// Sums release minus press. A key that was not let up has the report count as its release and so
// counts to the end: in 100 reports, spans 10 to 14 and 90 to 100 give 4 + 10 = 14.
std::size_t downReports(std::span<const KeySpan> spans) {
    std::size_t reports = 0;
    for (const KeySpan& span : spans) reports += span.releaseReport - span.pressReport;
    return reports;
}

std::string describeRun(const LogRun& run, std::size_t number, const ReplayTimeline& timeline,
                        const Settings& settings, std::uint32_t interval) {
    std::string text = formatText("Run %zu, %s (line %zu)", number, run.date.c_str(), run.headerLine);
    if (run.reports.empty()) {
        if (run.eventLines > 0)
            return text + ": an event log (debugLog 1) without raw packet lines, nothing to replay; "
                          "set debugLog = 2 for a log that can be replayed\n";
        return text + ": no reports (no controller was found, or the program ended at once)\n";
    }
    text += formatText("\n  %zu reports in %.2f s\n", run.reports.size(),
                   reportSeconds(run.reports.size(), interval, run.gaps));
    text += batteryLine(run);
    text += gapLines(run);
    text += liftLines(timeline, run.reports.size());
    if (settings.runKeyTime > 0) text += runKeyLines(timeline, run.reports.size(), interval);
    if (settings.adaptiveDetection == 1) text += adaptiveLines(run, timeline, settings, interval);
    text += controlLines(run, timeline, interval);
    const std::vector<Swing> swings = swingsOf(run.reports);
    const DetectorAdvice detector = adviseDetector(run.reports, settings, interval, run.gaps);
    text += detectorLines(detector, settings.legUpThreshold);
    const Settings advised = advisedDetector(detector, settings);
    text += adviceLines(adviseThreshold(detectorSwings(run.reports, advised), settings.legUpThreshold, interval),
                        settings.legUpThreshold);
    const std::vector<bool> missed = missedLifts(timeline.lifts, swings, settings.legUpThreshold, interval, run.gaps);
    text += paceLines(advisePace(strideTimes(timeline.lifts, interval, run.gaps), missed, settings.runKeyTime),
                      settings.runKeyTime);
    return text;
}
