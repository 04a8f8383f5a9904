#include "replay/svg_plot.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "replay/text_format.hpp"

namespace {

constexpr double pixelsPerSecond = 40;
// The time axis is squeezed where reports come more than 100 ms apart (a long --interval): the
// picture's width, and with it the number of its ticks and the memory it takes, grows with the
// run's reports, not with the seconds that the interval makes of them.
constexpr double largestPixelsPerReport = 4;
// Ticks are at least this far apart, at 1, 2 or 5 times a power of ten seconds.
constexpr double smallestTickSpacing = 40;
constexpr double minimumPlotWidth = 640;
constexpr double plotHeight = 260;
constexpr double marginLeft = 78;
constexpr double marginRight = 24;
constexpr double marginTop = 58;      // title and legend
constexpr double marginBottom = 46;   // time axis
// 58 + 260 + 46 = 364 pixels, which is also the distance from one run's panel to the next.
constexpr double panelHeight = marginTop + plotHeight + marginBottom;

// legSwing is 16-bit: a larger threshold is drawn at the top, where no legSwing reaches it.
constexpr std::int32_t largestDrawnThreshold = 32768;

constexpr const char* swingColour = "#1f5fa8";
constexpr const char* liftColour = "#d1342b";
// The right Joy-Con's leg, in a run with its reports.
constexpr const char* rightSwingColour = "#2a9d5c";
constexpr const char* rightLiftColour = "#8a5a00";
constexpr const char* movingThresholdColour = "#e07b00";
constexpr const char* stickColour = "#7a3fb0";
// A double, so that dividing a stick value by it keeps the fraction.
constexpr double stickReach = 32767;  // the axis all the way forward
constexpr const char* keyDownColour = "#bfe3c0";
constexpr const char* runKeyColour = "#f7cf9e";
constexpr const char* runKeyEdge = "#c9792c";
constexpr double runKeyBandHeight = 14;
constexpr const char* noControllerColour = "#d9d9d9";
// A time without a controller longer than this (an autoReconnect run that waited for hours) is
// drawn as one band of drawnLongGapSeconds, its length written in it, not as hours of empty axis.
constexpr double longGapSeconds = 30;
// Must stay below longGapSeconds: a gap just over that limit would otherwise be drawn longer than
// it was.
constexpr double drawnLongGapSeconds = 10;

// Replaces the characters that XML gives a meaning. It reads the input one character at a time and
// appends to a separate string, so the ampersand that begins a replacement is not itself replaced.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// A tick step of 1, 2 or 5 times a power of ten that gives at most about `ticks` ticks.
double tickStep(double span, double ticks) {
    // The span must be above zero, as the logarithm below has no finite value for 0. For a span of
    // 19800 and 6 ticks, rough is 3300 and power 1000; 1000 and 2000 are too small, so the step is
    // 5000.
    const double rough = span / ticks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0})
        if (factor * power >= rough) return factor * power;
    // Reached when rough lies above five times the power: 7000 gives 10000.
    return 10 * power;
}

// A long time without a controller, in the run's own seconds, and the width it is drawn with.
struct ShortenedGap {
    // Counted back from the gap's end by frameFor, and used unrounded.
    double start = 0;
    double seconds = 0;
    double drawnSeconds = drawnLongGapSeconds;

    double end() const { return start + seconds; }
};

// Where the values of one run land in its panel. Times are the run's own seconds; the plot draws
// each long gap shortened, and the time after it moved left by what was left out.
struct Frame {
    // In pixels from the top of the whole image; the y positions of the panel's pieces build on
    // it.
    double top = 0;       // of the panel
    double width = 0;     // of the plot area
    double runSeconds = 0;  // the run's time
    double seconds = 0;   // time drawn by the plot: the run's, less what the long gaps leave out
    // frameFor keeps low below high by at least 10, so y() has a range to divide by.
    double low = 0;       // legSwing at the bottom of the plot
    double high = 0;      // legSwing at the top
    std::vector<ShortenedGap> longGaps;  // in order of time

