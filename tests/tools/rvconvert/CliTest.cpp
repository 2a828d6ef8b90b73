// rvconvert run as a user runs it: its conventions, a static OBJ, a clip
// renaming run, the bone limit and broken files.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <assimp/Exporter.hpp>

#include "skeletal/Mesh.h"
#include "tests/tools/rvconvert/PoseCheck.h"
#include "tests/tools/rvconvert/TestCharacter.h"
#include "tests/tools/rvconvert/ToolRun.h"

namespace {

// The names come back sorted because readdir gives no fixed order and the tests compare whole
// lists. Names that begin with a dot are left out, which covers "." and ".." and also a hidden
// lock file. A folder that cannot be opened gives an empty list, just as an empty folder does.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ASSERT_EQ returns from the function it stands in, so this helper has to return void. A failed
// export marks the test as failed, but the calling test still runs on after the call.
void exportGlb(const TestCharacter& ch, const std::string& path) {
    const std::unique_ptr<aiScene> scene = sceneFromCharacter(ch);
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene.get(), "glb2", path), AI_SUCCESS) << exporter.GetErrorString();
}

// The lines of a run's standard error that are not warnings.
std::vector<std::string> errorLines(const ToolResult& run) {
    std::vector<std::string> errors;
    // With a start position of 0, rfind can match only at the beginning of the line, so this is a
    // "starts with" check. The other checks of the form rfind(text, 0) work the same way.
    for (const std::string& line : linesOf(run.err))
        if (line.rfind("rvconvert: warning: ", 0) != 0) errors.push_back(line);
    return errors;
}

