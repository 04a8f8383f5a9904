// The picture of a replay, read back by an XML parser (expat): well-formed, with its series.

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "replay/replay.hpp"
#include "replay/svg_plot.hpp"
#include "replay/walk.hpp"

namespace {

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
};

struct Document {
    bool wellFormed = false;
    std::string error;
    std::vector<Element> elements;  // in document order
    std::vector<std::size_t> open;  // elements whose text is being collected

    std::vector<Element> ofClass(const std::string& name, const std::string& cls) const {
        std::vector<Element> found;
        for (const Element& element : elements) {
            const auto it = element.attributes.find("class");
            if (element.name == name && it != element.attributes.end() && it->second == cls) found.push_back(element);
        }
        return found;
    }
    bool hasText(const std::string& text) const {
        for (const Element& element : elements)
            if (element.text.find(text) != std::string::npos) return true;
        return false;
    }
};

void XMLCALL startElement(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* document = static_cast<Document*>(data);
    Element element{name, {}, {}};
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) element.attributes[a[0]] = a[1];
    document->open.push_back(document->elements.size());
    document->elements.push_back(element);
}

void XMLCALL endElement(void* data, const XML_Char*) { static_cast<Document*>(data)->open.pop_back(); }

void XMLCALL characters(void* data, const XML_Char* text, int length) {
    auto* document = static_cast<Document*>(data);
    if (!document->open.empty()) document->elements[document->open.back()].text.append(text, static_cast<std::size_t>(length));
}

Document parse(const std::string& svg) {
    Document document;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &document);
    XML_SetElementHandler(parser, startElement, endElement);
    XML_SetCharacterDataHandler(parser, characters);
    document.wellFormed = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    if (!document.wellFormed)
        document.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                         std::to_string(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return document;
}

std::size_t pointCount(const std::string& points) {
    std::size_t count = points.empty() ? 0 : 1;
    for (char c : points) count += c == ' ' ? 1 : 0;
    return count;
}

Settings defaults() {
    Settings settings;
    settings.legUpThreshold = 2000;
    settings.prsKeyTime = 1000;
    return settings;
}

TEST(ReplayPicture, IsWellFormedWithEachSeriesOfEachRun) {
    const Walk walk = generateWalk(exampleWalkPlan());
    LogRun first{"2025-5-14 18:7:3", 3, walk.reports, 0, {}};
    LogRun second{"2025-5-14 18:9:30", 1830, {walk.reports.begin(), walk.reports.begin() + 600}, 0, {}};
    const ReplayTimeline firstTimeline = replayReports(first.reports, defaults(), 15);
    const ReplayTimeline secondTimeline = replayReports(second.reports, defaults(), 15);
    const std::vector<PlottedRun> runs = {{&first, 1, &firstTimeline}, {&second, 3, &secondTimeline}};

    const Document document = parse(plotRuns(runs, defaults(), 15));
    ASSERT_TRUE(document.wellFormed) << document.error;
    ASSERT_FALSE(document.elements.empty());
    EXPECT_EQ(document.elements[0].name, "svg");
    EXPECT_EQ(document.elements[0].attributes.at("xmlns"), "http://www.w3.org/2000/svg");

    const std::vector<Element> series = document.ofClass("polyline", "legSwing");
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(pointCount(series[0].attributes.at("points")), first.reports.size());
    EXPECT_EQ(pointCount(series[1].attributes.at("points")), second.reports.size());

    const std::vector<Element> thresholds = document.ofClass("line", "threshold");
    ASSERT_EQ(thresholds.size(), 2u);
    EXPECT_EQ(thresholds[0].attributes.at("y1"), thresholds[0].attributes.at("y2"));

    EXPECT_EQ(document.ofClass("circle", "lift").size(), firstTimeline.lifts.size() + secondTimeline.lifts.size());
    EXPECT_EQ(document.ofClass("rect", "keyDown").size(),
              firstTimeline.keySpans.size() + secondTimeline.keySpans.size());
    // The walk holds SL at its start and SR at its end; the second run is its first 600 reports.
    EXPECT_EQ(document.ofClass("rect", "slHeld").size(), 2u);
    EXPECT_EQ(document.ofClass("rect", "srHeld").size(), 1u);
    ASSERT_GT(firstTimeline.lifts.size(), 0u);
    ASSERT_GT(firstTimeline.keySpans.size(), 0u);

    const std::vector<Element> titles = document.ofClass("text", "title");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_NE(titles[0].text.find("Run 1, 2025-5-14 18:7:3"), std::string::npos) << titles[0].text;
    EXPECT_NE(titles[1].text.find("Run 3, 2025-5-14 18:9:30"), std::string::npos) << titles[1].text;
    EXPECT_TRUE(document.hasText("time (s)"));
    EXPECT_TRUE(document.hasText("legSwing (raw gyro units)"));
    EXPECT_TRUE(document.hasText("legUpThreshold 2000"));
    EXPECT_TRUE(document.ofClass("polyline", "movingThreshold").empty());
}