    double drawnTime(double time) const {
        // Each gap is compared with the original time, not with the one already shortened, so the
        // shifts simply add up. With one gap from 20 s to 120 s drawn as 10 s, the time 130
        // becomes 130 - 90 = 40.
        double drawn = time;
        for (const ShortenedGap& gap : longGaps) {
            if (time >= gap.end()) {
                drawn -= gap.seconds - gap.drawnSeconds;
            } else if (time > gap.start) {
                // Inside the gap time is squeezed evenly: for the same gap, 70 s becomes 70 - 50 *
                // 0.9 = 25, the middle of the drawn band. At the gap's end this gives the same
                // value as the branch above, so a rounding difference there causes no jump.
                drawn -= (time - gap.start) * (1 - gap.drawnSeconds / gap.seconds);
            }
        }
        return drawn;
    }
    // The long gap that holds this time inside it, if any.
    const ShortenedGap* longGapAround(double time) const {
        // Both ends are left out, so a tick that falls exactly on the start or the end of a gap is
        // still drawn.
        for (const ShortenedGap& gap : longGaps)
            if (time > gap.start && time < gap.end()) return &gap;
        return nullptr;
    }
    // Divides by the drawn seconds, which frameFor keeps at 0.001 or more even for a run without
    // reports.
    double x(double time) const { return marginLeft + drawnTime(time) / seconds * width; }
    // SVG's y grows downwards, hence high minus swing: with low -6900 and high 12900, a swing of
    // 3000 lands 130 pixels below the plot's top, halfway down.
    double y(double swing) const { return top + marginTop + (high - swing) / (high - low) * plotHeight; }
};

Frame frameFor(const PlottedRun& plotted, double top, std::int32_t threshold, std::uint32_t interval) {
    Frame frame;
    frame.top = top;
    const LogRun& run = *plotted.run;
    frame.runSeconds = std::max(reportSeconds(run.reports.size(), interval, run.gaps), 0.001);
    double leftOut = 0;
    for (const ControllerGap& gap : run.gaps) {
        const double seconds = gap.milliseconds / 1000.0;
        if (seconds <= longGapSeconds) continue;
        const double end = reportSeconds(gap.beforeReport, interval, run.gaps);
        frame.longGaps.push_back({end - seconds, seconds});
        leftOut += seconds - drawnLongGapSeconds;
    }
    std::sort(frame.longGaps.begin(), frame.longGaps.end(),
              [](const ShortenedGap& a, const ShortenedGap& b) { return a.start < b.start; });
    frame.seconds = std::max(frame.runSeconds - leftOut, 0.001);
    const double scale = std::min(pixelsPerSecond, largestPixelsPerReport * 1000.0 / interval);
    frame.width = std::max(minimumPlotWidth, frame.seconds * scale);
    double low = std::clamp(threshold, -largestDrawnThreshold, 0);
    double high = std::clamp(threshold, 0, largestDrawnThreshold);
    for (const auto* reports : {&plotted.run->reports, &plotted.run->rightReports})
        for (const InputReport& report : *reports) {
            low = std::min<double>(low, report.legSwing);
            high = std::max<double>(high, report.legSwing);
        }
    const double pad = std::max(high - low, 100.0) * 0.05;
    frame.low = low - pad;
    frame.high = high + pad;
    return frame;
}

// True when a connection other than the first begins with this report.
bool startsConnection(const LogRun& run, std::size_t report) {
    // Report 0 never counts, even if a gap is listed before it, since there is no earlier
    // connection to part it from.
    for (const ControllerGap& gap : run.gaps)
        if (gap.beforeReport == report && report > 0) return true;
    return false;
}

// "45 s", "12 min", "8 h 5 min".
std::string durationText(double seconds) {
    // Rounded to whole seconds first, so 119.6 s already reads "2 min". Minutes are then cut off,
    // not rounded: 7199 s is "119 min", and 7200 s is "2 h 0 min".
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (whole < 120) return formatText("%lld s", whole);
    if (whole < 7200) return formatText("%lld min", whole / 60);
    return formatText("%lld h %lld min", whole / 3600, whole / 60 % 60);
}

