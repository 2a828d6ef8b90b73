// The command-line conventions that the model tools share, on a small table
// of options like theirs.

#include <gtest/gtest.h>

#include "tools/options/OptionParser.h"

namespace {

using rvoptions::Given;
using rvoptions::OptionParser;
using Outcome = OptionParser::Outcome;

const OptionParser& sample() {
    static const OptionParser parser("tool", "[OPTION]... FILE", "Does things to files.",
                                     {{"output", 'o', "FILE", "where to write"},
                                      {"list", 'l', nullptr, "only list\nand write nothing"},
                                      {"quiet", 'q', nullptr, "say less"},
                                      {"scale", 0, "S", "scale by S"},
                                      {"static", 0, nullptr, "no skin"}},
                                     "Exit status: 0 done.\n");
    return parser;
}

struct Read {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;
};

Read readBack(const std::vector<std::string>& args) {
    std::vector<Given> given;
    Read r;
    std::string error;
    EXPECT_EQ(sample().parse(args, given, r.operands, error), Outcome::Run) << error;
    for (const Given& g : given) r.options.emplace_back(g.name, g.value);
    return r;
}

struct GoodLine {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;
};

class OptionParserGood : public testing::TestWithParam<GoodLine> {};

TEST_P(OptionParserGood, ReadsTheUsualSpellings) {
    const Read r = readBack(GetParam().args);
    EXPECT_EQ(r.options, GetParam().options);
    EXPECT_EQ(r.operands, GetParam().operands);
}

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Words = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Table, OptionParserGood,
    testing::Values(
        GoodLine{"LongWithEquals", {"--output=a.rvm", "in"}, Pairs{{"output", "a.rvm"}}, Words{"in"}},
        GoodLine{"LongThenValue", {"--output", "a.rvm", "in"}, Pairs{{"output", "a.rvm"}}, Words{"in"}},
        GoodLine{"EmptyValueAfterEquals", {"--output=", "in"}, Pairs{{"output", ""}}, Words{"in"}},
        GoodLine{"ShortThenValue", {"-o", "a.rvm", "in"}, Pairs{{"output", "a.rvm"}}, Words{"in"}},
        GoodLine{"ShortAttached", {"-oa.rvm", "in"}, Pairs{{"output", "a.rvm"}}, Words{"in"}},
        GoodLine{"ShortGrouped", {"-lqo", "a.rvm", "in"}, Pairs{{"list", ""}, {"quiet", ""}, {"output", "a.rvm"}},
                 Words{"in"}},
        GoodLine{"UnambiguousPrefix", {"--out", "a.rvm", "--sc=2", "--st", "in"},
                 Pairs{{"output", "a.rvm"}, {"scale", "2"}, {"static", ""}}, Words{"in"}},
        GoodLine{"OperandsAnywhere", {"in", "-l", "more"}, Pairs{{"list", ""}}, Words{"in", "more"}},
        GoodLine{"ValueThatLooksLikeAnOption", {"--scale", "-2", "in"}, Pairs{{"scale", "-2"}}, Words{"in"}},
        GoodLine{"DoubleDashEndsOptions", {"-l", "--", "-q", "--output=x"}, Pairs{{"list", ""}},
                 Words{"-q", "--output=x"}},
        GoodLine{"SingleDashIsAnOperand", {"-", "-q"}, Pairs{{"quiet", ""}}, Words{"-"}},
        GoodLine{"RepeatsKeptInOrder", {"-o", "a", "--output=b"}, Pairs{{"output", "a"}, {"output", "b"}}, Words{}}),
    [](const testing::TestParamInfo<GoodLine>& info) { return std::string(info.param.name); });

struct BadLine {
    const char* name;
    std::vector<std::string> args;
    const char* error;  // the whole one-line error
};

class OptionParserBad : public testing::TestWithParam<BadLine> {};

TEST_P(OptionParserBad, SaysWhichOptionAndWhatIsWrong) {
    std::vector<Given> given;
    std::vector<std::string> operands;
    std::string error;
    EXPECT_EQ(sample().parse(GetParam().args, given, operands, error), Outcome::UsageError);
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionParserBad,
    testing::Values(BadLine{"UnknownLong", {"--frobnicate", "in"}, "unknown option '--frobnicate'"},
                    BadLine{"UnknownLongWithValue", {"--frobnicate=3"}, "unknown option '--frobnicate'"},
                    BadLine{"UnknownShort", {"-z"}, "unknown option '-z'"},
                    BadLine{"UnknownShortInAGroup", {"-lzq"}, "unknown option '-z'"},
                    BadLine{"MissingLongValue", {"in", "--output"}, "option '--output' needs a value"},
                    BadLine{"MissingShortValue", {"in", "-o"}, "option '-o' needs a value"},
                    BadLine{"ValueForAFlag", {"--list=yes"}, "option '--list' takes no value"},
                    BadLine{"AmbiguousPrefix", {"--s", "in"},
                            "option '--s' is ambiguous; it could be '--scale' '--static'"}),
    [](const testing::TestParamInfo<BadLine>& info) { return std::string(info.param.name); });

TEST(OptionParser, HelpAndVersionStopTheReadingWhereTheyStand) {
    std::vector<Given> given;
    std::vector<std::string> operands;
    std::string error;
    EXPECT_EQ(sample().parse({"in", "--help", "--frobnicate"}, given, operands, error), Outcome::Help);
    EXPECT_EQ(sample().parse({"-V", "a", "b"}, given, operands, error), Outcome::Version);
    EXPECT_EQ(sample().parse({"--vers"}, given, operands, error), Outcome::Version);
    EXPECT_EQ(sample().parse({"--frobnicate", "--help"}, given, operands, error), Outcome::UsageError);
    // A parse after a failed one starts afresh.
    EXPECT_EQ(sample().parse({"-lq", "in"}, given, operands, error), Outcome::Run) << error;
}

TEST(OptionParser, HelpListsEveryOptionInOneColumn) {
    EXPECT_EQ(sample().helpText(),
              "Usage: tool [OPTION]... FILE\n"
              "Does things to files.\n"
              "\n"
              "  -o, --output FILE  where to write\n"
              "  -l, --list         only list\n"
              "                     and write nothing\n"
              "  -q, --quiet        say less\n"
              "      --scale S      scale by S\n"
              "      --static       no skin\n"
              "  -h, --help         show this help and exit\n"
              "  -V, --version      show the version and exit\n"
              "\n"
              "Exit status: 0 done.\n");
    EXPECT_EQ(sample().usageErrorText("unknown option '-z'"),
              "tool: unknown option '-z'\nTry 'tool --help' for more information.\n");
    EXPECT_EQ(sample().versionText().rfind("tool ", 0), 0u);
}

TEST(OptionParser, NumbersAreWholeAndFinite) {
    const struct {
        const char* text;
        bool number;  // toNumber accepts it
        bool integer; // toInteger(0..100) accepts it
    } cases[] = {
        {"2", true, true},    {"2.5", true, false}, {"-1", true, false}, {"101", true, false}, {"", false, false},
        {"2x", false, false}, {"inf", false, false}, {"nan", false, false}, {"1e999", false, false},
        {"99999999999999999999", true, false},
    };
    for (const auto& c : cases) {
        double d = 0;
        long l = 0;
        EXPECT_EQ(OptionParser::toNumber(c.text, d), c.number) << c.text;
        EXPECT_EQ(OptionParser::toInteger(c.text, 0, 100, l), c.integer) << c.text;
    }
}

}  // namespace
