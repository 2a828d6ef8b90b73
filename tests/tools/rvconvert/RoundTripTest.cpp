// Round trips through standard formats: a character in the game's own files
// is exported by assimp's exporter, brought back by rvconvert, and skinned by
// the game's model; the poses at several keyframes of every clip must match.

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include <assimp/Exporter.hpp>

#include "skeletal/Mesh.h"
#include "tests/tools/rvconvert/PoseCheck.h"
#include "tests/tools/rvconvert/TestCharacter.h"
#include "tests/tools/rvconvert/ToolRun.h"

namespace {

// Given to comparePoses, which applies it to positions and ten times as much, 2e-3, to the
// components of normals.
constexpr float kTolerance = 2e-4f;

// The names follow the pattern that expectSamePoses rebuilds, such as Tube.rvm and Tube_Walk.rva.
// A failed ASSERT leaves only this helper, and the calling test goes on.
void writeGameFiles(const TestCharacter& ch, const std::string& dir, const std::string& stem) {
    ASSERT_TRUE(rvformat::writeFile(dir + "/" + stem + ".rvm", rvformat::encodeMesh(ch.mesh)));
    for (const TestClip& clip : ch.clips)
        ASSERT_TRUE(rvformat::writeFile(dir + "/" + stem + "_" + clip.name + ".rva", rvformat::encodeAnim(clip.anim)));
}

void exportScene(const TestCharacter& ch, const std::string& formatId, const std::string& path) {
    const std::unique_ptr<aiScene> scene = sceneFromCharacter(ch);
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene.get(), formatId, path), AI_SUCCESS) << exporter.GetErrorString();
}

