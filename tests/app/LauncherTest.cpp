#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs `command` under `sh -c`; the launchers' stand-in game prints its
// working folder, its argument count and "sub/name target" for every link.
Result run(const std::string& command, const fs::path& errFile) {
    Result r{-1, "", ""};
    FILE* p = popen((command + " 2>'" + errFile.string() + "'").c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.out += buf;
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = slurp(errFile);
    return r;
}

const std::string kStock = LAUNCHER_DIR "/stock";

// A player's home in a fresh folder; the launcher runs with only the
// variables that a case sets.
class LauncherHome : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/velmorak-launcher-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
        env = {{"HOME", home.string()}, {"XDG_RUNTIME_DIR", (home / "runtime").string()}};
        fs::create_directories(home / "runtime");
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(own(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(home, ec);
    }

    fs::path own() const { return home / ".local/share/velmorak"; }

    void put(const std::string& relative, const std::string& text = "player's file\n") const {
        fs::create_directories((own() / relative).parent_path());
        std::ofstream(own() / relative) << text;
    }

    Result launch(const std::string& args = "") const {
        std::string command = "cd / && env -i PATH=/usr/bin:/bin";
        for (const auto& [name, value] : env) command += " " + name + "='" + value + "'";
        return run(command + " " LAUNCHER_DIR "/run-present " + args, home / "stderr");
    }

    fs::path home;
    std::map<std::string, std::string> env;
};

// Where the stand-in ran, and what each file there leads to.
struct Report {
    std::string folder;
    std::map<std::string, std::string> files;
};

Report parse(const std::string& out) {
    Report r;
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    r.folder = line.substr(0, line.rfind(' '));
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        r.files[line.substr(0, space)] = line.substr(space + 1);
    }
    return r;
}

std::map<std::string, std::string> stockLinks() {
    std::map<std::string, std::string> links;
    for (const char* f : {"mesh/Duke.rvm", "mesh/SpaceShip.rvm", "images/Duke.png", "images/Space.png",
                          "data/WAR2.TTF"})
        links[f] = kStock + "/" + f;
    return links;
}

TEST_F(LauncherHome, WithoutPlayerFilesTheGameRunsInItsDataFolderWithoutArguments) {
    const Result r = launch();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Report report = parse(r.out);
    EXPECT_EQ(report.folder, kStock);
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), kStock + " 0");
    EXPECT_FALSE(fs::exists(home / "runtime/velmorak"));
}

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
        {"--version --help", 2, "", "velmorak: unknown argument '--help' (velmorak takes only --help or --version)\n"},
        {"--help x", 2, "", "velmorak: unknown argument 'x' (velmorak takes only --help or --version)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = launch(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out);
        if (c.status != 0) {
            EXPECT_EQ(r.out, "");
        }
        EXPECT_EQ(r.err, c.err);
    }
    const Result help = launch("--help");
    EXPECT_NE(help.out.find(home.string() + "/.local/share/velmorak/"), std::string::npos) << help.out;
}

TEST_F(LauncherHome, PlayerFilesStandInForTheGamesOwnAndOtherNamesAreIgnored) {
    put("mesh/Duke.rvm");
    put("images/Duke.png");
    put("images/Hero.png");    // not a name the game has, but one the player's mesh may name
    fs::create_directories(own() / "images/old");
    put("mesh/notes.txt");
    put("sounds/Duke.png");    // not a folder the game reads
    const Result r = launch();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Report report = parse(r.out);
    EXPECT_EQ(report.folder.rfind((home / "runtime/velmorak/run.").string(), 0), 0u) << report.folder;
    auto expected = stockLinks();
    expected["mesh/Duke.rvm"] = (own() / "mesh/Duke.rvm").string();
    expected["images/Duke.png"] = (own() / "images/Duke.png").string();
    expected["images/Hero.png"] = (own() / "images/Hero.png").string();
    EXPECT_EQ(report.files, expected);
    // The game's own folder is read, never written.
    EXPECT_EQ(slurp(kStock + "/mesh/Duke.rvm"), "stock mesh/Duke.rvm\n");
    EXPECT_FALSE(fs::exists(kStock + "/images/Hero.png"));

    // Removing the player's files brings the game's own back; without a
    // mesh of the player's, no mesh names the player's other images.
    fs::remove(own() / "mesh/Duke.rvm");
    const Report again = parse(launch().out);
    expected["mesh/Duke.rvm"] = kStock + "/mesh/Duke.rvm";
    expected.erase("images/Hero.png");
    EXPECT_EQ(again.files, expected);
    fs::remove(own() / "images/Duke.png");
    EXPECT_EQ(parse(launch().out).folder, kStock);
}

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
        std::ofstream(c.files + "/mesh/SpaceShip.rvm") << "player's saucer\n";
        const Result r = launch();
        ASSERT_EQ(r.status, 0) << r.err;
        const Report report = parse(r.out);
        EXPECT_EQ(fs::path(report.folder).parent_path().string(), c.runs);
        EXPECT_EQ(report.files.at("mesh/SpaceShip.rvm"), c.files + "/mesh/SpaceShip.rvm");
        fs::remove_all(c.files);
    }
}

TEST_F(LauncherHome, RunFoldersOfEndedGamesAreRemovedAndOthersKept) {
    put("mesh/Duke.rvm");
    const fs::path runs = home / "runtime/velmorak";
    // Pid 1 is always running; a pid above the kernel's limit never is.
    fs::create_directories(runs / "run.1/mesh");
    fs::create_directories(runs / "run.99999999/mesh");
    const Result r = launch();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(runs / "run.1"));
    EXPECT_FALSE(fs::exists(runs / "run.99999999"));
}

TEST_F(LauncherHome, AnUnreadablePlayerFolderIsOneLineAndTheGamesOwnFiles) {
    put("images/Duke.png");
    // A folder that leads to itself cannot be read by anyone, root included.
    fs::create_directory_symlink("mesh", own() / "mesh");
    Result r = launch();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "velmorak: cannot read " + (own() / "mesh").string() +
                         "; playing with the game's own files\n");
    EXPECT_EQ(parse(r.out).folder, kStock);

    if (geteuid() != 0) {
        fs::remove(own() / "mesh");
        put("mesh/Duke.rvm");
        fs::permissions(own() / "mesh", fs::perms::none);
        r = launch();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "velmorak: cannot read " + (own() / "mesh").string() +
                             "; playing with the game's own files\n");
        EXPECT_EQ(parse(r.out).folder, kStock);
        fs::permissions(own() / "mesh", fs::perms::owner_all);
    }
}

TEST(Launcher, AMissingAssetFolderIsOneLineAndStatus1) {
    const Result r = run(LAUNCHER_DIR "/run-missing", fs::temp_directory_path() / "velmorak-launcher-missing.err");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("velmorak: cannot enter the asset folder ") + LAUNCHER_DIR "/no-such-folder\n");
}

TEST(Launcher, TheBuildsLauncherPointsAtItsGameAndAssets) {
    struct stat st {};
    ASSERT_EQ(stat(BUILD_LAUNCHER, &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);
    const std::string text = slurp(BUILD_LAUNCHER);
    EXPECT_NE(text.find(std::string("data=\"") + ASSET_DIR + "\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("game=\"") + GAME_BINARY + "\"\n"), std::string::npos) << text;
}

}  // namespace
