#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace rvconvert {

namespace {

bool parseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0' && std::isfinite(value);
}

// Options that take a value, in their long and short spellings.
bool takesValue(const std::string& name) {
    return name == "--output" || name == "-o" || name == "--images" || name == "--clip" ||
           name == "-c" || name == "--height" || name == "--scale" || name == "--up" ||
           name == "--facing";
}

bool perpendicular(Axis a, Axis b) {
    auto base = [](Axis x) { return static_cast<int>(x) / 2; };
    return base(a) != base(b);
}

}  // namespace

bool CommandLine::parseAxis(const std::string& text, Axis& axis) {
    static const struct { const char* name; Axis axis; } axes[] = {
        {"+X", Axis::PosX}, {"-X", Axis::NegX}, {"+Y", Axis::PosY},
        {"-Y", Axis::NegY}, {"+Z", Axis::PosZ}, {"-Z", Axis::NegZ},
    };
    std::string upper = text;
    for (char& ch : upper) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    if (upper.size() == 1) upper = "+" + upper;  // "y" means "+Y"
    for (const auto& a : axes) {
        if (upper == a.name) {
            axis = a.axis;
            return true;
        }
    }
    return false;
}

bool CommandLine::isFileSafeName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                        ch == '_' || ch == '-' || ch == '.';
        if (!ok) return false;
    }
    return true;
}

CommandLine::Action CommandLine::parse(const std::vector<std::string>& args, ConvertOptions& options,
                                       std::string& error) {
    bool heightGiven = false, scaleGiven = false, optionsEnded = false;
    std::vector<std::string> inputs;

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") return Action::Help;
        if (arg == "-V" || arg == "--version") return Action::Version;
        if (arg == "-l" || arg == "--list") {
            options.list = true;
            continue;
        }
        if (arg == "--force") {
            options.force = true;
            continue;
        }
        if (arg == "--static") {
            options.staticModel = true;
            continue;
        }

        std::string name = arg, value;
        bool hasValue = false;
        const std::size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        if (!takesValue(name)) {
            error = "unknown option '" + name + "'";
            return Action::UsageError;
        }
        if (!hasValue) {
            if (i + 1 >= args.size()) {
                error = "option '" + name + "' needs a value";
                return Action::UsageError;
            }
            value = args[++i];
        }

        if (name == "-o" || name == "--output") {
            if (value.empty()) {
                error = "option '" + name + "' needs a file name";
                return Action::UsageError;
            }
            options.output = value;
        } else if (name == "--images") {
            if (value.empty()) {
                error = "option '--images' needs a folder name";
                return Action::UsageError;
            }
            options.imageDir = value;
        } else if (name == "-c" || name == "--clip") {
            // SOURCE=TARGET; the target cannot hold '=', the source may.
            ClipChoice choice;
            const std::size_t split = value.rfind('=');
            choice.source = split == std::string::npos ? value : value.substr(0, split);
            choice.target = split == std::string::npos ? value : value.substr(split + 1);
            if (choice.source.empty()) {
                error = "option '" + name + "' needs a clip name, as SOURCE or SOURCE=TARGET";
                return Action::UsageError;
            }
            if (!isFileSafeName(choice.target)) {
                error = "clip target name '" + choice.target +
                        "' must be letters, digits, '_', '-' or '.' (it becomes part of a file name)";
                return Action::UsageError;
            }
            for (const ClipChoice& other : options.clips) {
                if (other.target == choice.target) {
                    error = "clip target name '" + choice.target + "' is given twice";
                    return Action::UsageError;
                }
            }
            options.clips.push_back(choice);
        } else if (name == "--height" || name == "--scale") {
            double number = 0;
            if (!parseNumber(value, number) || number <= 0) {
                error = "option '" + name + "' needs a positive number, not '" + value + "'";
                return Action::UsageError;
            }
            if (name == "--height") {
                options.height = number;
                heightGiven = true;
            } else {
                options.scale = number;
                scaleGiven = true;
            }
        } else {  // --up, --facing
            Axis axis;
            if (!parseAxis(value, axis)) {
                error = "option '" + name + "' needs one of +X -X +Y -Y +Z -Z, not '" + value + "'";
                return Action::UsageError;
            }
            (name == "--up" ? options.up : options.facing) = axis;
        }
    }

    if (heightGiven && scaleGiven) {
        error = "options '--height' and '--scale' exclude each other";
        return Action::UsageError;
    }
    if (!perpendicular(options.up, options.facing)) {
        error = "the up axis and the facing axis must be perpendicular";
        return Action::UsageError;
    }
    if (inputs.empty()) {
        error = "no input file given";
        return Action::UsageError;
    }
    if (inputs.size() > 1) {
        error = "one input file at a time, got '" + inputs[0] + "' and '" + inputs[1] + "'";
        return Action::UsageError;
    }
    options.input = inputs[0];
    return Action::Convert;
}

std::string CommandLine::helpText() {
    return "Usage: rvconvert [OPTION]... MODEL\n"
           "Convert a model made in a modelling tool (glTF 2.0 .gltf/.glb, FBX, COLLADA .dae;\n"
           "OBJ and other formats for static models) into the game's files: one mesh (.rvm)\n"
           "and, for a skinned model, one animation (.rva) per clip, sampled at 15 keyframes\n"
           "per second as closed loops. Textures are copied into an images folder.\n"
           "\n"
           "  -o, --output FILE      the mesh file to write (default: MODEL's name with .rvm);\n"
           "                         clips are written beside it as <name>_<clip>.rva\n"
           "      --images DIR       the folder for the textures (default: images/ beside FILE)\n"
           "  -l, --list             list the model's clips and bones, write nothing\n"
           "  -c, --clip SRC[=DST]   convert clip SRC, named DST in the file name; repeatable\n"
           "                         (default: every clip under its own name)\n"
           "      --height H         scale the model so that it stands H units tall\n"
           "      --scale S          scale the model by S\n"
           "      --up AXIS          the model's up axis, turned to +Y (default +Y)\n"
           "      --facing AXIS      the way the model faces, turned to +Z (default +Z)\n"
           "                         AXIS is one of +X -X +Y -Y +Z -Z\n"
           "      --static           ignore the skin and the clips; write a static mesh\n"
           "      --force            overwrite files that are already there (never the model)\n"
           "  -h, --help             show this help and exit\n"
           "  -V, --version          show the version and exit\n"
           "\n"
           "A skeleton may have at most 49 bones; bones without weights are merged away\n"
           "when there are more. Exit status: 0 done, 1 the model could not be converted,\n"
           "2 the command line was wrong.\n"
           "\n"
           "Example, a character for the game's player:\n"
           "  rvconvert hero.glb -o mesh/Duke.rvm --images images --height 2 \\\n"
           "    --clip Idle=Still --clip Run=Walk --clip Dance=Dance --clip Cry=Cry\n";
}

std::string CommandLine::versionText() {
    return std::string("rvconvert ") + RVCONVERT_VERSION + "\n";
}

}  // namespace rvconvert
