// The one list of the game's asset files (app/AssetFiles.h) as each of its
// readers sees it: the build (cmake/AssetFiles.cmake, which also picks the
// character's files for the launcher), the scripts (scripts/asset-files.sh),
// and the asset generator, whose folder holds exactly the files listed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AssetFiles.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> listed() {
    return std::vector<std::string>(std::begin(AssetFiles::kAll), std::end(AssetFiles::kAll));
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::string commandOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    if (!pipe) return text;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) text.append(buffer, n);
    return text;
}

// A file named in the header but missing from kAll, or written in a form the
// readers do not take, shows here as a difference.
TEST(AssetFiles, TheBuildAndTheScriptsReadTheListAsTheGameHasIt) {
    EXPECT_EQ(split(ASSET_FILES_OF_THE_BUILD, ','), listed());
    EXPECT_EQ(split(commandOutput("bash " SOURCE_DIR "/scripts/asset-files.sh"), '\n'), listed());
}

// The launcher takes the character's files whole or not at all: the build
// must find the character's mesh first and every clip of it in the list.
TEST(AssetFiles, TheBuildFindsTheCharactersMeshAndClips) {
    EXPECT_EQ(split(CHARACTER_FILES_OF_THE_BUILD, ' '),
              (std::vector<std::string>{AssetFiles::kDukeMesh, AssetFiles::kDukeStill, AssetFiles::kDukeWalk,
                                        AssetFiles::kDukeDance, AssetFiles::kDukeCry}));
}

TEST(AssetFiles, TheGeneratedAssetFolderHoldsExactlyTheListedFiles) {
    std::vector<std::string> present;
    for (const auto& entry : fs::recursive_directory_iterator(VELMORAK_ASSET_DIR)) {
        if (!entry.is_directory()) present.push_back(fs::relative(entry.path(), VELMORAK_ASSET_DIR).string());
    }
    std::vector<std::string> expected = listed();
    std::sort(present.begin(), present.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(present, expected);
}

}  // namespace