// The times without a controller, shaded over the whole height of the plot; a long one with its
// length, as it is drawn shortened.
std::string noControllerSpans(const PlottedRun& plotted, const Frame& frame, std::uint32_t interval) {
    std::string svg;
    for (const ControllerGap& gap : plotted.run->gaps) {
        const double end = reportSeconds(gap.beforeReport, interval, plotted.run->gaps);
        const double seconds = gap.milliseconds / 1000.0;
        const double right = frame.x(end);
        const double left = frame.x(end - seconds);
        // At least half a pixel wide, so that a very short gap does not vanish.
        svg += formatText("<rect class=\"noController\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" "
                          "fill=\"%s\"/>\n",
                          left, frame.top + marginTop, std::max(right - left, 0.5), plotHeight, noControllerColour);
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"11\" fill=\"#555\">"
                          "no controller</text>\n",
                          (left + right) / 2, frame.top + marginTop + 14);
        // The same test as in frameFor, so the length is written on exactly those gaps whose drawn
        // width no longer shows it.
        if (seconds > longGapSeconds)
            svg += formatText("<text class=\"noControllerLength\" x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" "
                              "font-size=\"11\" fill=\"#555\">for %s</text>\n",
                              (left + right) / 2, frame.top + marginTop + 28, durationText(seconds).c_str());
    }
    return svg;
}

// Shades the plot from each press of the step key to its release, over the full height. A span
// that begins and ends at the same report still gets half a pixel.
std::string keyDownSpans(const PlottedRun& plotted, const Frame& frame, std::uint32_t interval) {
    std::string svg;
    for (const KeySpan& span : plotted.timeline->keySpans) {
        const double left = frame.x(reportSeconds(span.pressReport, interval, plotted.run->gaps));
        const double right = frame.x(reportSeconds(span.releaseReport, interval, plotted.run->gaps));
        svg += formatText("<rect class=\"keyDown\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
                      left, frame.top + marginTop, std::max(right - left, 0.5), plotHeight, keyDownColour);
    }
    return svg;
}

// The run key's spans, as a band of their own along the top of the plot, above the step key's.
std::string runKeyDownSpans(const PlottedRun& plotted, const Frame& frame, std::uint32_t interval) {
    std::string svg;
    for (const KeySpan& span : plotted.timeline->runKeySpans) {
        // Placed by the same two conversions as the step key's spans, so the two kinds can be
        // compared by eye where they overlap.
        const double left = frame.x(reportSeconds(span.pressReport, interval, plotted.run->gaps));
        const double right = frame.x(reportSeconds(span.releaseReport, interval, plotted.run->gaps));
        svg += formatText("<rect class=\"runKeyDown\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.0f\" "
                          "fill=\"%s\" stroke=\"%s\"/>\n",
                          left, frame.top + marginTop + 2, std::max(right - left, 0.5), runKeyBandHeight,
                          runKeyColour, runKeyEdge);
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"10\" fill=\"#7a4210\">"
                          "run key</text>\n",
                          (left + right) / 2, frame.top + marginTop + 13);
    }
    return svg;
}

// The stretches of consecutive reports with a button held, as a strip along the plot's foot.
struct HeldButton {
    // A mask tested against the buttons of a report; the two texts below become the rectangle's
    // class and the word before "held".
    std::uint8_t bit;
    const char* seriesClass;
    const char* label;
};

