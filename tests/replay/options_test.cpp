// The command line of stepwright-replay.

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "replay/replay_options.hpp"

namespace {

OptionsParse parse(std::vector<std::string_view> arguments) { return parseOptions(arguments); }

TEST(ReplayOptions, DefaultsWithoutArguments) {
    const OptionsParse result = parse({});
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(result.options.legUpThreshold);
    EXPECT_FALSE(result.options.prsKeyTime);
    EXPECT_FALSE(result.options.runKeyTime);
    EXPECT_EQ(result.options.interval, 15u);
    EXPECT_EQ(result.options.logPath, "stepwright.log");
    EXPECT_TRUE(result.options.svgPath.empty());
    EXPECT_FALSE(result.options.help);
}

TEST(ReplayOptions, TakesEveryOptionInBothForms) {
    const OptionsParse result =
        parse({"--legUpThreshold", "1500", "--prsKeyTime=700", "--runKeyTime", "750", "--interval", "5",
               "--svg=walk.svg", "my.log"});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.options.legUpThreshold, 1500);
    EXPECT_EQ(result.options.prsKeyTime, 700);
    EXPECT_EQ(result.options.runKeyTime, 750);
    EXPECT_EQ(parse({"--runKeyTime=0"}).options.runKeyTime, 0);
    EXPECT_EQ(result.options.interval, 5u);
    EXPECT_EQ(result.options.svgPath, "walk.svg");
    EXPECT_EQ(result.options.logPath, "my.log");
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_EQ(parse({"--legUpThreshold", "2147483647"}).options.legUpThreshold, 2147483647);
}

struct BadArguments {
    const char* what;
    std::vector<std::string_view> arguments;
    const char* error;
};

class ReplayOptionsRefuse : public testing::TestWithParam<BadArguments> {};

TEST_P(ReplayOptionsRefuse, WithAMessage) {
    const OptionsParse result = parse(GetParam().arguments);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(GetParam().error), std::string::npos) << result.error;
}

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
                    BadArguments{"TwoLogs", {"a.log", "b.log"}, "one log file only"}),
    [](const testing::TestParamInfo<BadArguments>& info) { return info.param.what; });

}  // namespace