// adaptiveDetection 1: the moving threshold as a line of its own, one point per report replayed,
// between its floor (half of legUpThreshold) and its ceiling (legUpThreshold), beside the fixed line.
TEST(ReplayPicture, DrawsTheMovingThresholdOfTheAdaptiveDetector) {
    const Walk walk = generateWalk(exampleWalkPlan());
    LogRun run{"2025-5-14 18:7:3", 3, walk.reports, 0, {}};
    Settings settings = defaults();
    settings.adaptiveDetection = 1;
    const ReplayTimeline timeline = replayReports(run.reports, settings, 15);
    ASSERT_FALSE(timeline.movingThreshold.empty());
    EXPECT_EQ(*std::min_element(timeline.movingThreshold.begin(), timeline.movingThreshold.end()), 1000);
    EXPECT_LE(*std::max_element(timeline.movingThreshold.begin(), timeline.movingThreshold.end()), 2000);
    EXPECT_GT(*std::max_element(timeline.movingThreshold.begin(), timeline.movingThreshold.end()), 1000);
    const std::vector<PlottedRun> runs = {{&run, 1, &timeline}};

    const Document document = parse(plotRuns(runs, settings, 15));
    ASSERT_TRUE(document.wellFormed) << document.error;
    const std::vector<Element> moving = document.ofClass("polyline", "movingThreshold");
    ASSERT_EQ(moving.size(), 1u);
    EXPECT_EQ(pointCount(moving[0].attributes.at("points")), timeline.movingThreshold.size());
    EXPECT_EQ(document.ofClass("line", "threshold").size(), 1u);
    EXPECT_TRUE(document.hasText("moving threshold"));
    const std::vector<Element> titles = document.ofClass("text", "title");
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_NE(titles[0].text.find("adaptiveDetection 1"), std::string::npos) << titles[0].text;
}

// gamepadMode 1: the stick's way forward over time, one point per report, at the bottom of the plot
// while it is centred and higher the quicker the pace; centred at SR; and nothing of it without.
TEST(ReplayPicture, DrawsTheGamepadStickWithGamepadMode) {
    const Walk jog = generateWalk(exampleJogPlan());
    LogRun run{exampleJogDate, 3, jog.reports, 0, {}};
    for (const std::int32_t gamepadMode : {1, 0}) {
        SCOPED_TRACE(gamepadMode);
        Settings settings = defaults();
        settings.gamepadMode = gamepadMode;
        const ReplayTimeline timeline = replayReports(run.reports, settings, 15);
        const Document document = parse(plotRuns(std::vector<PlottedRun>{{&run, 1, &timeline}}, settings, 15));
        ASSERT_TRUE(document.wellFormed) << document.error;
        const std::vector<Element> stick = document.ofClass("polyline", "gamepadStick");
        EXPECT_EQ(document.ofClass("text", "title").at(0).text.find("gamepadMode 1") != std::string::npos,
                  gamepadMode == 1);
        if (gamepadMode == 0) {
            EXPECT_TRUE(stick.empty());
            EXPECT_TRUE(timeline.stick.empty());
            continue;
        }
        ASSERT_EQ(stick.size(), 1u);
        ASSERT_EQ(timeline.stick.size(), pointCount(stick[0].attributes.at("points")));
        // A walk of about a second a stride, then a jog of 0.62 s: from under half to well over it.
        const auto [forwardMost, centre] = std::minmax_element(timeline.stick.begin(), timeline.stick.end());
        EXPECT_EQ(*centre, 0);
        EXPECT_LT(*forwardMost, -24000);
        EXPECT_GT(*forwardMost, -32767);
        EXPECT_EQ(timeline.stick.back(), 0);
        EXPECT_TRUE(timeline.stopped);
        EXPECT_TRUE(document.hasText("stick forward"));
    }
}

