/*
 * Defines rvconvert's option table and turns the options found by the shared OptionParser into a
 * ConvertOptions. The general parser settles the syntax first; parse() then checks each value in
 * the order given, and last the rules that span several options, such as the axes and the number
 * of input files. The first mistake ends the work with one line in error. The help, version and
 * error texts come from the same parser instance, so they match what parse() accepts.
 */
#include "tools/rvconvert/CommandLine.h"

#include "tools/options/OptionParser.h"
#include "tools/rvconvert/FileNames.h"
#include "tools/rvconvert/SceneConverter.h"

#include <algorithm>
#include <string>

namespace rvconvert {

namespace {

// Halving the enum's value puts the two directions of one axis together: PosX and NegX (0, 1) give
// 0, PosZ and NegZ (4, 5) give 2. This relies on the order in which Axis lists its values.
bool perpendicular(Axis a, Axis b) {
    auto base = [](Axis x) { return static_cast<int>(x) / 2; };
    return base(a) != base(b);
}

const rvoptions::OptionParser& parser() {
    // Built once, at the first call, and shared from then on. A long name in this table must also
    // have its branch in CommandLine::parse(): the last else there takes whatever is left over for
    // an axis option.
    static const rvoptions::OptionParser instance(
        "rvconvert", "[OPTION]... MODEL",
        "Convert a model from a modelling tool (glTF 2.0 .gltf/.glb, FBX, COLLADA .dae;\n"
        "OBJ and other formats for static models) into the game's files: one mesh (.rvm)\n"
        "and, for a skinned model, one animation (.rva) per clip, sampled at " +
            std::to_string(static_cast<unsigned>(kKeyframesPerSecond)) + " keyframes\n"
        "per second as closed loops. Textures are copied into an images folder.",
        {
            {"output", 'o', "FILE",
             "the mesh to write (default: MODEL's name with .rvm);\n"
             "clips are written beside it as <name>_<clip>.rva"},
            {"images", 0, "DIR", "the textures' folder (default: images/ beside FILE)"},
            {"list", 'l', nullptr,
             "list the model's numbered clips and its bones; write\n"
             "nothing (exit status 1 if any of it cannot be converted)"},
            {"clip", 'c', "SRC[=DST]",
             "convert clip SRC (its number in --list or its name)\n"
             "to <name>_DST.rva (DST by default: as --list shows);\n"
             "repeatable, and one SRC may serve several DSTs\n"
             "(default: every clip, each as --list shows)"},
            {"clips-from", 0, "FILE",
             "add the clips of FILE, a model of the same skeleton\n"
             "(bones matched by name), numbered on after the\n"
             "model's own in --list; repeatable"},
            {"keep-bones", 0, "LIST", "never merge these bones (comma-separated names)"},
            {"height", 0, "H", "scale the model so that it stands H units tall"},
            {"scale", 0, "S", "scale the model by S"},
            {"up", 0, "AXIS", "the model's up axis, turned to +Y (default +Y)"},
            {"facing", 0, "AXIS",
             "the way the model faces, turned to +Z (default +Z)\n"
             "AXIS is one of +X -X +Y -Y +Z -Z"},
            {"no-floor", 0, nullptr, "leave the model where it stands, not lifted onto the floor"},
            {"static", 0, nullptr, "ignore the skin and the clips; write a static mesh"},
            {"force", 0, nullptr, "overwrite files that are already there (never the model)"},
        },
        "A skeleton may have at most " + std::to_string(kMaxBones) + " bones; when there are more, bones without\n"
        "weights, then leaves that carry little weight (finger tips, toes, twist\n"
        "bones), are merged into their parents. The model is put on the floor, its\n"
        "lowest point at y = 0, unless --no-floor. Exit status: 0 done, 1 the model\n"
        "could not be converted, 2 the command line was wrong.\n"
        "\n"
        "Example, a character for the game's player, as tall as the game's own (1.235):\n"
        "  rvconvert hero.glb -o mesh/Duke.rvm --images images --height 1.235 \\\n"
        "    --clip Idle=Still --clip Run=Walk --clip Dance=Dance --clip Cry=Cry\n"
        "A model with a single clip, number 0 in --list, for all four:\n"
        "  rvconvert hero.glb -o mesh/Duke.rvm --images images --height 1.235 \\\n"
        "    --clip 0=Still --clip 0=Walk --clip 0=Dance --clip 0=Cry\n"
        "A character as one file per clip (as Mixamo gives it):\n"
        "  rvconvert Idle.fbx --clips-from Walk.fbx --clips-from Dance.fbx -o mesh/Duke.rvm \\\n"
        "    --images images --height 1.235 --clip 0=Still --clip 1=Walk --clip 2=Dance --clip 0=Cry\n");
    return instance;
}

}  // namespace

bool CommandLine::parseAxis(const std::string& text, Axis& axis) {
    static const struct { const char* name; Axis axis; } axes[] = {
        {"+X", Axis::PosX}, {"-X", Axis::NegX}, {"+Y", Axis::PosY},
        {"-Y", Axis::NegY}, {"+Z", Axis::PosZ}, {"-Z", Axis::NegZ},
    };
    std::string upper = text;
    // Changes ASCII letters only, so the result does not depend on the locale.
    for (char& ch : upper) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    // A sign alone becomes "++" or "+-" here and matches nothing below. axis is written only when
    // a name matches.
    if (upper.size() == 1) upper = "+" + upper;  // "y" means "+Y"
    for (const auto& a : axes) {
        if (upper == a.name) {
            axis = a.axis;
            return true;
        }
    }
    return false;
}

bool CommandLine::isFileSafeName(const std::string& name) { return FileNames::isSafe(name); }

// Writes over the values options came with, so fields that no option names keep their defaults.
// After a usage error options may be half filled and should not be used. When --output, --images,
// --height, --scale or an axis is repeated, the last one wins.
CommandLine::Action CommandLine::parse(const std::vector<std::string>& args, ConvertOptions& options,
                                       std::string& error) {
    std::vector<rvoptions::Given> given;
    std::vector<std::string> inputs;
    switch (parser().parse(args, given, inputs, error)) {
        case rvoptions::OptionParser::Outcome::Help: return Action::Help;
        case rvoptions::OptionParser::Outcome::Version: return Action::Version;
        case rvoptions::OptionParser::Outcome::UsageError: return Action::UsageError;
        case rvoptions::OptionParser::Outcome::Run: break;
    }

    // The values alone cannot tell whether an option was given: "--scale 1" leaves scale at its
    // default of 1.0.
    bool heightGiven = false, scaleGiven = false;
    for (const rvoptions::Given& option : given) {
        const std::string& name = option.name;
        const std::string& value = option.value;
        if (name == "list") {
            options.list = true;
        } else if (name == "force") {
            options.force = true;
        } else if (name == "no-floor") {
            options.floor = false;
        } else if (name == "static") {
            options.staticModel = true;
        } else if (name == "output") {
            // "--output=" passes the general parser with an empty value. An empty output would
            // later read as "use the default name", so it is refused here.
            if (value.empty()) {
                error = "option '--output' needs a file name";
                return Action::UsageError;
            }
            options.output = value;
        } else if (name == "images") {
            if (value.empty()) {
                error = "option '--images' needs a folder name";
                return Action::UsageError;
            }
            options.imageDir = value;
        } else if (name == "clips-from") {
            if (value.empty()) {
                error = "option '--clips-from' needs a file name";
                return Action::UsageError;
            }
            options.clipsFrom.push_back(value);
        } else if (name == "keep-bones") {
            // The end of the text counts as a last comma, and empty parts are skipped: "Hip,,Jaw"
            // has its cuts at 3, 4 and 8 and gives "Hip" and "Jaw". Blanks are kept as part of a
            // name.
            for (std::size_t at = 0; at <= value.size();) {
                const std::size_t comma = std::min(value.find(',', at), value.size());
                if (comma > at) options.keepBones.push_back(value.substr(at, comma - at));
                at = comma + 1;
            }
            // Repeated --keep-bones options add to one list, so this fails only while no name at
            // all has been collected.
            if (options.keepBones.empty()) {
                error = "option '--keep-bones' needs bone names, separated by commas";
                return Action::UsageError;
            }
        } else if (name == "clip") {
            // SRC or SRC=DST; DST cannot hold '=', a name in SRC may.
            ClipChoice choice;
            // Splitting at the last '=' turns "a=b=Run" into the source "a=b" and the target
            // "Run". A source name that holds '=' therefore needs its target written out, or its
            // own tail is taken for one.
            const std::size_t split = value.rfind('=');
            choice.source = split == std::string::npos ? value : value.substr(0, split);
            if (choice.source.empty()) {
                error = "option '--clip' needs the clip's number in --list or its name, as SRC or SRC=DST";
                return Action::UsageError;
            }
            if (split != std::string::npos) {
                choice.target = value.substr(split + 1);
                // Also refuses the empty target of "Run=", so an empty target in a ClipChoice
                // always means the default name.
                if (!isFileSafeName(choice.target)) {
                    error = "clip target name '" + choice.target +
                            "' must be letters, digits, '_', '-' or '.' (it becomes part of a file name)";
                    return Action::UsageError;
                }
                // Two clips with one target would go to the same file name. Choices without a
                // target are stored with an empty one, which never equals the target checked here;
                // their default names are not compared at this point.
                for (const ClipChoice& other : options.clips) {
                    if (other.target == choice.target) {
                        error = "clip target name '" + choice.target + "' is given twice";
                        return Action::UsageError;
                    }
                }
            }
            options.clips.push_back(choice);
        } else if (name == "height" || name == "scale") {
            double number = 0;
            // Zero must be refused as well as negative numbers, because a height of 0 in
            // ConvertOptions means that no height was asked for.
            if (!rvoptions::OptionParser::toNumber(value, number) || number <= 0) {
                error = "option '--" + name + "' needs a positive number, not '" + value + "'";
                return Action::UsageError;
            }
            if (name == "height") {
                options.height = number;
                heightGiven = true;
            } else {
                options.scale = number;
                scaleGiven = true;
            }
        } else {  // up, facing
            // Has no value until parseAxis() succeeds, and is read only after that.
            Axis axis;
            if (!parseAxis(value, axis)) {
                error = "option '--" + name + "' needs one of +X -X +Y -Y +Z -Z, not '" + value + "'";
                return Action::UsageError;
            }
            (name == "up" ? options.up : options.facing) = axis;
        }
    }

    // Checked after the loop, so that the order of the options on the command line makes no
    // difference.
    if (heightGiven && scaleGiven) {
        error = "options '--height' and '--scale' exclude each other";
        return Action::UsageError;
    }
    // The defaults take part too: "--up Z" alone fails, because facing is still +Z and both halve
    // to 2. It needs a --facing along another axis, such as "--facing -Y".
    if (!perpendicular(options.up, options.facing)) {
        error = "the up axis and the facing axis must be perpendicular";
        return Action::UsageError;
    }
    if (inputs.empty()) {
        error = "no input file given";
        return Action::UsageError;
    }
    // The message names the first two operands, which helps when an unquoted blank has split one
    // file name.
    if (inputs.size() > 1) {
        error = "one input file at a time, got '" + inputs[0] + "' and '" + inputs[1] + "'";
        return Action::UsageError;
    }
    options.input = inputs[0];
    return Action::Convert;
}

std::string CommandLine::helpText() { return parser().helpText(); }

std::string CommandLine::versionText() { return parser().versionText(); }

std::string CommandLine::usageErrorText(const std::string& error) { return parser().usageErrorText(error); }

}  // namespace rvconvert