// Finds each hold by scanning the reports once. The index moves on in both branches of the loop,
// so no report is looked at as the start of two holds.
std::string buttonHolds(const PlottedRun& plotted, const Frame& frame, std::uint32_t interval, HeldButton button) {
    std::string svg;
    const auto& reports = plotted.run->reports;
    // The strip is 14 pixels high and starts 16 above the foot, which leaves 2 pixels free beneath
    // it.
    const double y = frame.top + marginTop + plotHeight - 16;
    for (std::size_t i = 0; i < reports.size();) {
        if ((reports[i].buttons & button.bit) == 0) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        // A new connection begins its holds anew.
        do {
            // Stepping before testing takes in the first held report unconditionally. Otherwise a
            // hold that begins on the first report of a connection would end at once, with nothing
            // consumed, and the loop would not move on.
            ++i;
        } while (i < reports.size() && (reports[i].buttons & button.bit) != 0 && !startsConnection(*plotted.run, i));
        const double left = frame.x(reportSeconds(start, interval, plotted.run->gaps));
        // Here i is one past the last held report, so the hold also covers that report's own time:
        // a button held in reports 10 to 12 is drawn from the time of 10 to the time of 13. At the
        // end of the run, i equals the number of reports, which gives the run's end.
        const double right = frame.x(reportSeconds(i, interval, plotted.run->gaps));
        svg += formatText("<rect class=\"%s\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"14\" fill=\"#e8e0f4\" "
                      "stroke=\"#8a76b0\"/>\n",
                      button.seriesClass, left, y, std::max(right - left, 0.5));
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"10\" fill=\"#4b3b6e\">"
                      "%s held</text>\n",
                      (left + right) / 2, y + 11, button.label);
    }
    return svg;
}

// Draws a grid line and a number at each multiple of the step within the range, with the zero line
// darker.
std::string swingAxis(const Frame& frame) {
    std::string svg;
    const double step = tickStep(frame.high - frame.low, 6);
    const double right = marginLeft + frame.width;
    // Starts at the first multiple of the step at or above low: for -6900 to 12900 the step is
    // 5000 and the ticks are -5000, 0, 5000 and 10000. As the range is never under 10, the step is
    // a whole number of 2 or more, so the sums stay exact and the comparison with 0 below finds
    // the zero line.
    for (double value = std::ceil(frame.low / step) * step; value <= frame.high; value += step) {
        const double y = frame.y(value);
        svg += formatText("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1\"/>\n",
                      marginLeft, y, right, y, value == 0 ? "#888" : "#e4e4e4");
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\" font-size=\"12\">%.0f</text>\n",
                      marginLeft - 6, y + 4, value);
    }
    const double middle = frame.top + marginTop + plotHeight / 2;
    svg += formatText("<text x=\"16\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"13\" "
                  "transform=\"rotate(-90 16 %.1f)\">legSwing (raw gyro units)</text>\n", middle, middle);
    return svg;
}

// Whole seconds between two ticks: 1, 2 or 5 times a power of ten, the fewest that keep the
// ticks smallestTickSpacing apart (each second at the usual scale).
double tickSeconds(const Frame& frame) {
    const double pixels = frame.width / frame.seconds;
    for (double power = 1;; power *= 10)
        for (double factor : {1.0, 2.0, 5.0})
            if (factor * power * pixels >= smallestTickSpacing - 1e-9) return factor * power;
}

// A tick every tickSeconds of the run, none inside a long gap, which the axis steps over; a label
// at each tick, or at every fifth when there are more than a hundred.
std::string timeAxis(const Frame& frame) {
    std::string svg;
    const double bottom = frame.top + marginTop + plotHeight;
    const double step = tickSeconds(frame);
    const long long labelEvery = frame.seconds / step > 100 ? 5 : 1;
    for (double second = 0; second <= frame.runSeconds + 1e-9; second += step) {
        if (const ShortenedGap* gap = frame.longGapAround(second)) {
            second = std::ceil(gap->end() / step) * step - step;
            continue;
        }
        const double x = frame.x(second);
        const bool labelled = std::llround(second / step) % labelEvery == 0;
        svg += formatText("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#444\"/>\n", x, bottom, x,
                      bottom + (labelled ? 6 : 3));
        if (labelled)
            svg += formatText("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"12\">%.0f</text>\n", x,
                          bottom + 19, second);
    }
    svg += formatText("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#444\"/>\n",
                  marginLeft, frame.top + marginTop, frame.width, plotHeight);
    svg += formatText("<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" font-size=\"13\">time (s)</text>\n",
                  marginLeft + frame.width / 2, bottom + 38);
    return svg;
}