// Lifts and key spans lie where the timeline puts them: a lift's circle on its report's point.
TEST(ReplayPicture, MarksEachLiftOnTheLegSwingLine) {
    std::vector<InputReport> reports(200);
    for (std::size_t i : {20u, 90u}) reports[i].legSwing = 3000;
    LogRun run{"2020-11-3 9:5:7", 3, reports, 0, {}};
    const ReplayTimeline timeline = replayReports(run.reports, defaults(), 15);
    const std::vector<PlottedRun> runs = {{&run, 1, &timeline}};
    const Document document = parse(plotRuns(runs, defaults(), 15));
    ASSERT_TRUE(document.wellFormed) << document.error;

    std::vector<std::string> points;
    std::string all = document.ofClass("polyline", "legSwing").at(0).attributes.at("points");
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = std::min(all.find(' ', start), all.size());
        points.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    const std::vector<Element> lifts = document.ofClass("circle", "lift");
    ASSERT_EQ(lifts.size(), 2u);
    EXPECT_EQ(lifts[0].attributes.at("cx") + "," + lifts[0].attributes.at("cy"), points.at(20));
    EXPECT_EQ(lifts[1].attributes.at("cx") + "," + lifts[1].attributes.at("cy"), points.at(90));
    // Two spans: the second lift comes 1.05 s after the first, later than the hold time.
    EXPECT_EQ(document.ofClass("rect", "keyDown").size(), 2u);
}

// The run key's spans in a band of their own, and in the legend and title only with a run key.
TEST(ReplayPicture, DrawsTheRunKeyInABandOfItsOwn) {
    const Walk jog = generateWalk(exampleJogPlan());
    LogRun run{exampleJogDate, 3, jog.reports, 0, {}};
    Settings settings = defaults();
    for (const std::int32_t runKeyTime : {750, 0}) {
        SCOPED_TRACE(runKeyTime);
        settings.runKeyTime = runKeyTime;
        const ReplayTimeline timeline = replayReports(run.reports, settings, 15);
        const std::vector<PlottedRun> runs = {{&run, 1, &timeline}};
        const Document document = parse(plotRuns(runs, settings, 15));
        ASSERT_TRUE(document.wellFormed) << document.error;
        const std::vector<Element> bands = document.ofClass("rect", "runKeyDown");
        EXPECT_EQ(bands.size(), timeline.runKeySpans.size());
        EXPECT_EQ(document.hasText("run key down"), runKeyTime != 0);
        EXPECT_EQ(document.ofClass("text", "title").at(0).text.find("runKeyTime 750 ms") != std::string::npos,
                  runKeyTime != 0);
        if (runKeyTime == 0) continue;
        ASSERT_EQ(bands.size(), 1u);
        // Over the same stretch of time as the replay's span, inside the step key's.
        const Element stepKey = document.ofClass("rect", "keyDown").at(0);
        const double left = std::stod(bands[0].attributes.at("x"));
        const double right = left + std::stod(bands[0].attributes.at("width"));
        EXPECT_GT(left, std::stod(stepKey.attributes.at("x")));
        EXPECT_LT(right, std::stod(stepKey.attributes.at("x")) + std::stod(stepKey.attributes.at("width")));
        EXPECT_NEAR(right - left, 40.0 * (timeline.runKeySpans[0].releaseReport - timeline.runKeySpans[0].pressReport) *
                                      0.015, 0.2);  // 40 pixels a second
    }
}

// After a time without a controller the run key's band stands where its span is, as the step
// key's does: both are placed after the gap.
TEST(ReplayPicture, PlacesTheRunKeyAfterATimeWithoutAController) {
    const Walk jog = generateWalk(exampleJogPlan());
    LogRun run{exampleJogDate, 3, jog.reports, 0, {{1, 3000}}};
    Settings settings = defaults();
    settings.runKeyTime = 750;
    const ReplayTimeline timeline = replayReports(run.reports, settings, 15, run.gaps);
    const std::vector<PlottedRun> runs = {{&run, 1, &timeline}};
    const Document document = parse(plotRuns(runs, settings, 15));
    ASSERT_TRUE(document.wellFormed) << document.error;
    ASSERT_EQ(timeline.runKeySpans.size(), 1u);
    const std::vector<Element> bands = document.ofClass("rect", "runKeyDown");
    ASSERT_EQ(bands.size(), 1u);
    const Element stepKey = document.ofClass("rect", "keyDown").at(0);
    const double reportsApart = static_cast<double>(timeline.runKeySpans[0].pressReport - timeline.keySpans[0].pressReport);
    EXPECT_NEAR(std::stod(bands[0].attributes.at("x")) - std::stod(stepKey.attributes.at("x")),
                40.0 * reportsApart * 0.015, 0.2);  // 40 pixels a second
}

