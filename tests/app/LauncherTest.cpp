// The launcher, configured around a stand-in for the game (StandInGame.cpp)
// and a small data folder of the game's file names: which files the game
// sees, what is said about the player's broken ones, how the game's end,
// its exit status and the signals sent to the launcher are handled, and when
// run folders go.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/EscapedName.h"

namespace fs = std::filesystem;

namespace {

// What one finished launcher run left behind. The two output streams are kept apart so that a test
// can require one to be empty while it compares the other.
struct Result {
    int status;  // the exit status, or 128 + N for a launcher ended by signal N
    std::string out;
    std::string err;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, the same as
// an empty file, so callers that care must check for existence separately.
std::string slurp(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Decodes a status from waitpid or pclose. An end by SIGKILL gives 128 + 9 = 137, the shell's
// convention, so a process that itself exits with 137 looks the same. A status that is neither an
// exit nor a signal gives -1.
int statusOf(int waited) {
    if (WIFEXITED(waited)) return WEXITSTATUS(waited);
    if (WIFSIGNALED(waited)) return 128 + WTERMSIG(waited);
    return -1;
}

// Runs `command` under `sh -c` with standard input from `input`.
Result run(const std::string& command, const fs::path& errFile, const fs::path& input = "/dev/null") {
    // A status of -1 with empty texts is what the caller gets when popen fails.
    Result r{-1, "", ""};
    // The braces make both redirections cover the whole command list, not just its last command.
    // Standard error goes to a file because popen carries only standard output. The two paths are
    // put in plain single quotes, so neither may contain a single quote itself.
    FILE* p = popen(("{ " + command + "; } <'" + input.string() + "' 2>'" + errFile.string() + "'").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    // pclose waits for the shell to end, so the error file is complete when it is read on the next
    // line.
    r.status = statusOf(pclose(p));
    r.err = slurp(errFile);
    return r;
}

// Quotes `text` for sh, whatever bytes it holds.
std::string quoted(const std::string& text) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, a
    // backslashed quote added and the string reopened: it's becomes 'it'\''s'. Empty text becomes
    // '', which the shell still passes as an argument.
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Writes the low byte first whatever the byte order of the machine: 0x00FF becomes the bytes FF
// 00.
void putU16(std::string& b, std::uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}
// Low byte first again, four bytes: 3 becomes 03 00 00 00.
void putU32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A small .rvm of one influence slot with one triangle per surface, each
// surface named after a texture, as rvconvert writes them.
std::string meshFile(const std::vector<std::string>& textures) {
    // The header takes 14 bytes, and each surface adds 4 + name length + 4 + 108 + 4 + 16. The
    // test of meshes cut short computes its offsets from these sizes, so a change here must be
    // made there too. With no textures the result is the bare header with a surface count of zero,
    // which still begins with the mesh mark.
    std::string b;
    putU16(b, 0x00FF);
    putU32(b, 1);  // influence slots
    putU32(b, 0);  // the slot's bone
    putU32(b, static_cast<std::uint32_t>(textures.size()));
    for (const auto& name : textures) {
        putU32(b, static_cast<std::uint32_t>(name.size()));
        b += name;
        putU32(b, 3);
        // Three vertices of 36 zero bytes each, 108 bytes in all.
        b += std::string(3 * (32 + 4), '\0');
        putU32(b, 1);
        for (std::uint32_t v : {3u, 0u, 1u, 2u}) putU32(b, v);
    }
    return b;
}

// An .rva without keyframes: its mark and a zero count.
std::string animFile() {
    // Six bytes in all, beginning FE 00 where a mesh begins FF 00; the tests swap the two kinds to
    // get a well-formed file of the wrong sort.
    std::string b;
    putU16(b, 0x00FE);
    putU32(b, 0);
    return b;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The first byte is
// overwritten, so n must be at least 1.
std::string randomBytes(std::size_t n) {
    std::mt19937 gen(7);
    std::string b;
    for (std::size_t i = 0; i < n; ++i) b += static_cast<char>(gen() & 0xFF);
    b[0] = 'R';  // not a mark's first byte
    return b;
}

// The data folder whose files the tests expect wherever the player has no usable file; it is also
// the folder the game runs in when no run folder is made.
const std::string kStock = LAUNCHER_DIR "/stock";
// The clips that must lie beside the player's Duke.rvm before the launcher accepts it.
// putCharacter writes one file for each, so an entry missing here would leave its character
// incomplete.
const char* const kClips[] = {"Still", "Walk", "Dance", "Cry"};

// Where the stand-in ran, what each file there leads to, and the rest of
// what it said.
struct Report {
    std::string folder;
    std::map<std::string, std::string> files;
    std::vector<std::string> after;  // "stdin ...", "ready ...", "got ..."
};

Report parse(const std::string& out) {
    Report r;
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    // The first line ends in a space and a number, so cutting at the last space keeps spaces
    // within the path: "/a b/stock 0" gives "/a b/stock".
    r.folder = line.substr(0, line.rfind(' '));
    while (std::getline(in, line)) {
        // The first arrow splits the line: "images/Duke.png -> /x/Duke.png" becomes the key
        // images/Duke.png with the value /x/Duke.png. The 4 skipped characters are the arrow with
        // its two spaces.
        const auto arrow = line.find(" -> ");
        if (arrow == std::string::npos) r.after.push_back(line);
        else r.files[line.substr(0, arrow)] = line.substr(arrow + 4);
    }
    return r;
}

// The file map of a run folder in which no player file is used. Tests replace or add entries and
// then compare the whole map, so a link too many fails as surely as a link missing.
std::map<std::string, std::string> stockLinks() {
    std::map<std::string, std::string> links;
    for (const char* f : {"mesh/Duke.rvm", "mesh/Duke_Still.rva", "mesh/Duke_Walk.rva", "mesh/Duke_Dance.rva",
                          "mesh/Duke_Cry.rva", "mesh/SpaceShip.rvm", "images/Duke.png", "images/Space.png",
                          "data/WAR2.TTF"})
        links[f] = kStock + "/" + f;
    return links;
}

// A player's home in a fresh folder; the launcher runs with only the
// variables that a case sets.
class LauncherHome : public ::testing::Test {
protected:
    // mkdtemp fills in the X characters in place, which is why the template is a writable array.
    // The runtime folder is created too, because the launcher falls back to the cache folder when
    // XDG_RUNTIME_DIR names a folder that does not exist.
    void SetUp() override {
        char tmpl[] = "/tmp/velmorak-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
        env = {{"HOME", home.string()}, {"XDG_RUNTIME_DIR", (home / "runtime").string()}};
        fs::create_directories(home / "runtime");
    }
    void TearDown() override {
        std::error_code ec;
        // A test may leave a folder without permissions, and remove_all could not enter it then.
        // The parent comes before its subfolders because they cannot be reached until it is open.
        // Errors go into ec, since many tests never create all of these folders.
        for (const fs::path& folder : {own(), own() / "mesh", own() / "images", own() / "data"})
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(home, ec);
    }

    // Holds only for the default data location: this path does not follow XDG_DATA_HOME, so tests
    // that set that variable build their own paths.
    fs::path own() const { return home / ".local/share/velmorak"; }
    // Matches the XDG_RUNTIME_DIR that SetUp puts in env; a test that replaces env must work out
    // the parent of the run folders itself.
    fs::path runs() const { return home / "runtime/velmorak"; }

    // Creates the parent folders as needed and replaces an existing file. The temporary stream
    // closes at the end of its statement, so the bytes are on file before the launcher starts.
    void put(const std::string& relative, const std::string& bytes) const {
        fs::create_directories((own() / relative).parent_path());
        std::ofstream(own() / relative, std::ios::binary) << bytes;
    }
    // Writes the mesh and its four clips but no image, so a test that wants the texture replaced
    // has to put it there as well.
    void putCharacter(const std::vector<std::string>& textures = {"Duke.png"}) const {
        put("mesh/Duke.rvm", meshFile(textures));
        for (const char* clip : kClips) put(std::string("mesh/Duke_") + clip + ".rva", animFile());
    }

    // env -i keeps the variables of the test's own environment out of the launcher. exec replaces
    // the shell, so the process started is the launcher itself: its status comes back directly,
    // and a signal sent to that pid reaches it. Values are quoted here, but args goes in as shell
    // text, so callers quote it themselves, as with "''" for one empty argument.
    std::string command(const std::string& args) const {
        std::string c = "cd / && exec env -i PATH=/usr/bin:/bin";
        for (const auto& [name, value] : env) c += " " + name + "=" + quoted(value);
        return c + " " LAUNCHER_DIR "/run-present " + args;
    }
    Result launch(const std::string& args = "", const fs::path& input = "/dev/null") const {
        return run(command(args), home / "stderr", input);
    }

    // The run folders left in the runtime folder.
    std::vector<std::string> runFolders() const {
        // A missing parent folder only sets ec and gives an empty list, so "no folders left" and
        // "never created" look alike. The order is whatever the file system returns, so a test
        // expecting several names must sort them.
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(runs(), ec)) names.push_back(entry.path().filename());
        return names;
    }

    fs::path home;
    // Variables for the next launch. Tests change this map between launches, and command() reads
    // it anew each time.
    std::map<std::string, std::string> env;
};

TEST_F(LauncherHome, WithoutPlayerFilesTheGameRunsInItsDataFolderWithoutArguments) {
    const Result r = launch();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Report report = parse(r.out);
    EXPECT_EQ(report.folder, kStock);
    // Compares the complete first line, with its trailing number, which parse() cuts off.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), kStock + " 0");
    // With nothing to stand in, not even the parent of the run folders may be created.
    EXPECT_FALSE(fs::exists(runs()));
}

// The launcher reports the first argument it cannot accept where it stands: --help alone is fine,
// but after --version it is the unknown one. In the row with a\nb the shell receives a backslash
// and an n, not a newline, and the message must show the same characters.
TEST_F(LauncherHome, OnlyHelpAndVersionAreAnsweredAnyOtherArgumentIsStatus2) {
    const struct {
        const char* args;
        int status;
        const char* out;  // start of standard output
        const char* err;
    } cases[] = {
        {"--help", 0, "Usage: velmorak [--help | --version]\n", ""},
        {"--version", 0, "velmorak " VERSION "\n", ""},
        {"-h", 2, "", "velmorak: unknown argument '-h' (velmorak takes only --help or --version)\n"},
        {"play", 2, "", "velmorak: unknown argument 'play' (velmorak takes only --help or --version)\n"},
        {"''", 2, "", "velmorak: unknown argument '' (velmorak takes only --help or --version)\n"},
        {"'a\\nb'", 2, "", "velmorak: unknown argument 'a\\nb' (velmorak takes only --help or --version)\n"},
        {"--version --help", 2, "", "velmorak: unknown argument '--help' (velmorak takes only --help or --version)\n"},
        {"--help x", 2, "", "velmorak: unknown argument 'x' (velmorak takes only --help or --version)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = launch(c.args);
        EXPECT_EQ(r.status, c.status);
        // Only the start is compared, because the help text goes on after its first line. An
        // expected "" matches any output here, so the failing cases need the separate check for
        // empty output below.
        EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out);
        if (c.status != 0) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err, c.err);
    }
    // The help text names the player's folder as worked out from the environment, not a fixed
    // path.
    const Result help = launch("--help");
    EXPECT_NE(help.out.find(home.string() + "/.local/share/velmorak/"), std::string::npos) << help.out;
}

TEST_F(LauncherHome, PlayerFilesStandInForTheGamesOwnAndOnlyImagesTheirMeshesNameJoin) {
    // The saucer names two textures: one of the game's names, one of its own
    // under a folder the game drops.
    put("mesh/SpaceShip.rvm", meshFile({"Space.png", "textures/Hero.png"}));
    // Duke.png is linked although no player mesh names it, because the game already has an image
    // of that name. Hero.png is linked only because the saucer's mesh names it, and Unnamed.png
    // meets neither condition.
    put("images/Duke.png", "player's picture");
    put("images/Hero.png", "player's picture");
    put("images/Unnamed.png", "player's picture");  // no mesh names it
    fs::create_directories(own() / "images/old");
    put("mesh/notes.txt", "not a name the game has");
    put("sounds/Duke.png", "not a folder the game reads");
    const Result r = launch();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Report report = parse(r.out);
    // rfind with position 0 is a test for a prefix: the folder must begin with run. below the
    // runtime folder, whatever follows.
    EXPECT_EQ(report.folder.rfind((runs() / "run.").string(), 0), 0u) << report.folder;
    auto expected = stockLinks();
    expected["mesh/SpaceShip.rvm"] = (own() / "mesh/SpaceShip.rvm").string();
    expected["images/Duke.png"] = (own() / "images/Duke.png").string();
    expected["images/Hero.png"] = (own() / "images/Hero.png").string();
    // The whole map is compared, so this also shows that Unnamed.png, notes.txt and the sounds
    // folder were left out.
    EXPECT_EQ(report.files, expected);
    // The game's own folder is read, never written.
    EXPECT_EQ(slurp(kStock + "/mesh/SpaceShip.rvm"), "stock mesh/SpaceShip.rvm\n");
    EXPECT_FALSE(fs::exists(kStock + "/images/Hero.png"));

    // Removing the player's files brings the game's own back; without a
    // mesh of the player's, nothing names the player's other images.
    fs::remove(own() / "mesh/SpaceShip.rvm");
    // Duke.png still stands in here, so a run folder is made again, now with the game's own
    // saucer.
    const Report again = parse(launch().out);
    expected["mesh/SpaceShip.rvm"] = kStock + "/mesh/SpaceShip.rvm";
    expected.erase("images/Hero.png");
    EXPECT_EQ(again.files, expected);
    fs::remove(own() / "images/Duke.png");
    // Hero.png and Unnamed.png are still in the player's folder, yet on their own they are no
    // reason to make a run folder.
    EXPECT_EQ(parse(launch().out).folder, kStock);
}

TEST_F(LauncherHome, ThousandsOfPlayerImagesCostNoLinksButTheNamedOnes) {
    put("mesh/SpaceShip.rvm", meshFile({"Hero.png"}));
    for (int i = 0; i < 3000; ++i) std::ofstream(own() / "images" / ("unused" + std::to_string(i) + ".png"));
    put("images/Hero.png", "player's picture");
    const Result r = launch();
    ASSERT_EQ(r.status, 0) << r.err;
    const Report report = parse(r.out);
    auto expected = stockLinks();
    expected["mesh/SpaceShip.rvm"] = (own() / "mesh/SpaceShip.rvm").string();
    expected["images/Hero.png"] = (own() / "images/Hero.png").string();
    EXPECT_EQ(report.files, expected);
}

// The 260 names run from t0 to t259, so the first 256 end at t255. Checking t255 and t256 pins
// both sides of the limit, and the exact error text shows one line for the mesh, not one for each
// of the four names dropped.
TEST_F(LauncherHome, AMeshNamingMoreThan256ImagesGetsTheFirst256AndOneLine) {
    std::vector<std::string> names;
    for (int i = 0; i < 260; ++i) names.push_back("t" + std::to_string(i) + ".png");
    put("mesh/SpaceShip.rvm", meshFile(names));
    for (const auto& name : names) put("images/" + name, "player's picture");
    const Result r = launch();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "velmorak: " + (own() / "mesh/SpaceShip.rvm").string() +
                         " names more than 256 images; only the first 256 are used\n");
    const Report report = parse(r.out);
    EXPECT_EQ(report.files.count("images/t255.png"), 1u);
    EXPECT_EQ(report.files.count("images/t256.png"), 0u);
}

TEST_F(LauncherHome, AMeshCutShortStandsInQuietlyWithTheImagesNamedBeforeTheCut) {
    // The launcher reads only the mark before a mesh stands in; the game's
    // reader judges the rest. What the launcher reads for the names must not
    // stumble over a file that ends early.
    const std::string whole = meshFile({"First.png", "Second.png"});
    // 18: the offset at which the letters of First.png begin.
    const std::size_t firstName = 2 + 4 + 4 + 4 + 4;                      // mark, slots, bone, surfaces, length
    // 18 + 9 + 4 + 108 + 4 + 16 + 4 = 163: the offset of the letters of Second.png. The 9 is the
    // length of "First.png", so renaming that texture moves this offset.
    const std::size_t secondName = firstName + 9 + 4 + 3 * 36 + 4 + 16 + 4;  // name, vertices, faces, length
    // A name counts once it has been read whole, even if its surface breaks off afterwards. Cut at
    // 51 bytes, inside the first vertices, the mesh still yields First.png; cut at 167, four
    // letters into the second name, it yields First.png only.
    const struct {
        const char* what;
        std::size_t length;
        std::vector<std::string> named;
    } cases[] = {
        {"in the header", 7, {}},
        {"in the first name", firstName + 3, {}},
        {"in the first surface's vertices", firstName + 9 + 4 + 20, {"First.png"}},
        {"in the first surface's faces", firstName + 9 + 4 + 3 * 36 + 4 + 6, {"First.png"}},
        {"in the second name", secondName + 4, {"First.png"}},
        {"in the last face", whole.size() - 3, {"First.png", "Second.png"}},
        {"whole", whole.size(), {"First.png", "Second.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(own());
        put("mesh/SpaceShip.rvm", whole.substr(0, c.length));
        put("images/First.png", "player's picture");
        put("images/Second.png", "player's picture");
        const Result r = launch();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        auto expected = stockLinks();
        expected["mesh/SpaceShip.rvm"] = (own() / "mesh/SpaceShip.rvm").string();
        // Both images are present in each case, so only the names that could be read decide which
        // of them appear.
        for (const auto& name : c.named) expected["images/" + name] = (own() / "images" / name).string();
        EXPECT_EQ(parse(r.out).files, expected);
    }
}

TEST_F(LauncherHome, NamesWithNewlinesAndBackslashesArePassedAsTheyAre) {
    // The player's folder itself, the texture its mesh names and the
    // messages about it keep every byte.
    const std::string odd = "odd\nname\\n \\";
    // The odd name holds a real newline, then a backslash followed by the letter n, and a trailing
    // backslash, so treating either form as the other would show. own() does not follow this
    // variable, hence the separate path below.
    env["XDG_DATA_HOME"] = (home / odd).string();
    const fs::path mine = home / odd / "velmorak";
    const std::string texture = "Hero\nof \\the\\ day.png";
    fs::create_directories(mine / "mesh");
    fs::create_directories(mine / "images");
    // Only the part up to the slash is dropped from the texture name; the backslashes after it
    // belong to the file name and must not be taken for separators.
    std::ofstream(mine / "mesh/SpaceShip.rvm", std::ios::binary) << meshFile({"dir\\x/" + texture});
    std::ofstream(mine / "images" / texture) << "player's picture";
    ASSERT_EQ(mkfifo((mine / "images/Duke.png").c_str(), 0600), 0);
    const Result r = launch();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "velmorak: " + (mine / "images/Duke.png").string() +
                         " is not an image file; playing with the game's own\n");
    const Report report = parse(r.out);
    auto expected = stockLinks();
    expected["mesh/SpaceShip.rvm"] = escapedName((mine / "mesh/SpaceShip.rvm").string());
    expected[escapedName("images/" + texture)] = escapedName((mine / "images" / texture).string());
    EXPECT_EQ(report.files, expected);

    const Result help = launch("--help");
    EXPECT_NE(help.out.find(mine.string() + "/mesh/"), std::string::npos) << help.out;
}

// Each row replaces the whole environment, so a variable missing from it is truly unset. A run
// folder goes to the cache location when XDG_RUNTIME_DIR is unset or names a missing folder, and a
// relative XDG_DATA_HOME is ignored in favour of the default under HOME.
TEST_F(LauncherHome, TheRunFolderFollowsTheXdgVariablesAndTheirDefaults) {
    const std::string other = (home / "elsewhere").string();
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        std::string files;    // the player's folder
        std::string runs;     // the parent of the run folder
    } cases[] = {
        {"defaults", {{"HOME", home.string()}}, home.string() + "/.local/share/velmorak",
         home.string() + "/.cache/velmorak"},
        {"XDG_CACHE_HOME", {{"HOME", home.string()}, {"XDG_CACHE_HOME", other + "/cache"}},
         home.string() + "/.local/share/velmorak", other + "/cache/velmorak"},
        {"XDG_RUNTIME_DIR missing", {{"HOME", home.string()}, {"XDG_RUNTIME_DIR", other + "/gone"}},
         home.string() + "/.local/share/velmorak", home.string() + "/.cache/velmorak"},
        {"XDG_DATA_HOME", {{"HOME", home.string()}, {"XDG_DATA_HOME", other + "/data"}},
         other + "/data/velmorak", home.string() + "/.cache/velmorak"},
        {"relative XDG_DATA_HOME", {{"HOME", home.string()}, {"XDG_DATA_HOME", "data"}},
         home.string() + "/.local/share/velmorak", home.string() + "/.cache/velmorak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env = c.env;
        fs::create_directories(c.files + "/mesh");
        // A mesh without surfaces is enough to make the launcher build a run folder, since it
        // carries the right mark.
        std::ofstream(c.files + "/mesh/SpaceShip.rvm", std::ios::binary) << meshFile({});
        const Result r = launch();
        ASSERT_EQ(r.status, 0) << r.err;
        const Report report = parse(r.out);
        EXPECT_EQ(fs::path(report.folder).parent_path().string(), c.runs);
        EXPECT_EQ(report.files.at("mesh/SpaceShip.rvm"), c.files + "/mesh/SpaceShip.rvm");
        EXPECT_FALSE(fs::exists(report.folder)) << "the run folder outlived the game";
        // Clears the player's files so that the next row starts without any.
        fs::remove_all(c.files);
    }
}

TEST_F(LauncherHome, ABrokenPlayerFileIsOneLineAndTheGamesOwnInItsPlace) {
    using Maker = std::function<void(const fs::path&)>;
    // The inner lambda copies the bytes, because it is kept in the table and called long after
    // this call's parameter is gone.
    const auto bytes = [](std::string b) { return [b](const fs::path& p) { std::ofstream(p, std::ios::binary) << b; }; };
    // Writes the start and then extends the file to the given size, so files of several GiB take
    // next to no disk space. The start and size are copied into the inner lambda for the same
    // reason as above.
    const auto sized = [](std::string start, std::uintmax_t size) {
        return [start, size](const fs::path& p) {
            std::ofstream(p, std::ios::binary) << start;
            fs::resize_file(p, size);  // sparse: nothing is written past the start
        };
    };
    const Maker directory = [](const fs::path& p) { fs::create_directory(p); };
    // Opening a fifo for reading normally waits for a writer, and there is none here, so the
    // launcher has to reject the file without getting stuck on it. ASSERT_EQ leaves only this
    // lambda on failure, which is allowed because it returns void.
    const Maker fifo = [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); };
    const Maker link = [](const fs::path& p) { fs::create_symlink("nowhere", p); };
    // 256 MiB, or 268435456 bytes. A file of exactly this size is accepted and one byte more is
    // refused.
    const std::uintmax_t kBound = std::uintmax_t{256} << 20;
    std::string swapped;
    // Written low byte first, this gives 00 FF, the mesh mark with its bytes exchanged.
    putU16(swapped, 0xFF00);
    // The broken file is the only thing that changes between rows. The 4 GiB sizes are 2 to the
    // power 32, which would become 0 in a 32-bit size and pass for a small file.
    const struct {
        const char* what;
        const char* file;
        Maker make;
        const char* says;  // "" when the file is used
    } cases[] = {
        {"random bytes", "mesh/SpaceShip.rvm", bytes(randomBytes(4096)), "is not a mesh file"},
        {"text", "mesh/SpaceShip.rvm", bytes("solid saucer\nfacet normal 0 0 1\n"), "is not a mesh file"},
        {"empty", "mesh/SpaceShip.rvm", bytes(""), "is not a mesh file"},
        {"one byte of the mark", "mesh/SpaceShip.rvm", bytes("\xFF"), "is not a mesh file"},
        {"byte-swapped mark", "mesh/SpaceShip.rvm", bytes(swapped + meshFile({}).substr(2)), "is not a mesh file"},
        {"an animation's mark", "mesh/SpaceShip.rvm", bytes(animFile()), "is not a mesh file"},
        {"a folder", "mesh/SpaceShip.rvm", directory, "is not a mesh file"},
        {"a fifo", "mesh/SpaceShip.rvm", fifo, "is not a mesh file"},
        {"a link to nothing", "mesh/SpaceShip.rvm", link, "is not a mesh file"},
        {"4 GiB, sparse", "mesh/SpaceShip.rvm", sized(meshFile({}), std::uintmax_t{4} << 30), "is not a mesh file"},
        {"one byte over the bound", "mesh/SpaceShip.rvm", sized(meshFile({}), kBound + 1), "is not a mesh file"},
        {"exactly the bound", "mesh/SpaceShip.rvm", sized(meshFile({}), kBound), ""},
        {"a clip with a mesh's mark", "mesh/Duke_Walk.rva", bytes(meshFile({})), "is not an animation file"},
        {"a clip of 4 GiB", "mesh/Duke_Walk.rva", sized(animFile(), std::uintmax_t{4} << 30),
         "is not an animation file"},
        {"a clip as a fifo", "mesh/Duke_Walk.rva", fifo, "is not an animation file"},
        {"an image as a folder", "images/Space.png", directory, "is not an image file"},
        {"an image as a fifo", "images/Space.png", fifo, "is not an image file"},
        {"an image of 4 GiB", "images/Space.png", sized("\x89PNG", std::uintmax_t{4} << 30), "is not an image file"},
        {"a font as a fifo", "data/WAR2.TTF", fifo, "is not a font file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(own());
        // The good picture makes a run folder necessary in each case, so the report lists the
        // links and shows that one bad file does not cost the player the others.
        put("images/Duke.png", "player's picture");  // a good file beside the broken one
        fs::create_directories((own() / c.file).parent_path());
        c.make(own() / c.file);
        const Result r = launch();
        ASSERT_EQ(r.status, 0) << r.err;
        const Report report = parse(r.out);
        auto expected = stockLinks();
        expected["images/Duke.png"] = (own() / "images/Duke.png").string();
        // An empty text marks the one row whose file is accepted: no message, and the link leads
        // to the player's file.
        if (*c.says) {
            EXPECT_EQ(r.err, "velmorak: " + (own() / c.file).string() + " " + c.says +
                                 "; playing with the game's own\n");
        } else {
            EXPECT_EQ(r.err, "");
            expected[c.file] = (own() / c.file).string();
        }
        EXPECT_EQ(report.files, expected);
    }
}

// The mesh and its clips belong together, so a missing or broken clip sends the mesh and the good
// clips back to the game's own. A broken clip gives two lines, one for the file itself and one
// because the mesh then lacks it; a broken mesh gives a single line and its clips are not
// mentioned.
TEST_F(LauncherHome, ThePlayersCharacterIsUsedWholeOrNotAtAll) {
    const std::string duke = (own() / "mesh/Duke.rvm").string();
    const struct {
        const char* what;
        std::vector<std::string> clips;  // the player's clips beside the mesh
        std::string brokenClip;          // one more, broken
        bool brokenMesh;
        std::string says;
    } cases[] = {
        {"all four", {"Still", "Walk", "Dance", "Cry"}, "", false, ""},
        {"two missing", {"Still", "Walk"}, "", false,
         "velmorak: " + duke + " needs Duke_Dance.rva and Duke_Cry.rva beside it; playing with the game's own character\n"},
        {"one missing", {"Still", "Dance", "Cry"}, "", false,
         "velmorak: " + duke + " needs Duke_Walk.rva beside it; playing with the game's own character\n"},
        {"none", {}, "", false,
         "velmorak: " + duke + " needs Duke_Still.rva, Duke_Walk.rva, Duke_Dance.rva and Duke_Cry.rva beside it; "
                               "playing with the game's own character\n"},
        {"one broken", {"Still", "Walk", "Dance"}, "Cry", false,
         "velmorak: " + (own() / "mesh/Duke_Cry.rva").string() +
             " is not an animation file; playing with the game's own character\n"
             "velmorak: " + duke + " needs Duke_Cry.rva beside it; playing with the game's own character\n"},
        {"the mesh broken", {"Still", "Walk", "Dance", "Cry"}, "", true,
         "velmorak: " + duke + " is not a mesh file; playing with the game's own\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(own());
        // The mesh names Hero.png, which is put beside it. That image may be linked only while the
        // mesh is in use, so a refused character must not bring it in.
        put("mesh/Duke.rvm", c.brokenMesh ? std::string("not a mesh") : meshFile({"Hero.png"}));
        for (const auto& clip : c.clips) put("mesh/Duke_" + clip + ".rva", animFile());
        if (!c.brokenClip.empty()) put("mesh/Duke_" + c.brokenClip + ".rva", "not a clip");
        put("images/Hero.png", "player's picture");
        const Result r = launch();
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, c.says);
        const Report report = parse(r.out);
        auto expected = stockLinks();
        if (c.says.empty()) {
            expected["mesh/Duke.rvm"] = duke;
            for (const char* clip : kClips)
                expected[std::string("mesh/Duke_") + clip + ".rva"] =
                    (own() / (std::string("mesh/Duke_") + clip + ".rva")).string();
            expected["images/Hero.png"] = (own() / "images/Hero.png").string();
            EXPECT_EQ(report.files, expected);
        } else {
            // Nothing of the player's character, so no run folder at all.
            EXPECT_EQ(report.folder, kStock);
        }
    }
}

// The number in a folder's name is its launcher's pid, and game.pid holds the game's. A folder
// stays while either process lives: run.1 by its name, run.99999998 by the 1 in its game.pid. The
// folders run.99999999, without that file, and run.99999997, with two dead pids, are removed.
TEST_F(LauncherHome, RunFoldersOfEndedGamesAreRemovedAndOthersKept) {
    put("images/Duke.png", "player's picture");
    // Pid 1 always runs; a pid above the kernel's limit never does.
    fs::create_directories(runs() / "run.1/mesh");
    fs::create_directories(runs() / "run.99999999/mesh");
    // A launcher that is gone, while its game plays on.
    fs::create_directories(runs() / "run.99999998/mesh");
    std::ofstream(runs() / "run.99999998/game.pid") << "1\n";
    fs::create_directories(runs() / "run.99999997/mesh");
    std::ofstream(runs() / "run.99999997/game.pid") << "99999996\n";
    const Result r = launch();
    ASSERT_EQ(r.status, 0) << r.err;
    auto left = runFolders();
    std::sort(left.begin(), left.end());
    // The launch itself made a run folder for Duke.png, so this list also shows that it cleaned up
    // after itself.
    EXPECT_EQ(left, (std::vector<std::string>{"run.1", "run.99999998"}));
}

TEST_F(LauncherHome, TheRunFolderGoesWhenTheGameEndsAndTheGamesStatusIsTheLaunchers) {
    put("images/Duke.png", "player's picture");
    const struct {
        const char* standIn;
        int status;
    } cases[] = {{"exit 0", 0}, {"exit 1", 1}, {"exit 77", 77}, {"kill", 128 + SIGKILL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standIn);
        env["STAND_IN"] = c.standIn;
        const Result r = launch();
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(parse(r.out).folder.rfind((runs() / "run.").string(), 0), 0u);
        EXPECT_EQ(runFolders(), std::vector<std::string>{});
    }
    // Without a run folder the status is the game's just the same.
    fs::remove_all(own());
    // With the player's files gone the game runs in the data folder, the launcher's other path,
    // which has to return the status too.
    env["STAND_IN"] = "exit 5";
    EXPECT_EQ(launch().status, 5);
}

TEST_F(LauncherHome, TheGameGetsTheLaunchersStandardInput) {
    // Both ways of starting the game are tried, in the data folder and in a run folder, because
    // standard input has to survive each of them.
    for (bool runFolder : {false, true}) {
        SCOPED_TRACE(runFolder ? "in a run folder" : "in the data folder");
        if (runFolder) put("images/Duke.png", "player's picture");
        std::ofstream(home / "typed") << "typed ahead\n";
        const Result r = launch("", home / "typed");
        ASSERT_EQ(r.status, 0) << r.err;
        const auto after = parse(r.out).after;
        // Stops the test before after[0] is read from an empty list.
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after[0], "stdin typed ahead");
    }
}

// The launcher started with standard output in a pipe, its process known.
// A shell cannot trap a signal that was ignored when it started, as SIGINT
// is for a test run in the background: the launcher gets the defaults.
class Running {
public:
    // Starts the command in a child and keeps the read end of its output. If the pipe cannot be
    // made, pid and out stay -1 and line() reports the end at once.
    explicit Running(const std::string& command) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid = fork();
        if (pid == 0) {
            // Ignored signals stay ignored across exec, so the defaults must be set before the
            // shell starts.
            for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
            dup2(fds[1], 1);
            // Once dup2 has made the pipe standard output, both original descriptors are closed so
            // that the shell does not inherit spare copies of them.
            close(fds[0]);
            close(fds[1]);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, 0);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the copy of the test process without running
            // its exit handlers or flushing output buffers inherited from the parent.
            _exit(127);
        }
        // The parent must give up its own write end; otherwise the pipe would never report its end
        // and rest() would sit out the 60 s limit.
        close(fds[1]);
        out = fds[0];
    }
    ~Running() {
        if (out >= 0) close(out);
        // status stays below 0 until wait() has collected the process, so a launcher already
        // waited for is not signalled again. The test for pid > 0 matters because kill with -1
        // addresses every process the user may signal.
        if (pid > 0 && status < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The next line of standard output ("" at its end, or when none has
    // come for 60 s).
    std::string line() {
        // One read may bring part of a line or several, so text collects in pending and one line
        // is handed out per call. Text after the last newline is never returned if the pipe ends
        // there.
        for (;;) {
            const auto newline = pending.find('\n');
            if (newline != std::string::npos) {
                std::string l = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                return l;
            }
            pollfd ready{out, POLLIN, 0};
            char buf[4096];
            // A closed pipe, a poll timeout and a descriptor of -1 all lead to n <= 0 and are
            // treated as the end.
            const ssize_t n = out >= 0 && poll(&ready, 1, 60000) == 1 ? read(out, buf, sizeof buf) : 0;
            if (n <= 0) {
                // Tells callers the end from an empty line, since both return "".
                ended = true;
                return "";
            }
            pending.append(buf, static_cast<std::size_t>(n));
        }
    }
    // Lines up to the one that starts with `prefix`; that line.
    std::string lineStarting(const std::string& prefix) {
        // Lines before the match are read and thrown away. The end gives "", which callers check
        // before using the result.
        for (std::string l = line();; l = line()) {
            if (ended) return "";
            if (l.rfind(prefix, 0) == 0) return l;
        }
    }
    // Returns only when no process holds the write end any more or 60 s pass without output, so
    // normally the game has ended by then too, not just the launcher.
    std::string rest() {
        std::string all;
        for (std::string l = line(); !ended; l = line()) all += l + "\n";
        return all;
    }
    // Call this once: it collects the process and stores the status, which keeps the destructor
    // from signalling a pid that may since belong to another process.
    int wait() {
        int waited = 0;
        waitpid(pid, &waited, 0);
        return status = statusOf(waited);
    }

    pid_t pid = -1;
    int status = -1;
    int out = -1;
    // Bytes read from the pipe but not yet returned by line().
    std::string pending;
    bool ended = false;
};

TEST_F(LauncherHome, SignalsToTheLauncherReachTheGameOnceAndTheRunFolderGoes) {
    put("images/Duke.png", "player's picture");
    env["STAND_IN"] = "wait";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Running game(command(""));
        // Waiting for "ready" keeps the signal from arriving before the game is up. It also stops
        // the test if the launcher never started, before a pid of -1 could reach kill.
        ASSERT_NE(game.lineStarting("ready "), "");
        EXPECT_EQ(runFolders().size(), 1u);
        // The signal goes to the launcher's pid alone, not to a process group, so whatever the
        // game receives must have come through the launcher.
        kill(game.pid, sig);
        // The stand-in ends with 40 + N on its first signal N; a second
        // would end it by the signal itself.
        EXPECT_EQ(game.rest(), "got " + std::to_string(sig) + "\n");
        // SIGTERM, for example, gives 40 + 15 = 55, which also shows that the launcher waited for
        // the game and did not die of the signal, as that would give 143.
        EXPECT_EQ(game.wait(), 40 + sig);
        EXPECT_EQ(runFolders(), std::vector<std::string>{});
    }
}

TEST_F(LauncherHome, AKilledLaunchersRunFolderStaysWhileItsGamePlaysAndGoesAfter) {
    // The game, orphaned when its launcher is killed, is this process's to wait for.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    put("images/Duke.png", "player's picture");
    env["STAND_IN"] = "wait";
    Running game(command(""));
    const std::string ready = game.lineStarting("ready ");
    ASSERT_NE(ready, "");
    // The prefix "ready " is 6 characters long, so "ready 4321" yields pid 4321.
    const pid_t gamePid = std::stoi(ready.substr(6));
    // The launcher notes its game's pid just after starting it.
    const auto pidFiles = [&] {
        int n = 0;
        for (const auto& name : runFolders()) n += fs::exists(runs() / name / "game.pid");
        return n;
    };
    // Polls every 10 ms for up to about 10 s. Killing the launcher before the file exists would
    // leave a folder that does not say which game still uses it.
    for (int i = 0; i < 1000 && pidFiles() == 0; ++i) usleep(10000);
    ASSERT_EQ(pidFiles(), 1);
    // SIGKILL cannot be caught, so the launcher gets no chance to remove its folder or stop its
    // game.
    kill(game.pid, SIGKILL);
    EXPECT_EQ(game.wait(), 128 + SIGKILL);
    const auto left = runFolders();
    ASSERT_EQ(left.size(), 1u);

    env["STAND_IN"] = "exit 0";
    ASSERT_EQ(launch().status, 0);
    // The second launcher makes and removes a folder of its own; the list must be exactly the one
    // left by the killed launcher.
    EXPECT_EQ(runFolders(), left) << "the folder of a game still playing went";

    kill(gamePid, SIGTERM);
    int waited = 0;
    // Until it is waited for, the ended game would remain as a zombie that still holds its pid.
    // Collecting it here makes sure the next launch finds that pid gone.
    ASSERT_EQ(waitpid(gamePid, &waited, 0), gamePid);
    EXPECT_EQ(statusOf(waited), 40 + SIGTERM);
    ASSERT_EQ(launch().status, 0);
    EXPECT_EQ(runFolders(), std::vector<std::string>{});
    // The setting belongs to the whole test process, so it is switched off again for the tests
    // that follow.
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST_F(LauncherHome, AnUnreadablePlayerFolderIsOneLineAndTheGamesOwnFiles) {
    // A folder that leads to itself cannot be read by anyone, root included.
    for (const char* sub : {"", "mesh", "images", "data"}) {
        SCOPED_TRACE(*sub ? sub : "the player's folder");
        fs::remove_all(own());
        // A picture that could be used, so the cases with a bad mesh or data folder show that one
        // unreadable folder sets aside all of the player's files.
        put("images/Space.png", "player's picture");
        const fs::path loop = *sub ? own() / sub : own();
        fs::remove_all(loop);
        fs::create_directories(loop.parent_path());
        // The link's target is its own name, so resolving it never ends and the system reports an
        // error. Permissions play no part, unlike in the second half of this test.
        fs::create_directory_symlink(loop.filename(), loop);
        const Result r = launch();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "velmorak: cannot read " + loop.string() + "; playing with the game's own files\n");
        EXPECT_EQ(parse(r.out).folder, kStock);
    }

    // Mode bits do not stop root from reading, so these cases would find the files and fail if run
    // as root.
    if (geteuid() != 0) {
        for (const char* sub : {"", "mesh", "images"}) {
            SCOPED_TRACE(*sub ? sub : "the player's folder (mode 000)");
            fs::remove_all(own());
            // A complete character and a picture, all of which would be used if the folder could
            // be read.
            putCharacter();
            put("images/Duke.png", "player's picture");
            const fs::path folder = *sub ? own() / sub : own();
            fs::permissions(folder, fs::perms::none);
            const Result r = launch();
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.err, "velmorak: cannot read " + folder.string() + "; playing with the game's own files\n");
            EXPECT_EQ(parse(r.out).folder, kStock);
            // The next round's remove_all has to enter this folder, so its permissions come back
            // first.
            fs::permissions(folder, fs::perms::owner_all);
        }
    }
}

// Uses a second launcher, configured with a folder that does not exist. The game must not be
// started, so standard output stays empty.
TEST(Launcher, AMissingAssetFolderIsOneLineAndStatus1) {
    const Result r = run(LAUNCHER_DIR "/run-missing", fs::temp_directory_path() / "velmorak-launcher-missing.err");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("velmorak: cannot enter the asset folder ") + LAUNCHER_DIR "/no-such-folder\n");
}

// Reads the launcher as text and looks for its data and game assignments as whole quoted values up
// to the line end, so a longer path that merely starts the same does not match. The mode check
// requires that its owner can execute it.
TEST(Launcher, TheBuildsLauncherPointsAtItsGameAndAssets) {
    struct stat st {};
    ASSERT_EQ(stat(BUILD_LAUNCHER, &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    const std::string text = slurp(BUILD_LAUNCHER);
    EXPECT_NE(text.find(std::string("data=\"") + ASSET_DIR + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("game=\"") + GAME_BINARY + "\"\n"), std::string::npos) << text;
}

}  // namespace
