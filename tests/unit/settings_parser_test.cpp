// The reader of "setting.cfg" over file bytes, and its default template.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_file.hpp"
#include "settings/settings_parser.hpp"
#include "settings/settings_template.hpp"
#include "support/readable_texts.hpp"

namespace {

std::string describe(const Settings& s) {
    return "upArrowMode " + std::to_string(s.upArrowMode) + ", prsKeyTime " + std::to_string(s.prsKeyTime) +
           ", legUpThreshold " + std::to_string(s.legUpThreshold) + ", debugDisplay " +
           std::to_string(s.debugDisplay) + ", debugLog " + std::to_string(s.debugLog) + ", runKeyTime " +
           std::to_string(s.runKeyTime) + ", autoReconnect " + std::to_string(s.autoReconnect) +
           ", adaptiveDetection " + std::to_string(s.adaptiveDetection) + ", scanCodeMode " +
           std::to_string(s.scanCodeMode) + ", gamepadMode " + std::to_string(s.gamepadMode) +
           ", gamepadWalkStride " + std::to_string(s.gamepadWalkStride) + ", gamepadRunStride " +
           std::to_string(s.gamepadRunStride) + ", rumble " + std::to_string(s.rumble) + ", joyConMode " +
           std::to_string(s.joyConMode) + ", invertLeftSwing " + std::to_string(s.invertLeftSwing) +
           ", invertRightSwing " + std::to_string(s.invertRightSwing);
}

// Puts success and failure into one string, so a single comparison covers both. A success text
// starts with "upArrowMode", so it can't be mistaken for a "fails: " text. After a failure only
// the message counts, and parse.value is not looked at.
std::string describe(const ParseResult<Settings>& parse) {
    return parse.ok ? describe(parse.value) : "fails: " + parse.message;
}

// A file as it lies on disk, read as the reader sees it.
ParseResult<Settings> parseDisk(const std::string& disk) {
    // The line ends are converted before parsing, so the cases test both steps together. The
    // conversion takes one carriage return off a CR LF pair, which is why "20\r\r\n" still has a
    // stray "\r" when the parser sees it and fails. Building the vector turns each char into an
    // unsigned byte, so "\xff" arrives as 255 even where char is signed.
    return parseSettings(platform::fromDiskLineEnds(std::vector<std::uint8_t>(disk.begin(), disk.end())));
}

std::string templateText() {
    std::string text;
    // The pieces carry their own line feeds, so they are joined in order with nothing between
    // them.
    for (std::string_view write : settingsTemplate) text += write;
    return text;
}

// Fixes the template byte for byte. The expected text is kept readable in the source and converted
// for the comparison, so an edit to the template has to be made here too, along with the two sizes
// below and the piece lengths in the next test.
TEST(SettingsTemplate, IsTheTwentyBilingualLinesInShiftJis) {
    const std::string readable =
        "#シャープより後はコメントです(The text after Sharp is a comment)\n"
        "\n"
        "upArrowMode = 0\n"
        "#1にすると↑キーモードになります(when change value to 1, program runs UpArrow Key mode)\n"
        "\n"
        "prsKeyTime = 1000\n"
        "#足を上げたときにキーが押される時間(key hold time when leg up)\n"
        "#単位はミリ秒(the unit is milliseconds.)\n"
        "\n"
        "legUpThreshold = 2000\n"
        "#足上げ判定の閾値(threshold for foot lift judgment)\n"
        "\n"
        "debugDisplay = 0\n"
        "#0 = 通常(normal)\n"
        "#1 = デバッグ情報の表示(display debug information)\n"
        "\n"
        "debugLog = 0\n"
        "#0 = 通常(normal)\n"
        "#1 = デバッグ情報の記録(log debug information)\n"
        "#2 = パケット生データの記録(record raw packet data)\n";
    // Memory form, with bare line feeds. Only toDiskLineEnds below turns it into what lies on
    // disk.
    const std::string text = templateText();
    EXPECT_EQ(text, testSupport::toShiftJis(readable));
    // A count that does not depend on the converter: the fifteen piece lengths listed in the next
    // test, 66 + 16 + 89 and so on, add up to 586.
    EXPECT_EQ(text.size(), 586u);
    // Each of the 20 line feeds grows by one byte on disk: 586 + 20 = 606.
    EXPECT_EQ(platform::toDiskLineEnds(text).size(), 606u);
}

// Checks how the text is cut into pieces, which the joined text can't show: moving a cut would
// leave the whole unchanged and still fail here.
TEST(SettingsTemplate, WritesHaveTheirListedLengths) {
    // Fifteen pieces make twenty lines because the five blank lines belong to the piece before
    // them. The first is 65 bytes of comment line and one more line feed, 66. The list needs one
    // entry for each piece, in order, as the loop takes its bound from settingsTemplate.
    const std::size_t lengths[] = {66, 16, 89, 18, 63, 42, 22, 53, 17, 18, 52, 13, 18, 47, 52};
    // The number printed on failure counts from 1, so the first piece is reported as 1.
    for (std::size_t i = 0; i < settingsTemplate.size(); ++i) EXPECT_EQ(settingsTemplate[i].size(), lengths[i]) << i + 1;
    // Both are the "#0 = ..." line, once under debugDisplay and once under debugLog.
    EXPECT_EQ(settingsTemplate[12], settingsTemplate[9]);
}

// Writes the template out in disk form and reads it back. The 1000 and 2000 come from the
// template's own lines, not from Settings: without a prsKeyTime line the field stays 0, as the
// file cases show.
TEST(SettingsTemplate, ReadsBackAsTheDefaults) {
    const std::vector<std::uint8_t> onDisk = platform::toDiskLineEnds(templateText());
    const std::string disk(onDisk.begin(), onDisk.end());
    // The positional values are upArrowMode, prsKeyTime, legUpThreshold, debugDisplay and
    // debugLog. Reordering the fields of Settings would change what this line and the AllKeys case
    // mean.
    EXPECT_EQ(describe(parseDisk(disk)), describe(Settings{0, 1000, 2000, 0, 0}));
}

// One row of the table: a whole file and the text that describe() must give for it.
struct FileCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits, as GoogleTest refuses duplicate or malformed names.
    const char* name;
    // A std::string rather than a C string, because a case may hold a zero byte or be put together
    // from parts.
    std::string disk;
    std::string expected;  // describe() of the result
};