// A run with a time without a controller: one legSwing line per connection, and the gap shaded
// between them, as long as it lasted; the SL hold that goes on across it is two holds.
TEST(ReplayPicture, ShowsTheTimeWithoutAController) {
    std::vector<InputReport> reports(200);
    for (std::size_t i = 90; i < 110; ++i) reports[i].buttons = buttonSl;
    LogRun run{"2020-11-3 9:5:7", 3, reports, 0, {{100, 3000}}};
    const ReplayTimeline timeline = replayReports(run.reports, defaults(), 15, run.gaps);
    const std::vector<PlottedRun> runs = {{&run, 1, &timeline}};
    const Document document = parse(plotRuns(runs, defaults(), 15));
    ASSERT_TRUE(document.wellFormed) << document.error;

    const std::vector<Element> series = document.ofClass("polyline", "legSwing");
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(pointCount(series[0].attributes.at("points")), 100u);
    EXPECT_EQ(pointCount(series[1].attributes.at("points")), 100u);
    const auto firstX = [](const Element& line) {
        const std::string points = line.attributes.at("points");
        return std::stod(points.substr(0, points.find(',')));
    };
    const auto lastX = [](const Element& line) {
        const std::string points = line.attributes.at("points");
        const std::size_t last = points.rfind(' ') + 1;
        return std::stod(points.substr(last, points.find(',', last) - last));
    };

    const std::vector<Element> gaps = document.ofClass("rect", "noController");
    ASSERT_EQ(gaps.size(), 1u);
    const double left = std::stod(gaps[0].attributes.at("x"));
    const double right = left + std::stod(gaps[0].attributes.at("width"));
    // 200 reports of 15 ms and the 3 s gap: 6 s; the gap ends where the second line begins.
    const double pixelsPerSecond = (firstX(series[1]) - firstX(series[0])) / (1.5 + 3.0);
    EXPECT_NEAR(right, firstX(series[1]), 0.2);
    EXPECT_NEAR(right - left, 3.0 * pixelsPerSecond, 0.2);
    EXPECT_LT(lastX(series[0]), left);
    EXPECT_EQ(document.ofClass("rect", "slHeld").size(), 2u);
    EXPECT_TRUE(document.hasText("no controller"));
}