TEST(RvconvertCli, HelpAndVersionGoToStandardOutput) {
    const ToolResult help = runConverter({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("Usage: rvconvert [OPTION]... MODEL\n", 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    const ToolResult version = runConverter({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "rvconvert " VELMORAK_VERSION "\n");
}

// The height advised for a character is that of the game's own, the same in
// --help, in the manual page and in the README: every "height" followed by
// a number there says 1.235.
TEST(RvconvertCli, EveryGuideAdvisesTheGamesOwnHeight) {
    // All three texts are gathered before the loop. The two files are read from the source tree,
    // whose path is compiled in, so the test does not depend on the folder it is run from.
    const struct {
        const char* where;
        std::string text;
    } guides[] = {
        {"--help", runConverter({"--help"}).out},
        {"README.md", readText(std::string(VELMORAK_SOURCE_DIR) + "/README.md")},
        {"dist/rvconvert.1", readText(std::string(VELMORAK_SOURCE_DIR) + "/dist/rvconvert.1")},
    };
    for (const auto& guide : guides) {
        int advised = 0;
        for (std::size_t at = guide.text.find("height "); at != std::string::npos;
             at = guide.text.find("height ", at + 1)) {
            // "height " is seven characters long, so this is the character after the blank. If the
            // match ends the text, the index equals the string's size and reads as '\0', which the
            // next line skips like any other non-digit.
            const char next = guide.text[at + 7];
            if (next < '0' || next > '9') continue;
            ++advised;
            // Twelve characters are the seven of "height " and the five of "1.235".
            EXPECT_EQ(guide.text.substr(at, 12), "height 1.235") << guide.where;
        }
        // Without this count, a guide that gives no height at all would pass, since the loop would
        // have nothing to compare.
        EXPECT_GT(advised, 0) << guide.where;
    }
}

// The parameter is the whole argument list of one run, without the program's name.
class RvconvertUsage : public testing::TestWithParam<std::vector<std::string>> {};

// A usage error is told apart from a failed conversion by its exit code, 2 instead of 1. It prints
// exactly two lines on standard error, the reason and the hint, and nothing on standard output.
TEST_P(RvconvertUsage, ErrorsExitWithTwoAndPointToHelp) {
    const ToolResult run = runConverter(GetParam());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0].rfind("rvconvert: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "Try 'rvconvert --help' for more information.");
}

// The empty list is a run without a model. The other rows are an unknown option, an option without
// its value, an axis that does not exist and a second model. The test makes no a.glb, and a
// missing model ends in 1, so the expected 2 also shows that the arguments are judged first.
INSTANTIATE_TEST_SUITE_P(Table, RvconvertUsage,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--nope", "a.glb"},
                                         std::vector<std::string>{"a.glb", "--height"},
                                         std::vector<std::string>{"a.glb", "--up", "+Q"},
                                         std::vector<std::string>{"a.glb", "b.glb"}));

// The two quads share the edge between vertices 1 and 4 but have different normals. The six
// positions therefore become eight vertices, four for each quad, and each material gives one
// surface.
TEST(RvconvertCli, AStaticObjBecomesAStaticMeshWithItsImages) {
    ScratchDir dir;
    writeText(dir / "crate.obj",
              "mtllib crate.mtl\n"
              "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 -1\nv 0 1 -1\n"
              "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
              "vn 0 0 1\nvn -1 0 0\n"
              "usemtl wood\nf 1/1/1 2/2/1 3/3/1 4/4/1\n"
              "usemtl metal\nf 5/1/2 1/2/2 4/3/2 6/4/2\n");
    // One texture is given by a Windows path that does not exist here. The run is expected to find
    // wood.png beside the model by the last part of that path, and to store only that part as the
    // surface's texture name.
    writeText(dir / "crate.mtl", "newmtl wood\nmap_Kd C:\\art\\wood.png\nnewmtl metal\nmap_Kd metal.tga\n");
    writeText(dir / "wood.png", pngImage(150, 100, 50));
    writeText(dir / "metal.tga", tgaImage(90, 90, 100));
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);

    const ToolResult run = runConverter({"crate.obj", "-o", "out/Crate.rvm"}, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("wrote out/Crate.rvm: 2 surface(s), 8 vertices, static"), std::string::npos) << run.out;
    // No --images is given, so the pictures go to an "images" folder beside the mesh. The two
    // checks that follow compare their bytes, which must arrive unchanged.
    EXPECT_EQ(filesIn(dir / "out"), (std::vector<std::string>{"Crate.rvm", "images"}));
    EXPECT_EQ(readText(dir / "out/images/wood.png"), pngImage(150, 100, 50));
    EXPECT_EQ(readText(dir / "out/images/metal.tga"), tgaImage(90, 90, 100));

    // The result is loaded through rv::Mesh, so what is checked is the file as that class reads it
    // and not only the converter's own report.
    rv::Mesh mesh(dir / "out/Crate.rvm", nullptr);
    EXPECT_EQ(mesh.numInfluence, 0u);
    ASSERT_EQ(mesh.numSurfaces, 2u);
    for (unsigned s = 0; s < mesh.numSurfaces; ++s) {
        const rv::Surface& surface = mesh.surfaces[s];
        const std::string texture = surface.texturename;
        EXPECT_TRUE(texture == "wood.png" || texture == "metal.tga") << texture;
        ASSERT_EQ(surface.numFaces, 2u);  // each quad in two triangles
        for (unsigned f = 0; f < surface.numFaces; ++f) {
            ASSERT_EQ(surface.faces[f].numIndices, 3u);
            const rv::SuperVertex* v[3];
            for (int i = 0; i < 3; ++i) v[i] = &surface.superVerts[surface.faces[f].indices[i]];
            const aiVector3D e1(v[1]->x - v[0]->x, v[1]->y - v[0]->y, v[1]->z - v[0]->z);
            const aiVector3D e2(v[2]->x - v[0]->x, v[2]->y - v[0]->y, v[2]->z - v[0]->z);
            // The cross product of two edges points to the side from which the corners run
            // counter-clockwise, and its dot product with the first corner's vector must be
            // positive. For the wood quad as written in the OBJ, edges (1,0,0) and (1,1,0) give
            // (0,0,1), and with the normal (0,0,1) the result is 1. Swapped corners would give -1,
            // and a triangle without area 0, so both fail.
            EXPECT_GT((e1 ^ e2) * aiVector3D(v[0]->a, v[0]->b, v[0]->c), 0.0f) << "face " << f << " of " << texture;
        }
    }
}

TEST(RvconvertCli, ClipsAreChosenAndRenamedForTheGame) {
    TestCharacter ch = makeTubeCharacter();
    // The list on the right copies the animations before the assignment replaces ch.clips, so
    // reading the old clips here is well defined. Idle and Dance get the 9-frame animation, Run
    // and Cry the 16-frame one, so the frame count of a written file tells which kind of clip it
    // came from.
    ch.clips = {{"Armature|Idle", ch.clips[1].anim}, {"Armature|Run", ch.clips[0].anim},
                {"Armature|Dance", ch.clips[1].anim}, {"Armature|Cry", ch.clips[0].anim},
                {"Armature|Unused", ch.clips[0].anim}};
    ScratchDir dir;
    exportGlb(ch, dir / "hero.glb");
    ASSERT_EQ(mkdir((dir / "mesh").c_str(), 0755), 0);

    const ToolResult list = runConverter({"--list", "hero.glb"}, dir.path());
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("5 clips"), std::string::npos) << list.out;
    // Sixteen keyframes have fifteen steps between them, so one second means 15 keyframes a
    // second. The name to be written is the clip's name without the part up to the '|'.
    EXPECT_NE(list.out.find("  1: 'Armature|Run'  1.000 s  16 keyframes  (writes Run)"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("\n3 bones: root hip knee\n"), std::string::npos) << list.out;
    EXPECT_EQ(filesIn(dir / "mesh"), std::vector<std::string>{});  // listing writes nothing

    // Clips can be asked for by the short name or by the full one with its prefix, and "Dance"
    // without '=' keeps its short name. "Unused" is not asked for, so no file may appear for it.
    // The images folder is taken from the working folder, which keeps it out of mesh/.
    const ToolResult run = runConverter({"hero.glb", "-o", "mesh/Duke.rvm", "--images", "images", "--clip", "Idle=Still",
                                         "--clip", "Run=Walk", "--clip", "Dance", "--clip", "Armature|Cry=Cry"},
                                        dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(filesIn(dir / "mesh"), (std::vector<std::string>{"Duke.rvm", "Duke_Cry.rva", "Duke_Dance.rva",
                                                               "Duke_Still.rva", "Duke_Walk.rva"}));
    EXPECT_EQ(readAnimFile(dir / "mesh/Duke_Still.rva").frames.size(), 9u);  // was Idle, 9 keyframes
    EXPECT_EQ(readAnimFile(dir / "mesh/Duke_Walk.rva").frames.size(), 16u);  // was Run, 16 keyframes
    EXPECT_EQ(readAnimFile(dir / "mesh/Duke_Walk.rva").numBones, 3u);

    // A clip name that matches nothing fails the whole run, although the mesh itself could be
    // converted.
    const ToolResult missing = runConverter({"hero.glb", "-o", "mesh/Other.rvm", "--clip", "Jump"}, dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    ASSERT_EQ(errorLines(missing).size(), 1u) << missing.err;
    EXPECT_NE(missing.err.find("no clip named 'Jump'"), std::string::npos) << missing.err;
    EXPECT_FALSE(fileExists(dir / "mesh/Other.rvm"));  // nothing is written when a part fails
}

TEST(RvconvertCli, UnnamedClipsAreNumberedAndOneClipCanFillAllFour) {
    // The exporter will not write clips without names: they get
    // placeholders, which are then emptied in the file's JSON.
    TestCharacter ch = makeTubeCharacter();
    ch.clips[0].name = "placeholder0";
    ch.clips[1].name = "placeholder1";
    ScratchDir dir;
    {
        // The scene and the exporter live only in this block; the steps after it work on the file
        // alone.
        const std::unique_ptr<aiScene> scene = sceneFromCharacter(ch);
        Assimp::Exporter exporter;
        ASSERT_EQ(exporter.Export(scene.get(), "gltf2", dir / "hero.gltf"), AI_SUCCESS) << exporter.GetErrorString();
    }
    std::string json = readText(dir / "hero.gltf");
    // The quotes are part of the search text, so the whole JSON string is replaced and an empty
    // string remains in its place. The assertion stops the test if the exporter wrote the name
    // differently.
    for (const std::string placeholder : {"\"placeholder0\"", "\"placeholder1\""}) {
        const std::size_t at = json.find(placeholder);
        ASSERT_NE(at, std::string::npos) << json;
        json.replace(at, placeholder.size(), "\"\"");
    }
    // A text glTF stores no length for its JSON, so the shorter text can be written back as it is.
    // A .glb records that length in its header and its chunk, which would have to be changed too.
    writeText(dir / "hero.gltf", json);

    const ToolResult list = runConverter({"--list", "hero.gltf"}, dir.path());
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // The text starts with a line break and spans both lines, so the two clips must follow each
    // other and start at number 0. Nine keyframes have eight steps, and 8/15 of a second is the
    // 0.533 shown.
    EXPECT_NE(list.out.find("\n  0: ''  1.000 s  16 keyframes  (writes clip0)\n"
                            "  1: ''  0.533 s  9 keyframes  (writes clip1)\n"),
              std::string::npos)
        << list.out;

    // Each --clip is written in another way: a separate value, a value joined by '=', a value
    // joined to the short option, and the default name clip1 instead of the number. In
    // "--clip=0=Walk" the first '=' ends the option's name and the second divides clip from
    // target. The mesh folder does not exist yet, so the run has to make it.
    const ToolResult run = runConverter({"hero.gltf", "-o", "mesh/Duke.rvm", "--images=images", "--clip", "0=Still",
                                         "--clip=0=Walk", "-c1=Dance", "--clip", "clip1=Cry"},
                                        dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(filesIn(dir / "mesh"), (std::vector<std::string>{"Duke.rvm", "Duke_Cry.rva", "Duke_Dance.rva",
                                                               "Duke_Still.rva", "Duke_Walk.rva"}));
    // Both files come from clip 0, so their frames must be equal; using a clip once must not use
    // it up.
    EXPECT_EQ(readAnimFile(dir / "mesh/Duke_Still.rva").frames, readAnimFile(dir / "mesh/Duke_Walk.rva").frames);
    EXPECT_EQ(readAnimFile(dir / "mesh/Duke_Walk.rva").frames.size(), 16u);
    EXPECT_EQ(readAnimFile(dir / "mesh/Duke_Cry.rva").frames.size(), 9u);

    // Clip numbers start at 0, so with two clips 2 is the first number past the end. The message
    // lists the clips there are, with their empty names, and not even the output folder is made.
    const ToolResult beyond = runConverter({"hero.gltf", "-o", "other/Duke.rvm", "--clip", "2=Walk"}, dir.path());
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_EQ(errorLines(beyond), std::vector<std::string>{"rvconvert: hero.gltf: no clip number 2; "
                                                           "the model's clips are 0 '', 1 ''"});
    EXPECT_FALSE(fileExists(dir / "other"));
}

// --list exits 1 exactly when it shows something that cannot be converted,
// and says so on standard error too.
TEST(RvconvertCli, ListExitsOneWhenItShowsWhatCannotBeConverted) {
    ScratchDir dir;
    TestCharacter instant = makeTubeCharacter();
    instant.clips[1].anim.frames.resize(1);  // a single pose: no loop to play
    exportGlb(instant, dir / "instant.glb");
    // The skeleton has 51 bones, and the block below gives weights to bones 1 to 50. Bone 0, the
    // root, has none but is still needed, so merging cannot bring the number down.
    TestCharacter tooMany = characterFromGameFiles({}, {}, 51);
    {
        rvformat::MeshSurface surface;
        for (unsigned b = 1; b < 51; ++b) {
            // Every bone gets a triangle of its own with the corners (b,0), (b+1,0) and (b,1), so
            // no two corners of a face coincide.
            for (int corner = 0; corner < 3; ++corner) {
                rvformat::MeshVertex v;
                v.x = float(b) + (corner == 1), v.y = float(corner == 2), v.c = 1;
                v.weights.assign(50, 0.0f);
                // Weight slot b - 1 belongs to bone b, because the influences are pushed in the
                // same order, starting with bone 1. The loop and the influence list have to stay
                // in step.
                v.weights[b - 1] = 1.0f;
                surface.vertices.push_back(v);
            }
            // Three vertices are added for each bone, so bone b's first one has the index 3 * (b -
            // 1); for b = 3 the face is 6, 7, 8.
            const std::uint32_t first = 3 * (b - 1);
            surface.faces.push_back({{first, first + 1, first + 2}});
            tooMany.mesh.influences.push_back(b);
        }
        tooMany.mesh.surfaces = {surface};
        TestClip clip{"Idle", {}};
        clip.anim.numBones = 51;
        // Three frames are enough for a clip, so the number of bones is the only reason left to
        // refuse this model.
        clip.anim.frames.assign(3, std::vector<rvformat::Matrix16>(51, rvformat::identity()));
        tooMany.clips = {clip};
    }
    exportGlb(tooMany, dir / "many.glb");
    exportGlb(makeTubeCharacter(), dir / "good.glb");

    // The good model comes first to show that --list does not always exit 1. A null err means that
    // standard error may hold nothing but warnings.
    const struct {
        const char* file;
        int exitCode;
        const char* out;  // part of the listing
        const char* err;  // the line on standard error, if any
    } cases[] = {
        {"good.glb", 0, "  1: 'Wave'  0.533 s  9 keyframes  (writes Wave)\n", nullptr},
        {"instant.glb", 1, "  1: 'Wave'  0.000 s  cannot be converted  (writes Wave)\n",
         "rvconvert: instant.glb: clip 1 cannot be converted: shorter than two keyframes"},
        {"many.glb", 1, "\ncannot be converted: the skeleton needs 51 bones",
         "rvconvert: many.glb: the model cannot be converted: the skeleton needs 51 bones"},
    };
    for (const auto& c : cases) {
        const ToolResult run = runConverter({"--list", c.file}, dir.path());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.file;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        const std::vector<std::string> errors = errorLines(run);
        if (!c.err) {
            EXPECT_EQ(errors, std::vector<std::string>{}) << c.file;
        } else {
            ASSERT_EQ(errors.size(), 1u) << run.err;
            // Only the start of the line is compared, so the message may go on after the part
            // given in the table.
            EXPECT_EQ(errors[0].rfind(c.err, 0), 0u) << errors[0];
        }
    }
}

TEST(RvconvertCli, TheBoneLimitIsEnforcedWithAClearMessage) {
    ScratchDir dir;
    // Unweighted bones are merged away...
    TestCharacter fine = characterFromGameFiles({}, {}, 60);
    {
        rvformat::MeshSurface surface;
        // Twenty of the sixty bones get weights. With the root kept as well, 60 - 20 - 1 = 39
        // bones are left to merge, and 21 remain in the written animation.
        for (unsigned b = 1; b <= 20; ++b) {
            for (int corner = 0; corner < 3; ++corner) {
                rvformat::MeshVertex v;
                v.x = float(b) + (corner == 1), v.y = float(corner == 2), v.c = 1;
                v.weights.assign(20, 0.0f);
                v.weights[b - 1] = 1.0f;
                surface.vertices.push_back(v);
            }
            const std::uint32_t first = 3 * (b - 1);
            surface.faces.push_back({{first, first + 1, first + 2}});
            fine.mesh.influences.push_back(b);
        }
        surface.texture = "bones.png";
        fine.mesh.surfaces = {surface};
        TestClip clip{"Idle", {}};
        clip.anim.numBones = 60;
        clip.anim.frames.assign(3, std::vector<rvformat::Matrix16>(60, rvformat::identity()));
        fine.clips = {clip};
    }
    exportGlb(fine, dir / "fine.glb");
    // Without -o the results are named after the model and land in the working folder here, and
    // without --clip the model's clip is written under its own name, as fine_Idle.rva.
    const ToolResult merged = runConverter({"fine.glb"}, dir.path());
    ASSERT_EQ(merged.exitCode, 0) << merged.err;
    EXPECT_NE(merged.err.find("the skeleton has 60 bones; the 39 without weights were merged"), std::string::npos)
        << merged.err;
    EXPECT_EQ(readAnimFile(dir / "fine_Idle.rva").numBones, 21u);

    // ...but more than 49 weighted bones are refused.
    TestCharacter tooMany = fine;
    auto& surface = tooMany.mesh.surfaces[0];
    tooMany.mesh.influences.clear();
    surface.vertices.clear();
    surface.faces.clear();
    // Now bones 1 to 59 all carry weights, so there is nothing to merge and the root makes it 60.
    for (unsigned b = 1; b < 60; ++b) {
        for (int corner = 0; corner < 3; ++corner) {
            rvformat::MeshVertex v;
            v.x = float(b) + (corner == 1), v.y = float(corner == 2), v.c = 1;
            v.weights.assign(59, 0.0f);
            v.weights[b - 1] = 1.0f;
            surface.vertices.push_back(v);
        }
        const std::uint32_t first = 3 * (b - 1);
        surface.faces.push_back({{first, first + 1, first + 2}});
        tooMany.mesh.influences.push_back(b);
    }
    exportGlb(tooMany, dir / "many.glb");
    const ToolResult refused = runConverter({"many.glb"}, dir.path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    // All lines of standard error are compared here, not only the errors, so a warning about
    // merged bones would fail the test too.
    EXPECT_EQ(linesOf(refused.err),
              std::vector<std::string>{"rvconvert: many.glb: the skeleton needs 60 bones in the file (59 that carry "
                                       "weights and the root); the game animates at most 49"});
    EXPECT_FALSE(fileExists(dir / "many.rvm"));
}

// Broken and hostile files: each gives one line naming the file, exit 1,
// and no crash.
struct BrokenFile {
    // Becomes the last part of the test's name, so it has to be unique in the table and may hold
    // only letters, digits and underscores.
    const char* name;
    // The name the contents are written under, which the error line must repeat. It must differ
    // from good.glb, which stays in the same folder.
    const char* file;
    // Receives the bytes of a sound export, which the truncated cases shorten and the others
    // ignore. It is a plain function pointer, so the lambdas in the table cannot capture anything.
    std::string (*contents)(const std::string& goodGlb);
};

std::string cut(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

class RvconvertBrokenFiles : public testing::TestWithParam<BrokenFile> {};

// The sound export is read before the broken file is written, and it stays in the folder. At the
// end the folder must hold just these two files, so any output left behind by the failed run is
// noticed.
TEST_P(RvconvertBrokenFiles, GiveOneLineAndExitOne) {
    ScratchDir dir;
    exportGlb(makeTubeCharacter(), dir / "good.glb");
    const std::string good = readText(dir / "good.glb");
    writeText(dir / GetParam().file, GetParam().contents(good));
    const ToolResult run = runConverter({GetParam().file}, dir.path());
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> errors = errorLines(run);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_EQ(errors[0].rfind(std::string("rvconvert: ") + GetParam().file + ": ", 0), 0u) << errors[0];
    std::vector<std::string> expected = {"good.glb", GetParam().file};
    // The broken file's name can sort before or after good.glb, as cut.gltf and half.glb do, so
    // the expected list is sorted the way filesIn sorts its own.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(dir.path()), expected) << "nothing may be written for a broken file";
}

// The JSON stops inside nested objects and arrays, none of which is closed.
const char* const kCutGltf = R"({"asset":{"version":"2.0"},"meshes":[{"primitives":[{"attributes":{"POSITION":0)";

// A glTF whose accessor claims far more vertices than its buffer holds.
const char* const kLyingGltf = R"({"asset":{"version":"2.0"},
  "buffers":[{"byteLength":36,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}],
  "bufferViews":[{"buffer":0,"byteLength":36}],
  "accessors":[{"bufferView":0,"componentType":5126,"count":100000000,"type":"VEC3","max":[1,1,0],"min":[0,0,0]}],
  "meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],
  "nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})";

// The truncated cases cut a sound .glb at three depths: after its 12-byte header, in the middle,
// and one byte before the end. In the lying glTF, 36 bytes hold three vertices of three 4-byte
// floats, while the accessor claims 100000000, which would take 1.2 GB.
INSTANTIATE_TEST_SUITE_P(
    Table, RvconvertBrokenFiles,
    testing::Values(
        BrokenFile{"Empty", "empty.glb", [](const std::string&) { return std::string(); }},
        BrokenFile{"Noise", "noise.glb", [](const std::string&) { return std::string(300, '\x9c'); }},
        BrokenFile{"TruncatedHeader", "header.glb", [](const std::string& g) { return cut(g, 12); }},
        BrokenFile{"TruncatedHalf", "half.glb", [](const std::string& g) { return cut(g, g.size() / 2); }},
        BrokenFile{"TruncatedLastByte", "last.glb", [](const std::string& g) { return cut(g, g.size() - 1); }},
        BrokenFile{"CutJson", "cut.gltf", [](const std::string&) { return std::string(kCutGltf); }},
        BrokenFile{"LyingAccessor", "lying.gltf", [](const std::string&) { return std::string(kLyingGltf); }},
        BrokenFile{"MissingBuffer", "nobin.gltf", [](const std::string&) {
            // The description agrees with itself, since three vertices of 12 bytes fill the 36
            // bytes, but gone.bin is never written. The absent buffer alone has to cause the
            // failure.
            return std::string(R"({"asset":{"version":"2.0"},"buffers":[{"byteLength":36,"uri":"gone.bin"}],)"
                               R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
                               R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
                               R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
                               R"("nodes":[{"mesh":0}],"scenes":[{"nodes":[0]}],"scene":0})");
        }},
        BrokenFile{"ObjFaceOutOfRange", "bad.obj", [](const std::string&) {
            // OBJ counts vertices from 1, and there are only three, so 9 points past the end.
            return std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
        }},
        BrokenFile{"ObjWithoutFaces", "points.obj", [](const std::string&) {
            // Two points without a face leave nothing to draw, and this too must end as an error,
            // not as an empty mesh.
            return std::string("v 0 0 0\nv 1 0 0\n");
        }},
        BrokenFile{"ColladaCut", "cut.dae", [](const std::string&) {
            // The array announces 900 numbers, but the text ends after four of them, with every
            // element still open.
            return std::string("<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" "
                               "version=\"1.4.1\"><library_geometries><geometry id=\"g\"><mesh><source id=\"s\">"
                               "<float_array id=\"a\" count=\"900\">0 0 0 1");
        }}),
    [](const testing::TestParamInfo<BrokenFile>& info) { return std::string(info.param.name); });

// Files on which the importer itself fails: made from exports of the test
// character, each with one number made hostile.
std::string exported(const std::string& formatId, const std::string& path) {
    // The failure check here is EXPECT_EQ because ASSERT_EQ would need a plain return, which a
    // function that returns a string cannot have. The text is read back so that the caller can
    // change it.
    const std::unique_ptr<aiScene> scene = sceneFromCharacter(makeTubeCharacter());
    Assimp::Exporter exporter;
    EXPECT_EQ(exporter.Export(scene.get(), formatId, path), AI_SUCCESS) << exporter.GetErrorString();
    return readText(path);
}

TEST(RvconvertCli, AnImporterThatCrashesIsReportedOnOneLine) {
    ScratchDir dir;
    // A COLLADA skin whose first joint index is 2^32 - 1.
    std::string dae = exported("collada", dir / "good.dae");
    const std::size_t v = dae.find("<v>");
    ASSERT_NE(v, std::string::npos);
    // The three characters of "<v>" are skipped and the number up to the next blank is replaced,
    // so "<v>0 1" becomes "<v>4294967295 1". The rest of the file stays as exported.
    dae.replace(v + 3, dae.find(' ', v + 3) - (v + 3), "4294967295");
    writeText(dir / "joint.dae", dae);
    const ToolResult run = runConverter({"joint.dae", "-o", "out/Joint.rvm"}, dir.path());
    // The importer's fault must not bring down the converter itself, which has to live on to print
    // its one line and exit with 1.
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    // "crashed on this file (Segmentation fault)"; in a sanitizer build, the
    // sanitizer catches the fault and the child just fails.
    const std::vector<std::string> lines = linesOf(run.err);
    ASSERT_EQ(lines.size(), 1u) << run.err;
    EXPECT_EQ(lines[0].rfind("rvconvert: joint.dae: the model importer ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("; the file is broken or not supported"), std::string::npos) << lines[0];
    EXPECT_FALSE(fileExists(dir / "out"));
}

TEST(RvconvertCli, AnImporterThatAllocatesWithoutEndIsStopped) {
    ScratchDir dir;
    // An FBX whose animation curves all start at 42949672950 (degrees, for
    // the rotations): the importer sets out to fill in the turns between.
    const std::string fbx = exported("fbxa", dir / "good.fbx");
    std::string hostile;
    const std::string marker = "KeyValueFloat: *";
    std::size_t from = 0;
    // Each round copies the text up to the first value after "a: ", puts the large number there
    // and goes on from the comma behind the old value. A list "a: 0,1,2" becomes "a:
    // 42949672950,1,2", so the count given after the marker still holds. In degrees the number is
    // about 119 million turns.
    for (std::size_t at; (at = fbx.find(marker, from)) != std::string::npos;) {
        const std::size_t value = fbx.find("a: ", at) + 3;
        hostile += fbx.substr(from, value - from) + "42949672950";
        from = fbx.find(',', value);
    }
    // Adds what follows the last changed value; without it the file would be cut short and would
    // fail for another reason.
    hostile += fbx.substr(from);
    writeText(dir / "turns.fbx", hostile);
    const ToolResult run = runConverter({"turns.fbx"}, dir.path());
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(linesOf(run.err), std::vector<std::string>{"rvconvert: turns.fbx: the model importer needed more than "
                                                         "1 GiB of memory; the file is broken or far too large"})
        << run.err;
}

TEST(RvconvertCli, FilesThatAreNotThereOrNotFilesAreNamed) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir / "folder.glb").c_str(), 0755), 0);
    const struct { const char* arg; const char* says; } cases[] = {
        {"missing.glb", "rvconvert: missing.glb: cannot open: No such file or directory"},
        {"folder.glb", "rvconvert: folder.glb: is a folder, not a model file"},
    };
    // Each case allows exactly one line, so a warning or a second message for the same fault fails
    // the test.
    for (const auto& c : cases) {
        const ToolResult run = runConverter({c.arg}, dir.path());
        EXPECT_EQ(run.exitCode, 1) << c.arg;
        EXPECT_EQ(linesOf(run.err), std::vector<std::string>{c.says});
    }
}

TEST(RvconvertCli, MissingOutputFoldersAreMadeAndUnwritableOnesAreAFailure) {
    ScratchDir dir;
    exportGlb(makeTubeCharacter(), dir / "tube.glb");
    // Two levels of folders are missing, and both the mesh and its clip must end up in the inner
    // one.
    const ToolResult made = runConverter({"tube.glb", "-o", "new/dir/Tube.rvm"}, dir.path());
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(fileExists(dir / "new/dir/Tube.rvm"));
    EXPECT_TRUE(fileExists(dir / "new/dir/Tube_Wave.rva"));

    writeText(dir / "plain.txt", "not a folder");
    // A plain file stands where the mesh's folder should be, while the image folder "." exists, so
    // only the mesh's folder can cause the error. The run after this one turns the two around.
    const ToolResult run = runConverter({"tube.glb", "-o", "plain.txt/Tube.rvm", "--images", "."}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> errors = errorLines(run);
    ASSERT_EQ(errors.size(), 1u) << run.err;
    EXPECT_EQ(errors[0], "rvconvert: plain.txt: cannot make the folder: Not a directory; nothing written");

    const ToolResult images = runConverter({"tube.glb", "-o", "Tube.rvm", "--images", "plain.txt"}, dir.path());
    EXPECT_EQ(images.exitCode, 1);
    EXPECT_EQ(errorLines(images),
              std::vector<std::string>{"rvconvert: plain.txt: cannot make the folder: Not a directory; nothing written"});
    // The mesh's own folder was fine in the last run, yet nothing may be written once the image
    // folder fails.
    EXPECT_FALSE(fileExists(dir / "Tube.rvm"));
}

// Whether some process waits for the flock on the file with this inode.
bool someoneWaitsFor(ino_t inode) {
    // Linux lists a lock's waiters here in lines marked with "->", and names the file by device
    // and inode, with the inode last. If the list cannot be opened, the answer is false.
    std::ifstream locks("/proc/locks");
    // The colon before and the blank after make the whole number match, so inode 12 is not found
    // in 312 or 123.
    const std::string tail = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find("-> FLOCK") != std::string::npos && line.find(tail) != std::string::npos) return true;
    return false;
}

// A second run into a folder waits for the first, and then sees what the
// first wrote: it never mixes its files with the other's.
TEST(RvconvertCli, TwoRunsIntoOneFolderTakeTurns) {
    ScratchDir dir;
    exportGlb(makeTubeCharacter(), dir / "tube.glb");
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    // This test is the first run, holding the folder's lock as a run does.
    const std::string lockPath = dir / "out/.rvconvert.lock";
    // The lock is taken before the second run starts, so that run cannot get there first.
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    struct stat info;
    ASSERT_EQ(fstat(lock, &info), 0);

    ToolResult second;
    // The thread writes second, so it may be read only after the join. No assertion that returns
    // early may stand in between, because destroying a thread that was not joined ends the whole
    // program.
    std::thread run([&] { second = runConverter({"tube.glb", "-o", "out/Tube.rvm"}, dir.path()); });
    bool waiting = false;
    for (int i = 0; i < 6000 && !waiting; ++i) {  // up to a minute for the run to reach the lock
        waiting = someoneWaitsFor(info.st_ino);
        if (!waiting) usleep(10000);
    }
    // The order matters. The mesh is written while the lock is still held, so the second run must
    // find it, and the lock file is removed before close lets that run go on. Removed later, it
    // might already be in use by the second run.
    writeText(dir / "out/Tube.rvm", "the first run's mesh");
    unlink(lockPath.c_str());
    close(lock);
    run.join();
    // Checked only after the join, since a failure returns from the test. If the wait was never
    // seen, the checks below would not prove that the runs took turns.
    ASSERT_TRUE(waiting) << "the second run never waited for the lock";

    EXPECT_EQ(second.exitCode, 1) << second.err;
    EXPECT_EQ(errorLines(second),
              std::vector<std::string>{"rvconvert: out/Tube.rvm: already there; nothing written (--force replaces it)"});
    EXPECT_EQ(readText(dir / "out/Tube.rvm"), "the first run's mesh");
    // The clip's name was still free, but the mesh that is already there stops the whole run, so
    // the two runs' files are not mixed.
    EXPECT_FALSE(fileExists(dir / "out/Tube_Wave.rva"));
    EXPECT_FALSE(fileExists(lockPath));
}

}  // namespace
