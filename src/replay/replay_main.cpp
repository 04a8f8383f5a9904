// stepwright-replay: replays a raw packet log through the step detector with other settings.

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.hpp"
#include "platform/text_file.hpp"
#include "replay/raw_log.hpp"
#include "replay/replay.hpp"
#include "replay/replay_options.hpp"
#include "replay/run_summary.hpp"
#include "replay/svg_plot.hpp"
#include "settings/settings_file.hpp"
#include "settings/settings_parser.hpp"
#include "settings/settings_template.hpp"

namespace {

struct Failure {
    // Success and failure share this one type: a function returns {} when it worked, and callers
    // test message.empty(), so a failure must not carry an empty text.
    std::string message;  // empty: no failure
};

// After a message on the command line.
constexpr const char* usageHint = " (see stepwright-replay --help)";

int fail(const std::string& message) {
    std::fprintf(stderr, "stepwright-replay: %s\n", message.c_str());
    return 1;
}

// The values and where each came from, for the first line of the output.
struct ReplaySettings {
    Settings settings;
    std::string thresholdSource;
    std::string holdSource;
    std::string runKeySource;
    std::string detectionSource;
    std::string gamepadSource;
};

// Strips at most one trailing line feed, so that more text can follow a parser's message on the
// same line. The result is a view into the caller's string, which must outlive it.
std::string_view withoutLineFeed(std::string_view text) {
    return !text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text;
}

// setting.cfg is read as the program reads it, but only when a value is not given, and never
// created: a missing file stands for the template that the program would write.
Failure chooseSettings(const ReplayOptions& options, ReplaySettings& chosen) {
    // Starting from the template means a missing setting.cfg needs no branch of its own below:
    // neither status test matches, and these values stand.
    chosen.settings = templateSettings();
    std::string source = "the defaults: no setting.cfg here";
    // These two options alone decide whether the file is opened. With both given it is not read,
    // which is why the way out offered in the refusal below works: a setting.cfg that does not
    // parse then cannot stop the replay.
    if (!options.legUpThreshold || !options.prsKeyTime) {
        const platform::TextFileContent file = platform::readTextFile(settingsFileName);
        if (file.status == platform::ReadStatus::unreadable) return {"setting.cfg cannot be read"};
        if (file.status == platform::ReadStatus::ok) {
            const ParseResult<Settings> parse = parseSettings(file.bytes);
            if (!parse.ok)
                return {"setting.cfg is refused as Stepwright would refuse it: " +
                        std::string(withoutLineFeed(parse.message)) +
                        " (mend it, or give both --legUpThreshold and --prsKeyTime)"};
            chosen.settings = parse.value;
            source = "setting.cfg";
        }
    }
    // The values start with one common source, and an option below replaces a value and its source
    // together. Changing one without the other would make the heading misreport where a number
    // came from.
    chosen.thresholdSource = source;
    chosen.holdSource = source;
    chosen.runKeySource = source;
    chosen.detectionSource = source;
    chosen.gamepadSource = source;
    if (options.legUpThreshold) {
        chosen.settings.legUpThreshold = *options.legUpThreshold;
        chosen.thresholdSource = "--legUpThreshold";
    }
    if (options.prsKeyTime) {
        chosen.settings.prsKeyTime = *options.prsKeyTime;
        chosen.holdSource = "--prsKeyTime";
    }
    // The test is for presence, not for a nonzero number: --runKeyTime 0 counts as given and
    // switches off a run key that setting.cfg asks for.
    if (options.runKeyTime) {
        chosen.settings.runKeyTime = *options.runKeyTime;
        chosen.runKeySource = "--runKeyTime";
    }
    if (options.adaptiveDetection) {
        chosen.settings.adaptiveDetection = *options.adaptiveDetection;
        chosen.detectionSource = "--adaptiveDetection";
    }
    if (options.gamepadMode) {
        chosen.settings.gamepadMode = *options.gamepadMode;
        chosen.gamepadSource = "--gamepadMode";
    }
    return {};
}

// Sets content only on success. A cut-off line is not a failure: the runs that could be read are
// kept and a warning names the line left out.
Failure readRuns(const std::string& path, LogContent& content) {
    const platform::TextFileContent file = platform::readTextFile(path.c_str());
    if (file.status == platform::ReadStatus::missing) return {path + ": no such file"};
    if (file.status == platform::ReadStatus::unreadable) return {path + ": cannot be read"};
    // The view points into file.bytes, which lives until this function returns. LogContent holds
    // its own strings and vectors, so it may outlive the file's bytes.
    ParseResult<LogContent> read = readLog({reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()});
    if (!read.ok) return {path + ":" + std::to_string(read.line) + ": " + read.message};
    content = std::move(read.value);
    // Warnings go to stderr, so the report on stdout stays the same text whether or not it is
    // redirected.
    for (std::size_t line : content.cutRunEnds)
        std::fprintf(stderr, "stepwright-replay: warning: %s:%zu: a run's last line is incomplete (the run was cut "
                     "off while it was written) and is left out; the later runs are replayed\n", path.c_str(), line);
    if (content.cutLine != 0)
        std::fprintf(stderr, "stepwright-replay: warning: %s:%zu: the last line is incomplete (the log was cut off "
                     "while it was written); the lines before it are replayed\n", path.c_str(), content.cutLine);
    return {};
}

// The picture never takes the place of a file that the tool reads, by whatever name FILE reaches
// it: the log, or setting.cfg, which the tool only reads even when both of its values are given.
Failure checkPictureFile(const ReplayOptions& options) {
    if (options.svgPath.empty()) return {};
    const std::optional<platform::FileIdentity> picture = platform::fileIdentity(options.svgPath.c_str());
    if (!picture) return {};
    const std::string given = "--svg " + options.svgPath;
    if (picture == platform::fileIdentity(options.logPath.c_str()))
        return {given + " is the log being replayed, " + options.logPath + ": the picture would overwrite it"};
    if (picture == platform::fileIdentity(settingsFileName))
        return {given + " is setting.cfg, which is only read: the picture would overwrite it"};
    return {};
}

Failure writePicture(const std::string& path, const std::string& svg) {
    // Binary mode keeps the line feeds of the SVG as they are on Windows too.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return {path + ": cannot be written"};
    const bool written = std::fwrite(svg.data(), 1, svg.size(), file) == svg.size();
    // The file is closed even after a short write, so the handle is not leaked. The result of
    // closing counts as well, because buffered data may reach the disk only then and a full disk
    // may show up only here.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) return {path + ": cannot be written"};
    return {};
}

// "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    // The separator goes before an item: none before the first, " and " before the last, ", "
    // before the others. With three items, i = 1 gives ", B" and i = 2 gives " and C". An empty
    // list gives an empty text.
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// Each value with its source, neighbours of one source named once: "legUpThreshold 2000 and
// prsKeyTime 1000 ms (setting.cfg)". The run key's time only when there is a run key, the
// detection mode only when it is the adaptive one, the gamepad only when it is on.
std::string chosenValues(const ReplaySettings& chosen) {
    // The order matters, since only neighbours with the same source are merged below. A threshold
    // and a run key time from setting.cfg with a --prsKeyTime between them name setting.cfg twice.
    std::vector<std::pair<std::string, std::string>> values = {
        {"legUpThreshold " + std::to_string(chosen.settings.legUpThreshold), chosen.thresholdSource},
        {"prsKeyTime " + std::to_string(chosen.settings.prsKeyTime) + " ms", chosen.holdSource}};
    if (chosen.settings.runKeyTime != 0)
        values.push_back({"runKeyTime " + std::to_string(chosen.settings.runKeyTime) + " ms", chosen.runKeySource});
    if (chosen.settings.adaptiveDetection == 1) values.push_back({"adaptiveDetection 1", chosen.detectionSource});
    if (chosen.settings.gamepadMode == 1) values.push_back({"gamepadMode 1", chosen.gamepadSource});
    std::vector<std::string> groups;
    // The outer loop has no step of its own: the inner loop moves i past the whole group. It takes
    // at least one value, because values[i] matches its own source, so the outer loop ends.
    for (std::size_t i = 0; i < values.size();) {
        std::vector<std::string> names;
        const std::string& source = values[i].second;
        for (; i < values.size() && values[i].second == source; ++i) names.push_back(values[i].first);
        groups.push_back(listed(names) + " (" + source + ")");
    }
    return listed(groups);
}

std::string heading(const std::string& logPath, std::size_t runs, const ReplaySettings& chosen,
                    std::uint32_t interval) {
    return logPath + ": " + std::to_string(runs) + (runs == 1 ? " run" : " runs") + ", replayed with " +
           chosenValues(chosen) + ", one report every " + std::to_string(interval) + " ms\n";
}

int replay(const ReplayOptions& options) {
    if (Failure failure = checkPictureFile(options); !failure.message.empty())
        return fail(failure.message + usageHint);
    ReplaySettings chosen;
    if (Failure failure = chooseSettings(options, chosen); !failure.message.empty()) return fail(failure.message);
    LogContent read;
    if (Failure failure = readRuns(options.logPath, read); !failure.message.empty()) return fail(failure.message);

    std::vector<ReplayTimeline> timelines;
    for (const LogRun& run : read.runs)
        timelines.push_back(run.rightReports.empty()
                                ? replayReports(run.reports, chosen.settings, options.interval, run.gaps)
                                : replayTwoLegs(run.reports, run.rightReports, chosen.settings, options.interval,
                                                run.resumes));
    std::string text = heading(options.logPath, read.runs.size(), chosen, options.interval);
    std::vector<PlottedRun> plotted;
    for (std::size_t i = 0; i < read.runs.size(); ++i) {
        text += "\n" + describeRun(read.runs[i], i + 1, timelines[i], chosen.settings, options.interval);
        if (!read.runs[i].reports.empty()) plotted.push_back(PlottedRun{&read.runs[i], i + 1, &timelines[i]});
    }
    if (!options.svgPath.empty()) {
        const std::string svg = plotRuns(plotted, chosen.settings, options.interval);
        if (Failure failure = writePicture(options.svgPath, svg); !failure.message.empty())
            return fail(failure.message);
        text += "\nPicture: " + options.svgPath + "\n";
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParseResult<ReplayOptions> parse = parseOptions(arguments);
    if (!parse.ok) return fail(parse.message + usageHint);
    if (parse.value.help) {
        std::fwrite(replayHelp.data(), 1, replayHelp.size(), stdout);
        return 0;
    }
    return replay(parse.value);
}
