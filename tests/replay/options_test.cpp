// The command line of stepwright-replay.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "replay/replay_options.hpp"

namespace {

// Taking a vector lets each case write its command line as a braced list. The views in it point at
// string literals, so they outlive the call.
ParseResult<ReplayOptions> parse(std::vector<std::string_view> arguments) { return parseOptions(arguments); }

// The three timing values test false as long as no option gives them, whereas interval and logPath
// start from usable defaults.
TEST(ReplayOptions, DefaultsWithoutArguments) {
    const ParseResult<ReplayOptions> result = parse({});
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(result.value.legUpThreshold);
    EXPECT_FALSE(result.value.prsKeyTime);
    EXPECT_FALSE(result.value.runKeyTime);
    EXPECT_EQ(result.value.interval, 15u);
    EXPECT_EQ(result.value.logPath, "stepwright.log");
    EXPECT_TRUE(result.value.svgPath.empty());
    EXPECT_FALSE(result.value.help);
}

// One command line mixes the two forms, a value as the next argument and a value after "=", with
// the log path last as the only bare argument.
TEST(ReplayOptions, TakesEveryOptionInBothForms) {
    const ParseResult<ReplayOptions> result =
        parse({"--legUpThreshold", "1500", "--prsKeyTime=700", "--runKeyTime", "750", "--interval", "5",
               "--svg=walk.svg", "my.log"});
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.value.legUpThreshold, 1500);
    EXPECT_EQ(result.value.prsKeyTime, 700);
    EXPECT_EQ(result.value.runKeyTime, 750);
    // Zero is a value of its own here, the lowest that the range allows.
    EXPECT_EQ(parse({"--runKeyTime=0"}).value.runKeyTime, 0);
    EXPECT_EQ(result.value.interval, 5u);
    EXPECT_EQ(result.value.svgPath, "walk.svg");
    EXPECT_EQ(result.value.logPath, "my.log");
    EXPECT_TRUE(parse({"--help"}).value.help);
    // The largest 32-bit int is still accepted; TooLarge below goes one further and is refused.
    EXPECT_EQ(parse({"--legUpThreshold", "2147483647"}).value.legUpThreshold, 2147483647);
    // The long command line above doesn't name this option, so it must still be unset; 0 and 1 are
    // then each given explicitly.
    EXPECT_FALSE(result.value.adaptiveDetection);
    EXPECT_EQ(parse({"--adaptiveDetection", "1"}).value.adaptiveDetection, 1);
    EXPECT_EQ(parse({"--adaptiveDetection=0"}).value.adaptiveDetection, 0);
    EXPECT_FALSE(result.value.gamepadMode);
    EXPECT_EQ(parse({"--gamepadMode", "1"}).value.gamepadMode, 1);
}

// `what` becomes the test's name, so it must be unique and hold only letters and digits; `error`
// need only be a part of the message.
struct BadArguments {
    const char* what;
    std::vector<std::string_view> arguments;
    const char* error;
};

class ReplayOptionsRefuse : public testing::TestWithParam<BadArguments> {};

TEST_P(ReplayOptionsRefuse, WithAMessage) {
    const ParseResult<ReplayOptions> result = parse(GetParam().arguments);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find(GetParam().error), std::string::npos) << result.message;
}

// Several cases sit just outside a limit: 2147483648 is one above the largest number, interval 0
// one below its lowest. "-5" must be read as the value of --legUpThreshold, not as another option,
// and "1s" must be refused whole although it starts with a digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayOptionsRefuse,
    testing::Values(BadArguments{"Unknown", {"--threshold", "5"}, "unknown option --threshold"},
                    BadArguments{"MissingValue", {"--prsKeyTime"}, "--prsKeyTime needs a value"},
                    BadArguments{"Negative", {"--legUpThreshold", "-5"}, "takes a number from 0 to 2147483647"},
                    BadArguments{"NotANumber", {"--prsKeyTime=1s"}, "not \"1s\""},
                    BadArguments{"NegativeRunKeyTime", {"--runKeyTime", "-1"}, "--runKeyTime takes a number"},
                    BadArguments{"TooLarge", {"--legUpThreshold=2147483648"}, "from 0 to 2147483647"},
                    BadArguments{"ZeroInterval", {"--interval", "0"}, "from 1 to 60000"},
                    BadArguments{"EmptySvg", {"--svg="}, "--svg needs a file name"},
                    BadArguments{"AdaptiveDetectionTwo", {"--adaptiveDetection", "2"}, "--adaptiveDetection takes 0 or 1"},
                    BadArguments{"GamepadModeTwo", {"--gamepadMode", "2"}, "--gamepadMode takes 0 or 1"},
                    BadArguments{"TwoLogs", {"a.log", "b.log"}, "one log file only"}),
    [](const testing::TestParamInfo<BadArguments>& info) { return info.param.what; });

}  // namespace