// The dashed line of the set threshold. The clamp matches the limits used by frameFor, so the line
// stays inside the plot: a threshold of 40000 is drawn at 32768, while the legend and title give
// the real number.
std::string thresholdLine(const Frame& frame, std::int32_t threshold) {
    const double y = frame.y(std::clamp(threshold, -largestDrawnThreshold, largestDrawnThreshold));
    return formatText("<line class=\"threshold\" x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                  "stroke-width=\"1.5\" stroke-dasharray=\"7 4\"/>\n",
                  marginLeft, y, marginLeft + frame.width, y, liftColour);
}

// adaptiveDetection 1: the threshold that a swing had to pass at each report, as it moved with
// the wearer's lifts, one line per connection like legSwing.
std::string movingThresholdSeries(const PlottedRun& plotted, const Frame& frame, std::uint32_t interval) {
    // Holds one value per report, indexed like the run's reports. When it is empty the loop does
    // not run and the result is an empty string.
    const std::vector<std::int32_t>& thresholds = plotted.timeline->movingThreshold;
    std::string svg;
    for (std::size_t start = 0; start < thresholds.size();) {
        std::string points;
        std::size_t i = start;
        // The first point is added before the test for a new connection, because the report at
        // `start` may itself begin one; testing first would leave an empty line and no progress.
        do {
            points += formatText("%s%.1f,%.1f", i == start ? "" : " ",
                                 frame.x(reportSeconds(i, interval, plotted.run->gaps)), frame.y(thresholds[i]));
            ++i;
        } while (i < thresholds.size() && !startsConnection(*plotted.run, i));
        svg += formatText("<polyline class=\"movingThreshold\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.8\" "
                          "points=\"",
                          movingThresholdColour) +
               points + "\"/>\n";
        start = i;
    }
    return svg;
}

// gamepadMode 1: how far forward the stick is, on a scale of its own: the centre at the bottom
// of the plot, all the way forward at the top.
std::string stickSeries(const PlottedRun& plotted, const Frame& frame, std::uint32_t interval) {
    const std::vector<std::int32_t>& stick = plotted.timeline->stick;
    // Without stick values no element is written at all, not even an empty line.
    if (stick.empty()) return {};
    std::string points;
    for (std::size_t i = 0; i < stick.size(); ++i) {
        // Forward is negative in the stick values, hence the sign. -16384 gives about 0.5, half
        // the plot's height; -32768 goes slightly past 1 and is cut to it; a stick pulled back
        // gives 0 and lies on the bottom edge.
        const double forward = std::clamp(-stick[i] / stickReach, 0.0, 1.0);
        points += formatText("%s%.1f,%.1f", i == 0 ? "" : " ", frame.x(reportSeconds(i, interval, plotted.run->gaps)),
                             frame.top + marginTop + (1 - forward) * plotHeight);
    }
    return formatText("<polyline class=\"gamepadStick\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.8\" "
                      "points=\"",
                      stickColour) +
           points + "\"/>\n";
}

// One line per connection: none is drawn across a time without a controller.
// One controller's swing: a polyline per connection, through every report of a run of the left
// Joy-Con alone, through the slots that hold that controller's reports in a run with both.
std::string swingLine(const PlottedRun& plotted, const std::vector<InputReport>& reports, const Frame& frame,
                      std::uint32_t interval, const char* name, const char* colour) {
    const bool slots = !plotted.run->rightReports.empty();
    std::string svg;
    for (std::size_t start = 0; start < reports.size();) {
        std::string points;
        std::size_t i = start;
        do {
            if (!slots || isReport(reports[i]))
                points += formatText("%s%.1f,%.1f", points.empty() ? "" : " ",
                                     frame.x(reportSeconds(i, interval, plotted.run->gaps)), frame.y(reports[i].legSwing));
            ++i;
        } while (i < reports.size() && !startsConnection(*plotted.run, i));
        if (!points.empty())
            svg += formatText("<polyline class=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\" "
                              "stroke-linejoin=\"round\" points=\"",
                              name, colour) +
                   points + "\"/>\n";
        start = i;
    }
    return svg;
}