// The case's name stands for its bytes in test names and failure reports.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Lets a case name just the fields it sets; the others keep the defaults of Settings. A key that
// is absent and a key set to its default therefore look the same, which is why some cases first
// set another value and then go back.
std::string gives(Settings settings) { return describe(settings); }
// The prefix has to match the one in describe(), and the message is compared with its closing line
// feed.
std::string fails(std::string_view message) { return "fails: " + std::string(message); }

// For a malformed value. It names no key, unlike the range messages, and it goes before them:
// 99999999999x is too large and also has a stray byte, and gives this error.
const std::string parseError = fails("Config parse error\n");
// For a line over the limit, whether or not it holds a key.
const std::string tooLong = fails("Config data too long error\n");

// The character comes first and the count second, the reverse of the std::string constructor
// called here; swapped arguments would convert silently. In keyLineOf(89) it supplies 75 zeros
// between the 13 bytes of "prsKeyTime = " and the final 1.
std::string repeat(char c, std::size_t count) { return std::string(count, c); }
// "prsKeyTime = 000...01": a key line of `length` bytes before its line feed, value 1.
std::string keyLineOf(std::size_t length) { return "prsKeyTime = " + repeat('0', length - 14) + "1"; }

std::vector<FileCase> fileCases() {
    return {
        // What stands before the value.
        {"EqualsWithoutSpace", "prsKeyTime =500\n", gives({.prsKeyTime = 500})},
        {"SpaceWithoutEquals", "prsKeyTime 500\n", gives({.prsKeyTime = 500})},
        {"SpacesAndEqualsMixed", "prsKeyTime = = 500\n", gives({.prsKeyTime = 500})},
        {"LeadingZeros", "upArrowMode = 007\n", gives({.upArrowMode = 7})},
        {"KeyGluedToEqualsIgnored", "prsKeyTime = 5\nprsKeyTime=500\n", gives({.prsKeyTime = 5})},
        {"KeyThenTabIgnored", "prsKeyTime = 5\nprsKeyTime\t= 500\n", gives({.prsKeyTime = 5})},
        {"IndentedKeyIgnored", "  upArrowMode = 1\n", gives({})},
        {"OtherCaseIgnored", "UpArrowMode = 1\n", gives({})},
        // An empty value is 0 and replaces an earlier value; the bare key is no key.
        {"EqualsOnlyIsZero", "prsKeyTime = 5\nprsKeyTime =\n", gives({})},
        {"OneSpaceOnlyIsZero", "prsKeyTime = 5\nprsKeyTime \n", gives({})},
        {"BareKeyIgnored", "prsKeyTime = 5\nprsKeyTime\n", gives({.prsKeyTime = 5})},
        // Every byte after the first digit must be a digit.
        {"SpaceAfterDigits", "prsKeyTime = 500 \n", parseError},
        {"Minus", "prsKeyTime = -5\n", parseError},
        {"Plus", "prsKeyTime = +5\n", parseError},
        {"Hexadecimal", "prsKeyTime = 0x10\n", parseError},
        {"Point", "prsKeyTime = 1.5\n", parseError},
        {"Tab", "prsKeyTime =\t5\n", parseError},
        {"FullWidthDigit", "prsKeyTime = \x82\x54\n", parseError},  // ５
        {"NulByte", std::string("prsKeyTime = 5\0\n", 16), parseError},
        {"LoneCarriageReturn", "prsKeyTime = 5\r0\n", parseError},
        // Bounds.
        {"DebugDisplayOne", "debugDisplay = 01\n", gives({.debugDisplay = 1})},
        {"DebugDisplayTwo", "debugDisplay = 2\n", fails("setting.cfg: Incorrect debugDisplay value.\n")},
        {"DebugLogTwo", "debugLog = 2\n", gives({.debugLog = 2})},
        {"DebugLogThreeNotMendedLater", "debugLog = 3\ndebugLog = 1\n", fails("setting.cfg: Incorrect debugLog value.\n")},
        {"AutoReconnectOne", "autoReconnect = 01\n", gives({.autoReconnect = 1})},
        {"AutoReconnectZeroAfterOne", "autoReconnect = 1\nautoReconnect = 0\n", gives({})},
        {"AutoReconnectTwo", "autoReconnect = 2\nautoReconnect = 1\n", fails("setting.cfg: Incorrect autoReconnect value.\n")},
        {"AutoReconnectWrapsToOne", "autoReconnect = 4294967297\n", fails("setting.cfg: Incorrect autoReconnect value.\n")},
        {"AutoReconnectOtherCaseIgnored", "autoreconnect = 1\n", gives({})},
        {"AdaptiveDetectionOne", "adaptiveDetection = 1\n", gives({.adaptiveDetection = 1})},
        {"AdaptiveDetectionZeroAfterOne", "adaptiveDetection = 1\nadaptiveDetection = 0\n", gives({})},
        {"AdaptiveDetectionTwo", "adaptiveDetection = 2\nadaptiveDetection = 1\n",
         fails("setting.cfg: Incorrect adaptiveDetection value.\n")},
        {"AdaptiveDetectionWrapsToOne", "adaptiveDetection = 4294967297\n",
         fails("setting.cfg: Incorrect adaptiveDetection value.\n")},
        {"ScanCodeModeOne", "scanCodeMode = 1\n", gives({.scanCodeMode = 1})},
        {"ScanCodeModeTwo", "scanCodeMode = 002\n", gives({.scanCodeMode = 2})},
        {"ScanCodeModeZeroAfterTwo", "scanCodeMode = 2\nscanCodeMode =\n", gives({})},
        {"ScanCodeModeThreeNotMendedLater", "scanCodeMode = 3\nscanCodeMode = 1\n",
         fails("setting.cfg: Incorrect scanCodeMode value.\n")},
        {"ScanCodeModeWrapsToOne", "scanCodeMode = 4294967297\n", fails("setting.cfg: Incorrect scanCodeMode value.\n")},
        {"ScanCodeModeGluedIgnored", "scanCodeMode=1\n", gives({})},
        {"ScanCodeModeWithTheTemplate", templateText() + "scanCodeMode = 2\n",
         gives({.prsKeyTime = 1000, .legUpThreshold = 2000, .scanCodeMode = 2})},
        {"GamepadModeOne", "gamepadMode = 1\n", gives({.gamepadMode = 1})},
        {"GamepadModeZeroAfterOne", "gamepadMode = 1\ngamepadMode = 0\n", gives({})},
        {"GamepadModeTwo", "gamepadMode = 2\ngamepadMode = 1\n", fails("setting.cfg: Incorrect gamepadMode value.\n")},
        {"GamepadModeWrapsToOne", "gamepadMode = 4294967297\n", fails("setting.cfg: Incorrect gamepadMode value.\n")},
        // The controllers worn, and each leg's sign.
        {"JoyConModeRight", "joyConMode = 1\n", gives({.joyConMode = 1})},
        {"JoyConModeBoth", templateText() + "joyConMode = 2\n",
         gives({.prsKeyTime = 1000, .legUpThreshold = 2000, .joyConMode = 2})},
        {"JoyConModeThree", "joyConMode = 3\n", fails("setting.cfg: Incorrect joyConMode value.\n")},
        {"JoyConModeWrapsToOne", "joyConMode = 4294967297\n", fails("setting.cfg: Incorrect joyConMode value.\n")},
        {"InvertBothSwings", "invertLeftSwing = 1\ninvertRightSwing = 1\n",
         gives({.invertLeftSwing = 1, .invertRightSwing = 1})},
        {"InvertLeftSwingTwo", "invertLeftSwing = 2\n", fails("setting.cfg: Incorrect invertLeftSwing value.\n")},
        {"InvertRightSwingTwo", "invertRightSwing = 2\n", fails("setting.cfg: Incorrect invertRightSwing value.\n")},
        // The stick's two strides: any values with the running one the shorter, each against the
        // other's default when only one is set.
        {"GamepadStrides", "gamepadWalkStride = 1100\ngamepadRunStride = 600\n",
         gives({.gamepadWalkStride = 1100, .gamepadRunStride = 600})},
        {"GamepadWalkStrideOverDefaultRun", "gamepadWalkStride = 551\n", gives({.gamepadWalkStride = 551})},
        {"GamepadWalkStrideAtDefaultRun", "gamepadWalkStride = 550\n",
         fails("setting.cfg: Incorrect gamepadWalkStride value.\n")},
        {"GamepadRunStrideAtDefaultWalk", "gamepadRunStride = 920\n",
         fails("setting.cfg: Incorrect gamepadRunStride value.\n")},
        {"GamepadRunStrideOverWalk", "gamepadWalkStride = 700\ngamepadRunStride = 800\n",
         fails("setting.cfg: Incorrect gamepadRunStride value.\n")},
        {"RumbleOne", "rumble = 1\n", gives({.rumble = 1})},
        {"RumbleZeroAfterOne", "rumble = 1\nrumble = 0\n", gives({})},
        {"RumbleTwo", "rumble = 2\nrumble = 1\n", fails("setting.cfg: Incorrect rumble value.\n")},
        {"RumbleWrapsToOne", "rumble = 4294967297\n", fails("setting.cfg: Incorrect rumble value.\n")},
        {"GamepadWalkStrideTooLarge", "gamepadWalkStride = 2147483648\n",
         fails("setting.cfg: Incorrect gamepadWalkStride value.\n")},
        // Values that do not fit a signed 32-bit field, including those that would wrap into range.
        {"LargestValue", "prsKeyTime = 2147483647\n", gives({.prsKeyTime = 2147483647})},
        {"OnePastLargest", "prsKeyTime = 2147483648\n", fails("setting.cfg: Incorrect prsKeyTime value.\n")},
        {"WrapsToZero", "upArrowMode = 4294967296\n", fails("setting.cfg: Incorrect upArrowMode value.\n")},
        {"ManyDigits", "legUpThreshold = 99999999999999999999999999\n",
         fails("setting.cfg: Incorrect legUpThreshold value.\n")},
        {"WrapsToOne", "debugDisplay = 4294967297\n", fails("setting.cfg: Incorrect debugDisplay value.\n")},
        {"WrapsToTwo", "debugLog = 4294967298\n", fails("setting.cfg: Incorrect debugLog value.\n")},
        {"ManyLeadingZeros", "debugLog = 000000000000000000000000002\n", gives({.debugLog = 2})},
        {"TooLargeThenStrayByte", "prsKeyTime = 99999999999x\n", parseError},
        // Order of lines.
        {"LaterLineWins", "legUpThreshold = 1\nlegUpThreshold = 2\n", gives({.legUpThreshold = 2})},
        {"BadLineStopsReading", "prsKeyTime = x\ndebugLog = 9\n", parseError},
        {"AllKeys", "debugLog = 1\ndebugDisplay = 1\nlegUpThreshold = 3\nprsKeyTime = 4\nupArrowMode = 5\n",
         gives({5, 4, 3, 1, 1})},
        // Line ends.
        {"CrLf", "upArrowMode = 1\r\nprsKeyTime = 20\r\n", gives({.upArrowMode = 1, .prsKeyTime = 20})},
        {"CrCrLf", "prsKeyTime = 20\r\r\n", parseError},
        {"LastLineWithoutLineFeed", "debugLog = 1\ndebugLog = 2", gives({.debugLog = 1})},
        {"CommentOnLastLineWithoutLineFeed", "debugLog = 1\ndebugLog = 2 # note", gives({.debugLog = 1})},
        // The line limit: 89 bytes and the line feed.
        {"KeyLineOf89", keyLineOf(89) + "\n", gives({.prsKeyTime = 1})},
        {"KeyLineOf89WithCrLf", keyLineOf(89) + "\r\n", gives({.prsKeyTime = 1})},
        {"KeyLineOf90", keyLineOf(90) + "\n", tooLong},
        {"PlainLineOf90", repeat('x', 90) + "\n", tooLong},
        {"LineOf91WithoutLineFeed", repeat('x', 91), tooLong},
        {"LineOf90WithoutLineFeedDropped", repeat('x', 90), gives({})},
        {"LongCommentLine", "#" + repeat('x', 300) + "\nupArrowMode = 1\n", gives({.upArrowMode = 1})},
        {"LineOf89ThenComment", repeat('x', 89) + "# note\n\n", gives({})},
        {"LineOf90ThenComment", repeat('x', 90) + "# note\n\n", tooLong},
        {"TextBeforeCommentCountsOn", repeat('x', 50) + "# note\n" + repeat('y', 40) + "\n", tooLong},
        {"TextBeforeCommentJustFits", repeat('x', 50) + "# note\n" + repeat('y', 39) + "\n", gives({})},
        // A comment joins what stood before it with the next line.
        {"CommentThenEmptyLine", "debugLog = 1# note\n\n", gives({.debugLog = 1})},
        {"CommentJoinsTwoKeyLines", "debugLog = 1 # note\ndebugDisplay = 0\n", parseError},
        {"SpacesBeforeCommentIndentNextLine", "   # note\nupArrowMode = 1\n", gives({})},
        // 0xFF.
        {"MarkByteEndsReading", "prsKeyTime = 1\nprsKeyTime = 2\xff\nupArrowMode = 1\n", gives({.prsKeyTime = 1})},
        {"MarkByteAfterBadValueEndsReadingFirst", "prsKeyTime = x\xff\n", gives({})},
        {"MarkByteInComment", "# \xff\nupArrowMode = 1\n", gives({.upArrowMode = 1})},
        // The run key's time: any digit string, 0 when absent.
        {"RunKeyTime", "runKeyTime = 750\n", gives({.runKeyTime = 750})},
        {"RunKeyTimeEmptyIsZero", "runKeyTime = 750\nrunKeyTime =\n", gives({})},
        {"RunKeyTimeGluedIgnored", "runKeyTime=750\n", gives({})},
        {"RunKeyTimeNegative", "runKeyTime = -1\n", parseError},
        {"RunKeyTimeOnePastLargest", "runKeyTime = 2147483648\n", fails("setting.cfg: Incorrect runKeyTime value.\n")},
        {"RunKeyTimeWithTheOthers", templateText() + "runKeyTime = 700\n",
         gives({.prsKeyTime = 1000, .legUpThreshold = 2000, .runKeyTime = 700})},
        // Files without keys.
        {"Empty", "", gives({})},
        {"CommentsOnly", "# one\r\n#two\r\n", gives({})},
    };
}

class SettingsFile : public testing::TestWithParam<FileCase> {};

// One body serves the whole table; a new rule needs a row, not a new test.
TEST_P(SettingsFile, ReadsAsExpected) { EXPECT_EQ(describe(parseDisk(GetParam().disk)), GetParam().expected); }

// Names each test after its row, as in Cases/SettingsFile.ReadsAsExpected/CrLf, so a single case
// can be picked with a filter. Without the lambda the tests would just be numbered.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsFile, testing::ValuesIn(fileCases()),
                         [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

}  // namespace
