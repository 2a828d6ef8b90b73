/*
 * Checks how an argument list becomes a ConvertOptions and an Action, without running the
 * converter or opening a model. Each test hands CommandLine::parse a list without the program's
 * name and then looks at the returned action, the options filled in, or the error text. Sound
 * lines are covered by separate tests, while lines that must be refused stand in a table run by
 * one parameterised test.
 */
#include <gtest/gtest.h>

#include "tools/rvconvert/CommandLine.h"

namespace {

using rvconvert::Axis;
using rvconvert::CommandLine;
using rvconvert::ConvertOptions;
using Action = CommandLine::Action;

TEST(CommandLine, ReadsEveryOptionInBothSpellings) {
    ConvertOptions o;
    std::string error;
    // Values are given both as separate arguments and joined by '=', and the axis letters in both
    // cases. The model comes first, so options must also be read after it.
    ASSERT_EQ(CommandLine::parse({"hero.glb", "-o", "mesh/Duke.rvm", "--images=art", "--clip", "Idle=Still",
                                  "-c", "Armature|Run=Walk", "--clip=Dance", "--height", "2.5", "--up=+z",
                                  "--facing", "-X", "--static", "-l"},
                                 o, error),
              Action::Convert)
        << error;
    EXPECT_EQ(o.input, "hero.glb");
    EXPECT_EQ(o.output, "mesh/Duke.rvm");
    EXPECT_EQ(o.imageDir, "art");
    ASSERT_EQ(o.clips.size(), 3u);
    EXPECT_EQ(o.clips[0].source, "Idle");
    EXPECT_EQ(o.clips[0].target, "Still");
    EXPECT_EQ(o.clips[1].source, "Armature|Run");
    EXPECT_EQ(o.clips[1].target, "Walk");
    EXPECT_EQ(o.clips[2].source, "Dance");  // no '=': written under its default name
    // An empty target stands for "not given". An explicit empty one, as in "Run=", is refused in
    // the error table below.
    EXPECT_EQ(o.clips[2].target, "");
    EXPECT_DOUBLE_EQ(o.height, 2.5);
    EXPECT_EQ(o.up, Axis::PosZ);
    EXPECT_EQ(o.facing, Axis::NegX);
    EXPECT_TRUE(o.staticModel);
    // Listing is a flag in the options and not an action of its own, so parse still returns
    // Convert.
    EXPECT_TRUE(o.list);
}

TEST(CommandLine, ClipsByNumberMayServeSeveralTargets) {
    ConvertOptions o;
    std::string error;
    // Clip 0 is asked for three times. Only a repeated target is an error, and the requests must
    // keep their order on the command line. The number stays text, as the source can also be a
    // name.
    ASSERT_EQ(CommandLine::parse({"-c0=Still", "--clip=0=Walk", "--clip", "0", "hero.glb", "-c", "1=Cry"}, o, error),
              Action::Convert)
        << error;
    ASSERT_EQ(o.clips.size(), 4u);
    const std::pair<std::string, std::string> expected[] = {{"0", "Still"}, {"0", "Walk"}, {"0", ""}, {"1", "Cry"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(o.clips[i].source, expected[i].first) << i;
        EXPECT_EQ(o.clips[i].target, expected[i].second) << i;
    }
}

TEST(CommandLine, DefaultsKeepTheModelAsItIs) {
    ConvertOptions o;
    std::string error;
    // Only the model is given, so the values below are the ones a caller gets for options left
    // out. The height of 0 cannot be typed in, since --height takes only positive numbers.
    ASSERT_EQ(CommandLine::parse({"model.dae"}, o, error), Action::Convert);
    EXPECT_TRUE(o.output.empty());
    EXPECT_TRUE(o.imageDir.empty());
    EXPECT_TRUE(o.clips.empty());
    EXPECT_EQ(o.height, 0.0);
    EXPECT_EQ(o.scale, 1.0);
    EXPECT_EQ(o.up, Axis::PosY);
    EXPECT_EQ(o.facing, Axis::PosZ);
    EXPECT_FALSE(o.staticModel);
}

TEST(CommandLine, HelpAndVersionStopReadingTheRest) {
    ConvertOptions o;
    std::string error;
    EXPECT_EQ(CommandLine::parse({"--bogus", "--help"}, o, error), Action::UsageError);  // read in order
    // No model is needed for help or the version, and two loose names after -V are no error,
    // though two models would be otherwise.
    EXPECT_EQ(CommandLine::parse({"a.glb", "-h"}, o, error), Action::Help);
    EXPECT_EQ(CommandLine::parse({"--version"}, o, error), Action::Version);
    EXPECT_EQ(CommandLine::parse({"-V", "a", "b"}, o, error), Action::Version);
}

TEST(CommandLine, DoubleDashEndsOptions) {
    ConvertOptions o;
    std::string error;
    // After "--" a leading dash no longer marks an option, so such a file name is taken as the
    // model.
    ASSERT_EQ(CommandLine::parse({"--", "-odd-name.glb"}, o, error), Action::Convert) << error;
    EXPECT_EQ(o.input, "-odd-name.glb");
}

// One refused command line and the words its message must contain.
struct BadLine {
    std::vector<std::string> args;
    const char* says;  // part of the one-line error
};

class CommandLineErrors : public testing::TestWithParam<BadLine> {};

TEST_P(CommandLineErrors, AreUsageErrorsThatSayWhatIsWrong) {
    ConvertOptions o;
    std::string error;
    EXPECT_EQ(CommandLine::parse(GetParam().args, o, error), Action::UsageError);
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    // The message must stay on one line, because the tool prints it as a single line before the
    // hint to --help.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// An option may be shortened only while it stays unique: "--s" fits both --scale and --static. Up
// +Z with facing -Z lies on one axis, so the two cannot be perpendicular. "inf" reads as a number
// but is refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineErrors,
    testing::Values(BadLine{{}, "no input file"}, BadLine{{"a.glb", "b.glb"}, "one input file"},
                    BadLine{{"a.glb", "--frobnicate"}, "unknown option '--frobnicate'"},
                    BadLine{{"a.glb", "-o"}, "needs a value"}, BadLine{{"a.glb", "--output="}, "needs a file name"},
                    BadLine{{"a.glb", "--height", "tall"}, "positive number"},
                    BadLine{{"a.glb", "--height", "-2"}, "positive number"},
                    BadLine{{"a.glb", "--scale", "0"}, "positive number"},
                    BadLine{{"a.glb", "--scale", "inf"}, "positive number"},
                    BadLine{{"a.glb", "--height", "2", "--scale", "3"}, "exclude each other"},
                    BadLine{{"a.glb", "--up", "sideways"}, "+X -X +Y -Y +Z -Z"},
                    BadLine{{"a.glb", "--up", "+Z", "--facing", "-Z"}, "perpendicular"},
                    BadLine{{"a.glb", "--clip", "=Walk"}, "needs the clip's number in --list or its name"},
                    BadLine{{"a.glb", "--list=yes"}, "option '--list' takes no value"},
                    BadLine{{"a.glb", "--s", "2"}, "option '--s' is ambiguous"},
                    BadLine{{"a.glb", "--clip", "Run=../Walk"}, "part of a file name"},
                    BadLine{{"a.glb", "--clip", "Run="}, "part of a file name"},
                    BadLine{{"a.glb", "--clip", "Run=Walk", "--clip", "Jog=Walk"}, "given twice"}));

}  // namespace