std::string swingSeries(const PlottedRun& plotted, const Frame& frame, std::uint32_t interval) {
    return swingLine(plotted, plotted.run->reports, frame, interval, "legSwing", swingColour) +
           swingLine(plotted, plotted.run->rightReports, frame, interval, "rightLegSwing", rightSwingColour);
}

std::string liftCircles(const PlottedRun& plotted, const std::vector<Lift>& lifts, const std::vector<InputReport>& reports,
                        const Frame& frame, std::uint32_t interval, const char* name, const char* colour) {
    std::string svg;
    for (const Lift& lift : lifts)
        svg += formatText("<circle class=\"%s\" cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\" stroke=\"white\"/>\n", name,
                      frame.x(reportSeconds(lift.report, interval, plotted.run->gaps)),
                      frame.y(reports[lift.report].legSwing), colour);
    return svg;
}

std::string liftMarks(const PlottedRun& plotted, const Frame& frame, std::uint32_t interval) {
    return liftCircles(plotted, plotted.timeline->lifts, plotted.run->reports, frame, interval, "lift", liftColour) +
           liftCircles(plotted, plotted.timeline->rightLifts, plotted.run->rightReports, frame, interval, "rightLift",
                       rightLiftColour);
}

std::string legend(const Frame& frame, std::int32_t threshold, bool runKey, bool withGaps, bool moving, bool stick,
                   bool right) {
    const double y = frame.top + 40;
    const double x = marginLeft;
    std::string svg;
    svg += formatText("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>", x, y,
                  x + 24, y, swingColour);
    svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">legSwing</text>\n", x + 30, y + 4);
    svg += formatText("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.5\" "
                  "stroke-dasharray=\"7 4\"/>",
                  x + 110, y, x + 134, y, liftColour);
    svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">legUpThreshold %d</text>\n", x + 140, y + 4,
                  threshold);
    svg += formatText("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>", x + 282, y, liftColour);
    svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">lift</text>\n", x + 292, y + 4);
    svg += formatText("<rect x=\"%.1f\" y=\"%.1f\" width=\"24\" height=\"12\" fill=\"%s\"/>", x + 340, y - 6,
                  keyDownColour);
    svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">key down</text>\n", x + 370, y + 4);
    if (runKey) {
        svg += formatText("<rect x=\"%.1f\" y=\"%.1f\" width=\"24\" height=\"12\" fill=\"%s\" stroke=\"%s\"/>",
                          x + 440, y - 6, runKeyColour, runKeyEdge);
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">run key down</text>\n", x + 470, y + 4);
    }
    double nextX = x + (runKey ? 570 : 440);
    if (withGaps) {
        svg += formatText("<rect x=\"%.1f\" y=\"%.1f\" width=\"24\" height=\"12\" fill=\"%s\"/>", nextX, y - 6,
                          noControllerColour);
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">no controller</text>\n", nextX + 30, y + 4);
        nextX += 120;
    }
    if (moving) {
        svg += formatText("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.8\"/>",
                          nextX, y, nextX + 24, y, movingThresholdColour);
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">moving threshold</text>\n", nextX + 30, y + 4);
        nextX += 150;
    }
    if (stick) {
        svg += formatText("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"1.8\"/>",
                          nextX, y, nextX + 24, y, stickColour);
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">stick forward (bottom 0, top all the way)</text>\n",
                          nextX + 30, y + 4);
        nextX += 290;
    }
    if (right) {
        svg += formatText("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>",
                          nextX, y, nextX + 24, y, rightSwingColour);
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">right leg's legSwing</text>\n", nextX + 30, y + 4);
        svg += formatText("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>", nextX + 170, y, rightLiftColour);
        svg += formatText("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\">its lift</text>\n", nextX + 180, y + 4);
    }
    return svg;
}