// rvinfo, the game's file inspector, finds nothing wrong with the files.
void expectRvinfoFindsNoProblem(const std::vector<std::string>& files) {
    std::vector<std::string> args = {"--quiet"};
    args.insert(args.end(), files.begin(), files.end());
    // The verdict is the exit code alone; the program's output is attached to explain a failure.
    const ToolResult run = runProgram(RVINFO_PATH, args);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

// Compares the poses of every clip at its first, middle and last keyframe.
void expectSamePoses(const TestCharacter& ch, const std::string& originalDir, const std::string& convertedDir,
                     const std::string& stem) {
    for (const TestClip& clip : ch.clips) {
        SCOPED_TRACE("clip " + clip.name);
        const std::string original = originalDir + "/" + stem + "_" + clip.name + ".rva";
        const std::string converted = convertedDir + "/" + stem + "_" + clip.name + ".rva";
        // Stops before poseAt would be handed a file that the converter did not write.
        ASSERT_TRUE(fileExists(converted));
        const unsigned frames = static_cast<unsigned>(clip.anim.frames.size());
        // readAnimFile returns no frames for a file it cannot read and fewer for a truncated one,
        // so this catches both as well as a wrong length.
        ASSERT_EQ(readAnimFile(converted).frames.size(), frames);
        // Keyframe 0 is outside poseAt's range, so 1 is the first. A clip of 16 keyframes is
        // checked at 1, 8 and 15, and one of 2 keyframes at 1 three times. The clip needs at least
        // 2.
        for (unsigned k : {1u, frames / 2, frames - 1}) {
            SCOPED_TRACE("keyframe " + std::to_string(k));
            // Both sides go through the same skinning code, so a difference comes from the files
            // and not from two ways of computing a pose.
            EXPECT_EQ(comparePoses(poseAt(originalDir + "/" + stem + ".rvm", original, k),
                                   poseAt(convertedDir + "/" + stem + ".rvm", converted, k), kTolerance),
                      "");
        }
    }
}

// The id selects assimp's exporter and also names the test case; the extension goes on the file.
// The two can differ, as with "glb2" and "glb".
struct Format {
    const char* id;
    const char* extension;
};

class RoundTrip : public testing::TestWithParam<Format> {};

// The original game files and the exported model start from the same character. The model is
// converted into a folder of its own, and the poses of the two sets are then compared.
TEST_P(RoundTrip, SkinnedPosesOfEveryClipComeBack) {
    ScratchDir dir;
    const TestCharacter ch = makeTubeCharacter();
    writeGameFiles(ch, dir.path(), "Tube");
    const std::string model = dir / (std::string("tube.") + GetParam().extension);
    exportScene(ch, GetParam().id, model);
    // The two images differ in content, so the byte comparison at the end would notice if they
    // were swapped.
    writeText(dir / "skin.png", pngImage(200, 150, 120));  // beside the model
    ASSERT_EQ(mkdir((dir / "textures").c_str(), 0755), 0);
    writeText(dir / "textures/cloth.tga", tgaImage(20, 40, 60));  // below it, as the model names it
    // Original and converted files share the stem "Tube", so the converter needs another folder to
    // avoid overwriting what it is compared with.
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);

    // Poses are matched by bind position within 1e-4, so the model's height must stay as exported
    // for vertices to be found.
    const ToolResult run = runConverter({model, "-o", dir / "out/Tube.rvm", "--no-floor"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectSamePoses(ch, dir.path(), dir / "out", "Tube");
    expectRvinfoFindsNoProblem({dir / "out/Tube.rvm", dir / "out/Tube_Walk.rva", dir / "out/Tube_Wave.rva"});

    // With no --images option the converter puts the images in a folder beside the mesh. They must
    // arrive byte for byte, not merely decode to the same picture.
    EXPECT_EQ(readText(dir / "out/images/skin.png"), pngImage(200, 150, 120));
    EXPECT_EQ(readText(dir / "out/images/cloth.tga"), tgaImage(20, 40, 60));
    // Loading the result with the game's own mesh class shows that the game can read the file,
    // which a check with rvformat would not.
    rv::Mesh mesh(dir / "out/Tube.rvm", nullptr);
    ASSERT_EQ(mesh.numSurfaces, 2u);
    for (unsigned s = 0; s < mesh.numSurfaces; ++s) {
        const std::string name = mesh.surfaces[s].texturename;
        EXPECT_TRUE(name == "skin.png" || name == "cloth.tga") << name;  // base names only
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so a format id used here
// must keep to them.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         testing::Values(Format{"glb2", "glb"}, Format{"gltf2", "gltf"}),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.id); });

// The other standard formats, through assimp's exporters: the bind-pose mesh
// comes back in each (their exporters do not keep clip timing faithfully,
// so the clips are checked through glTF above).
class MeshRoundTrip : public testing::TestWithParam<Format> {};

// With --static the skeleton is left out, so the mesh must have no influences and its vertices are
// compared in their bind positions.
TEST_P(MeshRoundTrip, TheBindPoseMeshComesBack) {
    ScratchDir dir;
    const TestCharacter ch = makeTubeCharacter();
    const std::string model = dir / (std::string("tube.") + GetParam().extension);
    exportScene(ch, GetParam().id, model);
    writeText(dir / "skin.png", pngImage(200, 150, 120));
    ASSERT_EQ(mkdir((dir / "textures").c_str(), 0755), 0);
    writeText(dir / "textures/cloth.tga", tgaImage(20, 40, 60));
    const ToolResult run = runConverter({model, "-o", dir / "Tube.rvm", "--static", "--no-floor"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    rv::Mesh mesh(dir / "Tube.rvm", nullptr);
    EXPECT_EQ(mesh.numInfluence, 0u);
    ASSERT_EQ(mesh.numSurfaces, 2u);
    for (const rvformat::MeshSurface& want : ch.mesh.surfaces) {
        // When the path has no slash, rfind gives npos and adding 1 wraps to 0, which keeps the
        // whole name.
        const std::string texture = want.texture.substr(want.texture.rfind('/') + 1);
        const rv::Surface* have = nullptr;
        for (unsigned s = 0; s < mesh.numSurfaces; ++s)
            if (texture == mesh.surfaces[s].texturename) have = &mesh.surfaces[s];
        ASSERT_NE(have, nullptr) << texture;
        EXPECT_EQ(have->numFaces, want.faces.size()) << texture;
        // Formats that keep a vertex per face corner have them joined again.
        EXPECT_EQ(have->numVerts, want.vertices.size()) << texture;
        for (const rvformat::MeshVertex& v : want.vertices) {
            bool found = false;
            for (unsigned i = 0; i < have->numVerts && !found; ++i) {
                const rv::SuperVertex& h = have->superVerts[i];
                // The last term is the dot product of the normals. For unit normals, a value
                // within 1e-3 of 1 allows an angle of about 2.5 degrees.
                found = std::fabs(h.x - v.x) < 1e-4f && std::fabs(h.y - v.y) < 1e-4f && std::fabs(h.z - v.z) < 1e-4f &&
                        std::fabs(h.u - v.u) < 1e-4f && std::fabs(h.v - v.v) < 1e-4f &&
                        std::fabs(h.a * v.a + h.b * v.b + h.c * v.c - 1.0f) < 1e-3f;
            }
            EXPECT_TRUE(found) << texture << ": no vertex at (" << v.x << ", " << v.y << ", " << v.z << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, MeshRoundTrip,
                         testing::Values(Format{"collada", "dae"}, Format{"fbxa", "fbx"}, Format{"obj", "obj"},
                                         Format{"glb2", "glb"}),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.id); });

// The game's own character, as the asset generator makes it.
TEST(RoundTripGameCharacter, DukeComesBackWithItsFourClips) {
    const std::string meshDir = VELMORAK_ASSET_DIR "/mesh";
    ASSERT_TRUE(fileExists(meshDir + "/Duke.rvm")) << "the game's assets are not generated in " << meshDir;

    // The character is rebuilt from the mesh as the game loads it: the loops below copy its raw
    // arrays into the structures that the exporter helper takes.
    rv::Mesh duke(meshDir + "/Duke.rvm", nullptr);
    rvformat::MeshData mesh;
    mesh.influences.assign(duke.influences, duke.influences + duke.numInfluence);
    unsigned numBones = 0;
    // Bones are numbered from 0, so influences 1, 4 and 7 need 8 bones. Bones that carry no weight
    // are missed here, and the clips raise the count further down.
    for (unsigned bone : mesh.influences) numBones = std::max(numBones, bone + 1);
    for (unsigned s = 0; s < duke.numSurfaces; ++s) {
        const rv::Surface& in = duke.surfaces[s];
        rvformat::MeshSurface out;
        out.texture = in.texturename;
        for (unsigned v = 0; v < in.numVerts; ++v) {
            const rv::SuperVertex& sv = in.superVerts[v];
            rvformat::MeshVertex vertex;
            vertex.x = sv.x, vertex.y = sv.y, vertex.z = sv.z, vertex.a = sv.a, vertex.b = sv.b, vertex.c = sv.c;
            vertex.u = sv.u, vertex.v = sv.v;
            // A vertex may come without weights; otherwise its array holds one weight per
            // influence slot of the mesh.
            if (sv.weights) vertex.weights.assign(sv.weights, sv.weights + duke.numInfluence);
            out.vertices.push_back(vertex);
        }
        for (unsigned f = 0; f < in.numFaces; ++f)
            out.faces.push_back({{in.faces[f].indices, in.faces[f].indices + in.faces[f].numIndices}});
        mesh.surfaces.push_back(out);
    }
    std::vector<TestClip> clips;
    for (const char* name : {"Still", "Walk", "Dance", "Cry"}) {
        TestClip clip{name, readAnimFile(meshDir + "/Duke_" + name + ".rva")};
        // Two keyframes are the least that expectSamePoses can work with, and an unreadable clip,
        // which has none, stops here by name.
        ASSERT_GE(clip.anim.frames.size(), 2u) << name;
        numBones = std::max(numBones, clip.anim.numBones);
        clips.push_back(clip);
    }
    const TestCharacter ch = characterFromGameFiles(mesh, clips, numBones);

    ScratchDir dir;
    exportScene(ch, "glb2", dir / "hero.glb");
    for (const rvformat::MeshSurface& surface : mesh.surfaces)  // its images beside it
        writeText(dir / surface.texture, readText(VELMORAK_ASSET_DIR "/images/" + surface.texture));
    ASSERT_EQ(mkdir((dir / "mesh").c_str(), 0755), 0);
    // Floor handling stays at its default here. Vertices are still matched by bind position within
    // 1e-4, so it must leave Duke where he stands. The output name Duke.rvm also supplies the
    // prefix of the clip files checked below.
    const ToolResult run = runConverter({dir / "hero.glb", "-o", dir / "mesh/Duke.rvm", "--images", dir / "images",
                                         "--clip", "Still", "--clip", "Walk", "--clip", "Dance", "--clip", "Cry"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    expectSamePoses(ch, meshDir, dir / "mesh", "Duke");
    std::vector<std::string> files = {dir / "mesh/Duke.rvm"};
    for (const TestClip& clip : clips) files.push_back(dir / ("mesh/Duke_" + clip.name + ".rva"));
    expectRvinfoFindsNoProblem(files);
}

}  // namespace
