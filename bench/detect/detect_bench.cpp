#include "detect_bench.hpp"

#include <charconv>
#include <limits>
#include <system_error>

#include "calibrated.hpp"
#include "two_leg_detection.hpp"
#include "settings/settings_template.hpp"

namespace detectBench {

const std::string_view detectBenchHelp =
    "Usage: stepwright-detect-bench [options] PACK_DIR...\n"
    "\n"
    "Replays every recording (*.txt, one report every 15 ms: legSwing<TAB>label) under the\n"
    "directories through the step detector, on a simulated clock, and prints the figures of\n"
    "docs/detection.md per participant and for all.\n"
    "\n"
    "  --legUpThreshold N   in place of the template's 2000\n"
    "  --prsKeyTime MS      in place of the template's 1000\n"
    "  --runKeyTime MS      the run key (the template has none: the Shift figures are null)\n"
    "  --calibrated         each participant's legUpThreshold, prsKeyTime, runKeyTime and detector from the\n"
    "                       program's calibration on 5 s of their standing, 20 s of walking and 10 s\n"
    "                       of running; the rest of their recordings scored with them\n"
    "  --calibrationLeftOut the given settings, scored on the reports that --calibrated scores\n"
    "  --adaptiveDetection 1  the detector that learns the wearer's swings and stride\n"
    "  --json FILE          the same figures as JSON, with stable keys\n"
    "  --events             under the table, every start and end of walking, slowest first\n"
    "  --leg left|right     a recording of both thighs (legs=2): that leg alone, through the step\n"
    "                       detector (without it, both legs through the two-leg rules)\n"
    "  --skewMs N           both thighs: the right leg's reports N ms (0 to 15) after the left's\n"
    "  --flipLeg left|right the leg's recorded swing read the other way, as a Joy-Con worn the\n"
    "                       other way round reads it (the left leg of a one-thigh pack too)\n"
    "  --suggestedLegUpThreshold  each recording with stepwright-replay's suggested legUpThreshold\n"
    "  --suggestedRunKeyTime      each recording with its suggested runKeyTime (with --runKeyTime)\n"
    "  --help               this text\n";

namespace {

// The settings that the command line may give, by option name.
struct SettingOption {
    std::string_view name;
    // A pointer to the Settings field, so that one piece of code in setValue can write whichever
    // setting the option names.
    std::int32_t Settings::*member;
};

// A new row is enough to make a numeric setting an option: takesValue and setValue both look it up
// here. Its help text is separate.
constexpr SettingOption settingOptions[] = {
    {"--legUpThreshold", &Settings::legUpThreshold},
    {"--prsKeyTime", &Settings::prsKeyTime},
    {"--runKeyTime", &Settings::runKeyTime},
    {"--adaptiveDetection", &Settings::adaptiveDetection},
};

const SettingOption* settingOption(std::string_view name) {
    for (const SettingOption& option : settingOptions)
        if (option.name == name) return &option;
    return nullptr;
}

bool takesValue(std::string_view name) { return settingOption(name) != nullptr || name == "--json"; }

// Returns an empty string on success, otherwise the message for the user. The name must have
// passed takesValue: the settingOption result is dereferenced below without a null check.
std::string setValue(BenchOptions& options, std::string_view name, std::string_view value) {
    if (name == "--json") {
        if (value.empty()) return "--json needs a file name";
        options.jsonPath = std::string(value);
        return {};
    }
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // from_chars stops at the first character it cannot use, so the end must be compared too:
    // "12x" parses as 12 but ends before the x and is refused. A number too large for int32 comes
    // back as an error, and a negative one parses and is refused by the last test.
    if (value.empty() || error != std::errc{} || end != value.data() + value.size() || number < 0)
        return std::string(name) + " takes a number from 0 to 2147483647, not \"" + std::string(value) + "\"";
    options.settings.*(settingOption(name)->member) = number;
    return {};
}

}  // namespace

BenchOptionsParse parseBenchOptions(std::span<const std::string_view> arguments) {
    BenchOptionsParse parse;
    parse.options.settings = templateSettings();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> value;
        if (const std::size_t equals = name.find('='); name.substr(0, 2) == "--" && equals != std::string_view::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (name == "--help" || name == "-h") {
            parse.options.help = true;
            continue;
        }
        if (name == "--events" && !value) {
            parse.options.events = true;
            continue;
        }
        if (name == "--leg" || name == "--flipLeg") {
            if (!value && i + 1 < arguments.size()) value = arguments[++i];
            if (!value || (*value != "left" && *value != "right")) {
                parse.error = std::string(name) + " takes left or right";
                return parse;
            }
            const bool left = *value == "left";
            if (name == "--leg") parse.options.legs = left ? BenchOptions::Legs::left : BenchOptions::Legs::right;
            else (left ? parse.options.flipLeft : parse.options.flipRight) = true;
            continue;
        }
        if (name == "--skewMs") {
            if (!value && i + 1 < arguments.size()) value = arguments[++i];
            std::uint32_t skew = 0;
            const auto [end, error] = value ? std::from_chars(value->data(), value->data() + value->size(), skew)
                                            : std::from_chars_result{nullptr, std::errc::invalid_argument};
            if (!value || error != std::errc{} || end != value->data() + value->size() || skew > reportInterval) {
                parse.error = "--skewMs takes a number from 0 to 15";
                return parse;
            }
            parse.options.skewMs = skew;
            continue;
        }
        if (name == "--calibrated" && !value) {
            parse.options.calibrated = true;
            continue;
        }
        if (name == "--calibrationLeftOut" && !value) {
            parse.options.calibrationLeftOut = true;
            continue;
        }
        if (name == "--suggestedLegUpThreshold" || name == "--suggestedRunKeyTime") {
            (name == "--suggestedLegUpThreshold" ? parse.options.advice.threshold : parse.options.advice.runKeyTime) = true;
            continue;
        }
        if (takesValue(name)) {
            if (!value) {
                if (i + 1 == arguments.size()) {
                    parse.error = std::string(name) + " needs a value";
                    return parse;
                }
                value = arguments[++i];
            }
            if (std::string error = setValue(parse.options, name, *value); !error.empty()) {
                parse.error = error;
                return parse;
            }
            continue;
        }
        if (name.substr(0, 1) == "-") {
            parse.error = "unknown option " + std::string(arguments[i]);
            return parse;
        }
        parse.options.packs.emplace_back(std::string(name));
    }
    if (parse.options.packs.empty() && !parse.options.help) {
        parse.error = "no pack directory given";
        return parse;
    }
    parse.ok = true;
    return parse;
}

std::vector<std::int16_t> signedSwing(std::span<const std::int16_t> swing, std::int32_t invert) {
    std::vector<std::int16_t> out(swing.begin(), swing.end());
    if (invert == 0) return out;
    for (std::int16_t& value : out) value = flippedSwing(value);
    return out;
}

// One advice flag is enough to select the replay's suggestions; replayAdvice itself looks at which
// of the two are set.
Detection chooseDetection(const BenchOptions& options) {
    if (options.advice.threshold || options.advice.runKeyTime) return replayAdvice(options.advice);
    return stepDetector();
}

namespace {

// Judges by the first label, since a clip has one label throughout. The recording must not be
// empty, which parseRecording ensures for recordings read from files.
bool isClip(const GaitRecording& recording) {
    return isInPlaceClip(recording.labels.front()) || isTransitionClip(recording.labels.front());
}

}  // namespace

BenchResult runBench(std::span<const GaitRecording> pack, const Detection& detection, const Settings& given,
                     const BenchOptions& options) {
    BenchResult result;
    result.detection = detection.name;
    result.settings = given;
    result.recordings = pack.size();
    for (const GaitRecording& recording : pack) {
        const Settings settings = detection.settingsFor(recording, given, pack);
        const std::size_t rest = isClip(recording) ? clipRestReports : 0;
        const bool right = recording.legs == 2 && options.legs == BenchOptions::Legs::right;
        // A leg's invert setting (a calibration's sign) reads its recorded swing the other way.
        const std::vector<std::int16_t> leftSwing = signedSwing(recording.legSwing, settings.invertLeftSwing);
        const std::vector<std::int16_t> rightSwing = signedSwing(recording.rightSwing, settings.invertRightSwing);
        const ReplayTimeline timeline =
            recording.legs == 2 && options.legs == BenchOptions::Legs::both
                ? replayBothLegs(leftSwing, rightSwing, rest, settings, options.skewMs)
                : detection.replay(reportsOf(right ? rightSwing : leftSwing, rest), settings);
        const Tally tally = scoreRecording(recording, timeline, settings.runKeyTime > 0);
        result.tally.total += tally;
        result.tally.participants[recording.participant] += tally;
        result.legs = std::max(result.legs, recording.legs);
    }
    if (result.legs == 2 && options.legs == BenchOptions::Legs::both)
        result.detection = "both legs' step detectors and the two legs' rules (joyConMode 2)";
    result.summary = detection.summary();
    return result;
}

namespace {

bool writeFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result matters too, as buffered bytes may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

int fail(std::FILE* err, const std::string& message) {
    std::fprintf(err, "stepwright-detect-bench: %s\n", message.c_str());
    return 1;
}

}  // namespace

int detectBenchMain(std::span<const std::string_view> arguments, std::FILE* out, std::FILE* err) {
    const BenchOptionsParse parse = parseBenchOptions(arguments);
    if (!parse.ok) return fail(err, parse.error + " (see stepwright-detect-bench --help)");
    if (parse.options.help) {
        std::fwrite(detectBenchHelp.data(), 1, detectBenchHelp.size(), out);
        return 0;
    }
    PackRead pack = readPacks(parse.options.packs);
    if (!pack.ok) return fail(err, pack.error);
    for (GaitRecording& recording : pack.recordings) {
        if (parse.options.flipLeft) recording.legSwing = signedSwing(recording.legSwing, 1);
        if (parse.options.flipRight) recording.rightSwing = signedSwing(recording.rightSwing, 1);
    }
    BenchResult result;
    if (parse.options.calibrated || parse.options.calibrationLeftOut) {
        const CalibratedPack calibrated = calibratePack(pack.recordings, parse.options.settings, parse.options.legs);
        result = runBench(calibrated.scored,
                          parse.options.calibrated ? calibratedDetection(calibrated) : chooseDetection(parse.options),
                          parse.options.settings, parse.options);
    } else {
        result = runBench(pack.recordings, chooseDetection(parse.options), parse.options.settings, parse.options);
    }
    if (!parse.options.jsonPath.empty() && !writeFile(parse.options.jsonPath, formatJson(result)))
        return fail(err, parse.options.jsonPath + ": cannot be written");
    const std::string table = formatTable(result) + (parse.options.events ? "\n" + formatMoments(result) : "");
    std::fwrite(table.data(), 1, table.size(), out);
    return 0;
}

}  // namespace detectBench