std::string title(const PlottedRun& plotted, const Frame& frame, const Settings& settings) {
    std::string text = formatText("Run %zu, %s: legUpThreshold %d, prsKeyTime %d ms", plotted.number,
                                  plotted.run->date.c_str(), settings.legUpThreshold, settings.prsKeyTime);
    if (settings.runKeyTime != 0) text += formatText(", runKeyTime %d ms", settings.runKeyTime);
    if (settings.adaptiveDetection == 1) text += ", adaptiveDetection 1";
    if (settings.gamepadMode == 1) text += ", gamepadMode 1";
    if (plotted.run->rightReports.empty())
        text += formatText(": %zu lifts, %zu key presses", plotted.timeline->lifts.size(),
                           plotted.timeline->keySpans.size());
    else
        text += formatText(": %zu lifts of the left leg, %zu of the right leg, %zu key presses",
                           plotted.timeline->lifts.size(), plotted.timeline->rightLifts.size(),
                           plotted.timeline->keySpans.size());
    if (settings.runKeyTime != 0) text += formatText(", %zu run key presses", plotted.timeline->runKeySpans.size());
    return formatText("<text class=\"title\" x=\"%.1f\" y=\"%.1f\" font-size=\"15\" font-weight=\"bold\">", marginLeft,
                  frame.top + 20) +
           escaped(text) + "</text>\n";
}

std::string panel(const PlottedRun& plotted, const Frame& frame, const Settings& settings, std::uint32_t interval) {
    std::string svg = "<g class=\"run\">\n";
    svg += title(plotted, frame, settings);
    svg += legend(frame, settings.legUpThreshold, settings.runKeyTime != 0, !plotted.run->gaps.empty(),
                  !plotted.timeline->movingThreshold.empty(), !plotted.timeline->stick.empty(),
                  !plotted.run->rightReports.empty());
    svg += noControllerSpans(plotted, frame, interval);
    svg += keyDownSpans(plotted, frame, interval);
    svg += runKeyDownSpans(plotted, frame, interval);
    svg += buttonHolds(plotted, frame, interval, {buttonSl, "slHeld", "SL"});
    svg += buttonHolds(plotted, frame, interval, {buttonSr, "srHeld", "SR"});
    svg += swingAxis(frame);
    svg += timeAxis(frame);
    svg += thresholdLine(frame, settings.legUpThreshold);
    svg += movingThresholdSeries(plotted, frame, interval);
    svg += swingSeries(plotted, frame, interval);
    svg += stickSeries(plotted, frame, interval);
    svg += liftMarks(plotted, frame, interval);
    return svg + "</g>\n";
}

}  // namespace

// Returns the complete document. The body is built first, because the header needs the width of
// the widest run and the total height, and these are known after the loop.
std::string plotRuns(std::span<const PlottedRun> runs, const Settings& settings, std::uint32_t interval) {
    std::string body;
    // 78 + 640 + 24 = 742 pixels, the least width, which also applies when there are no runs.
    double width = marginLeft + minimumPlotWidth + marginRight;
    double top = 0;
    for (const PlottedRun& plotted : runs) {
        const Frame frame = frameFor(plotted, top, settings.legUpThreshold, interval);
        body += panel(plotted, frame, settings, interval);
        width = std::max(width, marginLeft + frame.width + marginRight);
        // After the last run this is the height of the whole image: two runs make 728 pixels.
        top += panelHeight;
    }
    if (runs.empty()) {
        body = formatText("<text x=\"%.1f\" y=\"40\" font-size=\"15\">No run of the log holds raw packet lines "
                      "(debugLog 2): nothing to draw.</text>\n", marginLeft);
        // Without runs top is still 0, which would give an image of no height; 80 leaves room for
        // the message.
        top = 80;
    }
    // The doubled percent signs are for the formatter and come out as single ones. The white
    // rectangle goes before the body so that it lies behind the panels.
    return formatText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
                  "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\">\n"
                  "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                  width, top, width, top) +
           body + "</svg>\n";
}