// An 8-hour wait without a controller (autoReconnect): one shaded band of ten seconds' width
// with its length written in it, no ticks inside it, and the second connection drawn right after
// it at the plot's usual scale; the picture stays small.
TEST(ReplayPicture, DrawsALongTimeWithoutAControllerAsOneBand) {
    std::vector<InputReport> reports(2000);
    LogRun run{"2020-11-3 9:5:7", 3, reports, 0, {{1000, 8 * 3600 * 1000 + 5 * 60 * 1000}}};
    const ReplayTimeline timeline = replayReports(run.reports, defaults(), 15, run.gaps);
    const std::vector<PlottedRun> runs = {{&run, 1, &timeline}};
    const std::string svg = plotRuns(runs, defaults(), 15);
    EXPECT_LT(svg.size(), 40'000u);
    const Document document = parse(svg);
    ASSERT_TRUE(document.wellFormed) << document.error;

    const std::vector<Element> series = document.ofClass("polyline", "legSwing");
    ASSERT_EQ(series.size(), 2u);
    const auto xOf = [](const Element& line, bool last) {
        const std::string points = line.attributes.at("points");
        const std::size_t at = last ? points.rfind(' ') + 1 : 0;
        return std::stod(points.substr(at, points.find(',', at) - at));
    };
    const std::vector<Element> gaps = document.ofClass("rect", "noController");
    ASSERT_EQ(gaps.size(), 1u);
    const double left = std::stod(gaps[0].attributes.at("x"));
    const double right = left + std::stod(gaps[0].attributes.at("width"));
    EXPECT_NEAR(right - left, 10 * 40.0, 0.2);  // ten seconds at 40 pixels a second
    EXPECT_NEAR(right, xOf(series[1], false), 0.2);
    EXPECT_NEAR(left, xOf(series[0], true) + 0.015 * 40, 0.2);
    EXPECT_NEAR(xOf(series[1], true) - xOf(series[1], false), 999 * 0.015 * 40, 0.2);
    const std::vector<Element> lengths = document.ofClass("text", "noControllerLength");
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_EQ(lengths[0].text, "for 8 h 5 min");

    // The time axis labels the run's own seconds: 15 before the gap, 29115 (8 h 5 min on) after it.
    EXPECT_TRUE(document.hasText("15"));
    EXPECT_TRUE(document.hasText("29115"));
    std::size_t ticksInside = 0;
    for (const Element& element : document.elements)
        if (element.name == "line" && element.attributes.count("x1") != 0 && element.attributes.at("x1") == element.attributes.at("x2")) {
            const double x = std::stod(element.attributes.at("x1"));
            ticksInside += x > left + 0.5 && x < right - 0.5 ? 1 : 0;
        }
    EXPECT_EQ(ticksInside, 0u);
}

// A gap of half a minute or less is drawn at the plot's scale, as any other time.
TEST(ReplayPicture, DrawsAShortTimeWithoutAControllerAtItsLength) {
    std::vector<InputReport> reports(200);
    LogRun run{"2020-11-3 9:5:7", 3, reports, 0, {{100, 30000}}};
    const ReplayTimeline timeline = replayReports(run.reports, defaults(), 15, run.gaps);
    const std::vector<PlottedRun> runs = {{&run, 1, &timeline}};
    const Document document = parse(plotRuns(runs, defaults(), 15));
    ASSERT_TRUE(document.wellFormed) << document.error;
    const std::vector<Element> gaps = document.ofClass("rect", "noController");
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_NEAR(std::stod(gaps[0].attributes.at("width")), 30 * 40.0, 0.2);
    EXPECT_TRUE(document.ofClass("text", "noControllerLength").empty());
}

// However far apart the reports are said to come, the picture grows with the run's reports, not
// with its seconds: beyond 100 ms a report the time axis is squeezed to 4 pixels a report, its
// ticks stay 40 pixels or more apart, and its labels are still the run's own seconds.
struct IntervalCase {
    const char* what;
    std::uint32_t interval;
    double pixelsPerSecond;
};

class ReplayPictureOfAnInterval : public testing::TestWithParam<IntervalCase> {};

TEST_P(ReplayPictureOfAnInterval, GrowsWithTheReports) {
    const IntervalCase& given = GetParam();
    std::vector<InputReport> reports(2000);
    for (std::size_t i = 100; i < reports.size(); i += 150) reports[i].legSwing = 3000;
    LogRun run{"2020-11-3 9:5:7", 3, reports, 0, {}};
    const ReplayTimeline timeline = replayReports(run.reports, defaults(), given.interval);
    const std::string svg = plotRuns(std::vector<PlottedRun>{{&run, 1, &timeline}}, defaults(), given.interval);
    EXPECT_LT(svg.size(), 40 * reports.size() + 20'000);
    const Document document = parse(svg);
    ASSERT_TRUE(document.wellFormed) << document.error;

    const auto number = [](const std::string& text) { return std::stod(text); };
    const std::string points = document.ofClass("polyline", "legSwing").at(0).attributes.at("points");
    const std::size_t last = points.rfind(' ') + 1;
    const double firstX = number(points.substr(0, points.find(','))), lastX = number(points.substr(last));
    const double runSeconds = (reports.size() - 1) * given.interval / 1000.0;
    EXPECT_NEAR(lastX - firstX, runSeconds * given.pixelsPerSecond, 0.2);
    EXPECT_LE(number(document.elements[0].attributes.at("width")), 78 + 4.0 * reports.size() + 24);

    // The ticks: upright lines on the time axis; the labelled ones have their seconds beneath them.
    std::vector<std::string> ticks;
    for (const Element& element : document.elements)
        if (element.name == "line" && element.attributes.at("x1") == element.attributes.at("x2"))
            ticks.push_back(element.attributes.at("x1"));
    ASSERT_GE(ticks.size(), 10u);
    for (std::size_t i = 1; i < ticks.size(); ++i) EXPECT_GE(number(ticks[i]) - number(ticks[i - 1]), 40 - 0.2);
    std::size_t labels = 0;
    for (const Element& element : document.elements) {
        const auto x = element.attributes.find("x");
        const bool digits = !element.text.empty() && std::all_of(element.text.begin(), element.text.end(),
                                                                   [](char c) { return c >= '0' && c <= '9'; });
        if (element.name != "text" || !digits || x == element.attributes.end() ||
            std::find(ticks.begin(), ticks.end(), x->second) == ticks.end())
            continue;
        ++labels;
        EXPECT_NEAR(number(x->second), firstX + number(element.text) * given.pixelsPerSecond, 0.2) << element.text;
    }
    EXPECT_GE(labels, 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplayPictureOfAnInterval,
                         testing::Values(IntervalCase{"Bluetooth", 15, 40}, IntervalCase{"TenAReport", 100, 40},
                                         IntervalCase{"ASecond", 1000, 4},
                                         IntervalCase{"AMinute", 60000, 4 / 60.0}),
                         [](const testing::TestParamInfo<IntervalCase>& info) { return info.param.what; });

TEST(ReplayPicture, SaysSoWhenNoRunHasReports) {
    const Document document = parse(plotRuns({}, defaults(), 15));
    ASSERT_TRUE(document.wellFormed) << document.error;
    EXPECT_TRUE(document.hasText("nothing to draw"));
}

}  // namespace
