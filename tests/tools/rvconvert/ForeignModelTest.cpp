// rvconvert on files as other tool chains write them, run as a modder runs
// it: surfaces without images, image paths that lead out of the model's
// folder, images that do not decode, files already in the way, glTF files
// with syntax errors, bad GLB chunks, skins without inverse bind matrices and
// weights that are not numbers. One table; each case makes its own files.

#include <gtest/gtest.h>

#include <cmath>
#include <dirent.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/PngFixtures.h"
#include "tests/tools/rvconvert/GltfFixture.h"
#include "tools/rvconvert/ImageCodec.h"
#include "skeletal/Mesh.h"
#include "tests/tools/rvconvert/PoseCheck.h"
#include "tests/tools/rvconvert/ToolRun.h"

namespace {

// Lists the files under dir, subfolders included, as sorted paths relative to the first dir, such
// as "images/a.png". Folders are not listed themselves, so an empty one leaves no trace, and a dir
// that cannot be opened gives an empty list and no error.
std::vector<std::string> filesBelow(const std::string& dir, const std::string& prefix = "") {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            struct stat info;
            // lstat looks at the link itself, so a symbolic link to a folder is listed by name and
            // not entered; the walk cannot leave dir or go in a circle through one. A name that
            // lstat fails on is listed too.
            if (lstat((dir + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                for (const std::string& inner : filesBelow(dir + "/" + name, prefix + name + "/")) names.push_back(inner);
            } else {
                names.push_back(prefix + name);
            }
        }
        closedir(d);
    }
    // readdir promises no order, and the callers compare whole lists with ==.
    std::sort(names.begin(), names.end());
    return names;
}

// Loads the mesh file through rv::Mesh and gives each surface's texture name in surface order.
// Comparing the result with a list of one name therefore also checks that the mesh has one
// surface.
std::vector<std::string> textures(const std::string& meshPath) {
    rv::Mesh mesh(meshPath, nullptr);
    std::vector<std::string> names;
    for (unsigned s = 0; s < mesh.numSurfaces; ++s) names.push_back(mesh.surfaces[s].texturename);
    return names;
}

std::string png(unsigned char r, unsigned char g, unsigned char b) { return pngImage(r, g, b); }

// Reads four bytes as a little-endian number, the order GLB uses, from the highest byte down. The
// bytes 10 01 00 00 (hex) make v 0, 0, 1 and then 0x110, which is 272. The cast to unsigned char
// keeps a byte of 0x80 or more from being sign-extended over the higher bits. at + 3 must lie
// within bytes.
std::uint32_t u32At(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Where the GLB's binary chunk begins, and its length.
std::size_t binChunkAt(const std::string& glb) { return 20 + u32At(glb, 12); }

// An untextured red material; a textured blue one.
const std::string kRed = gltfMaterial(1, 0, 0, false);
// Refers to texture 0, so a model with this material must set images too; document() writes the
// texture along with them. The colour itself reaches the output when the image cannot be used.
const std::string kBlue = gltfMaterial(0, 0.5f, 1, true);

// The uri goes into the JSON as it stands, so the caller must already have escaped a backslash or
// a quote in it.
std::string texturedModel(const std::string& uri) {
    GltfModel m;
    m.material = kBlue;
    m.images = "[{\"uri\": \"" + uri + "\"}]";
    return gltfText(m);
}

// One row of the table, filled by position, so the order of the fields matters to the rows below.
// The two functions return void because gtest's ASSERT_ macros leave with a plain return; a failed
// one ends that function, not the test around it.
struct ModelCase {
    const char* name;
    // Makes the files in dir (the model goes in dir/model/ unless said).
    std::function<void(const ScratchDir& dir)> setUp;
    // The paths are relative and the converter is started in dir, so its messages name files as
    // the case does (model/m.gltf) and can be compared exactly, whatever the scratch folder is
    // called.
    std::vector<std::string> args;  // run in dir
    int exitCode;
    std::vector<std::string> errLines;  // standard error, exactly
    // Checks what is in dir afterwards.
    std::function<void(const ScratchDir& dir)> check;
};

class RvconvertForeignModels : public testing::TestWithParam<ModelCase> {};

// Runs one case in its own scratch folder: setUp writes the input, the converter runs, exit code
// and messages are compared, and check looks at the files. The scan for staging files comes last,
// so that it also covers a converter run made by check itself.
TEST_P(RvconvertForeignModels, ConvertAsTheCaseSays) {
    const ModelCase& c = GetParam();
    ScratchDir dir;
    // The setUp functions write straight into model/. The folder out/ is not made here: cases that
    // need something in it make it themselves, and in the others a successful run has to create
    // it.
    ASSERT_EQ(mkdir((dir / "model").c_str(), 0755), 0);
    c.setUp(dir);
    const ToolResult run = runConverter(c.args, dir.path());
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_EQ(linesOf(run.err), c.errLines);
    if (c.exitCode != 0) {
        EXPECT_EQ(run.out, "");
    }
    c.check(dir);
    // Looks through the whole scratch folder, model/ included. The text is searched for in the
    // relative path, so a file inside a staging folder is found by the folder's name.
    for (const std::string& file : filesBelow(dir.path()))
        EXPECT_EQ(file.find(".rvconvert-"), std::string::npos) << "staging left behind: " << file;
}

// The M of out/M.rvm returns in other names the cases expect: a colour image is M_colour_ with six
// hex digits, and the clip Idle becomes M_Idle.rva.
const std::vector<std::string> kToOut = {"model/m.gltf", "-o", "out/M.rvm"};
// Demands silence: a case with this list fails if the converter prints even a warning.
const std::vector<std::string> kNoErrors = {};

// Only the model's own files are there: nothing was written.
void nothingWritten(const ScratchDir& dir) { EXPECT_FALSE(fileExists(dir / "out/M.rvm")); }

// The mesh's one surface draws in the blue of kBlue: its linear 0.5 is 188 in sRGB.
void drawnInBlue(const ScratchDir& dir) {
    // By the sRGB curve 0.5 becomes 1.055 * 0.5^(1/2.4) - 0.055 = 0.7354; times 255 that is 187.5,
    // rounded up to 188, or bc in hex. 0 and 1 stay at the ends, hence 00bcff.
    EXPECT_EQ(textures(dir / "out/M.rvm"), std::vector<std::string>{"M_colour_00bcff.png"});
    // The colour image must be the one file in the folder, so an image that was refused or did not
    // decode was not copied there either.
    EXPECT_EQ(filesBelow(dir / "out/images"), std::vector<std::string>{"M_colour_00bcff.png"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, RvconvertForeignModels,
    testing::Values(
        // A surface without an image draws in its colour: a small PNG of it.
        ModelCase{"UntexturedSurfaceGetsItsColour",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      m.material = kRed;
                      writeText(d / "model/m.gltf", gltfText(m));
                  },
                  kToOut, 0, kNoErrors,
                  [](const ScratchDir& d) {
                      EXPECT_EQ(textures(d / "out/M.rvm"), std::vector<std::string>{"M_colour_ff0000.png"});
                      const std::vector<std::uint8_t> red = rvconvert::ImageCodec::solidPng(255, 0, 0);
                      EXPECT_EQ(readText(d / "out/images/M_colour_ff0000.png"), std::string(red.begin(), red.end()));
                  }},
        // glTF's base colour factors are linear; the swatch is written in sRGB.
        ModelCase{"LinearBaseColourIsWrittenInSrgb",
                  [](const ScratchDir& d) {
                      // Traced through the sRGB curve, 0.590 gives 0.792 or 202 (ca), 0.291 gives
                      // 0.576 or 147 (93) and 0.038 gives 0.215 or 55 (37). Without the curve they
                      // would be 150, 74 and 10.
                      GltfModel m;
                      m.material = gltfMaterial(0.590f, 0.291f, 0.038f, false);
                      writeText(d / "model/m.gltf", gltfText(m));
                  },
                  kToOut, 0, kNoErrors,
                  [](const ScratchDir& d) {
                      EXPECT_EQ(textures(d / "out/M.rvm"), std::vector<std::string>{"M_colour_ca9337.png"});
                  }},
        ModelCase{"NoMaterialAtAllIsWhite",
                  [](const ScratchDir& d) { writeText(d / "model/m.gltf", gltfText(GltfModel{})); },
                  kToOut, 0, kNoErrors,
                  [](const ScratchDir& d) {
                      // glTF's base colour factor is 1, 1, 1, 1 where no material gives another,
                      // and 1 is 255 in sRGB too.
                      EXPECT_EQ(textures(d / "out/M.rvm"), std::vector<std::string>{"M_colour_ffffff.png"});
                  }},
        // Image paths: only inside the model's folder.
        ModelCase{"PathUpAndOutIsNotFollowed",
                  [](const ScratchDir& d) {
                      writeText(d / "secret.png", png(1, 1, 1));
                      writeText(d / "model/m.gltf", texturedModel("../secret.png"));
                  },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: image '../secret.png' is not in the model's folder or below it; "
                   "its surface is drawn in its colour"},
                  drawnInBlue},
        ModelCase{"AbsolutePathOutsideIsNotRead",
                  [](const ScratchDir& d) { writeText(d / "model/m.gltf", texturedModel("/etc/hostname")); },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: image '/etc/hostname' is not in the model's folder or below it; "
                   "its surface is drawn in its colour"},
                  drawnInBlue},
        ModelCase{"ManyLevelsUpIsNotFollowed",
                  [](const ScratchDir& d) {
                      // At the root, .. stays at the root, so more steps up than the scratch
                      // folder is deep still lead to /etc/passwd.
                      writeText(d / "model/m.gltf", texturedModel("../../../../../../../../../etc/passwd"));
                  },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: image '../../../../../../../../../etc/passwd' is not in the "
                   "model's folder or below it; its surface is drawn in its colour"},
                  drawnInBlue},
        ModelCase{"SymbolicLinkOutOfTheFolderIsNotFollowed",
                  [](const ScratchDir& d) {
                      writeText(d / "outside.png", png(1, 2, 3));
                      // A link's target is read from the link's own folder, so from model/ this
                      // leads to outside.png in the scratch folder. The URI has no .. in it; the
                      // way out shows once the link is resolved.
                      ASSERT_EQ(symlink("../outside.png", (d / "model/skin.png").c_str()), 0);
                      writeText(d / "model/m.gltf", texturedModel("skin.png"));
                  },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: image 'skin.png' is not in the model's folder or below it; "
                   "its surface is drawn in its colour"},
                  drawnInBlue},
        ModelCase{"PathFromAnotherMachineIsFoundByItsBaseName",
                  [](const ScratchDir& d) {
                      ASSERT_EQ(mkdir((d / "model/textures").c_str(), 0755), 0);
                      writeText(d / "model/textures/Skin.png", png(10, 200, 30));
                      // Four backslashes in this source are two in the JSON and one in the path
                      // that is read from it. The base name skin.png must then match Skin.png, in
                      // a subfolder and with a capital letter.
                      writeText(d / "model/m.gltf", texturedModel("C:\\\\Users\\\\artist\\\\tex\\\\skin.png"));
                  },
                  kToOut, 0, kNoErrors,
                  [](const ScratchDir& d) {
                      // The output takes its spelling from the URI, skin.png, not from the file
                      // that was found, Skin.png.
                      EXPECT_EQ(textures(d / "out/M.rvm"), std::vector<std::string>{"skin.png"});
                      EXPECT_EQ(readText(d / "out/images/skin.png"), png(10, 200, 30));
                  }},
        ModelCase{"RelativePathThatStaysInsideIsUsed",
                  [](const ScratchDir& d) {
                      // Folder a has to exist for the file system to walk a/.., and it holds a
                      // skin.png in another colour, so the check can tell which of the two was
                      // taken.
                      ASSERT_EQ(mkdir((d / "model/a").c_str(), 0755), 0);
                      ASSERT_EQ(mkdir((d / "model/b").c_str(), 0755), 0);
                      writeText(d / "model/a/skin.png", png(1, 1, 1));
                      writeText(d / "model/b/skin.png", png(2, 2, 2));
                      writeText(d / "model/m.gltf", texturedModel("a/../b/skin.png"));
                  },
                  kToOut, 0, kNoErrors,
                  [](const ScratchDir& d) { EXPECT_EQ(readText(d / "out/images/skin.png"), png(2, 2, 2)); }},
        // Every other file the importer opens: only inside the model's
        // folder. The outside bytes are a good buffer, so that reading them
        // would convert.
        ModelCase{"BufferUpAndOutIsRefused",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      m.bufferUri = "../secret.bin";
                      // gltfBuffer gives the very bytes the JSON describes, so the place of the
                      // file is all that is wrong with it. Geometry has no substitute as an image
                      // has its colour, so a refused buffer ends the run where a refused image
                      // brings a warning.
                      writeText(d / "secret.bin", gltfBuffer(m));
                      writeText(d / "model/m.gltf", gltfText(m));
                  },
                  kToOut, 1,
                  {"rvconvert: model/m.gltf: 'model/../secret.bin' is outside the model's folder; not read, nothing "
                   "written"},
                  nothingWritten},
        ModelCase{"BufferLinkOutOfTheFolderIsRefused",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      m.bufferUri = "data.bin";
                      writeText(d / "secret.bin", gltfBuffer(m));
                      ASSERT_EQ(symlink("../secret.bin", (d / "model/data.bin").c_str()), 0);
                      writeText(d / "model/m.gltf", gltfText(m));
                  },
                  kToOut, 1,
                  {"rvconvert: model/m.gltf: 'model/data.bin' is outside the model's folder; not read, nothing written"},
                  nothingWritten},
        // glTF reads a URI as relative to the model, so an absolute one is
        // looked for inside the folder, and is not there.
        ModelCase{"AbsoluteBufferPathIsNotRead",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      m.bufferUri = "/etc/hostname";
                      writeText(d / "model/m.gltf", gltfText(m));
                  },
                  kToOut, 1,
                  {"rvconvert: model/m.gltf: cannot read the model: GLTF: could not open referenced file \"/etc/hostname\""},
                  nothingWritten},
        ModelCase{"BufferInsideTheFolderIsRead",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      // With bones the buffer also holds the skin and the clip Idle, so an
                      // M_Idle.rva in the output shows that the animation was read from
                      // parts/data.bin. Set bones before calling gltfBuffer(m), since it decides
                      // what the buffer holds.
                      m.bones = 2;
                      m.bufferUri = "parts/data.bin";
                      ASSERT_EQ(mkdir((d / "model/parts").c_str(), 0755), 0);
                      writeText(d / "model/parts/data.bin", gltfBuffer(m));
                      writeText(d / "model/m.gltf", gltfText(m));
                  },
                  kToOut, 0, kNoErrors,
                  [](const ScratchDir& d) { EXPECT_TRUE(fileExists(d / "out/M_Idle.rva")); }},
        ModelCase{"ObjMaterialLibraryOutOfTheFolderIsRefused",
                  [](const ScratchDir& d) {
                      writeText(d / "paint.mtl", "newmtl Paint\nKd 0.2 0.4 0.6\n");
                      writeText(d / "model/m.obj",
                                "mtllib ../paint.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Paint\nf 1 2 3\n");
                  },
                  {"model/m.obj", "-o", "out/M.rvm"}, 1,
                  {"rvconvert: model/m.obj: 'model/../paint.mtl' is outside the model's folder; not read, nothing "
                   "written"},
                  nothingWritten},
        // Images that do not decode.
        ModelCase{"BrokenDataUri",
                  [](const ScratchDir& d) { writeText(d / "model/m.gltf", texturedModel("data:image/png;base64,AAAA")); },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: embedded image 0 (M_0.png) does not decode: not a PNG, JPEG, "
                   "TGA or BMP image; its surface is drawn in its colour"},
                  drawnInBlue},
        ModelCase{"CorruptEmbeddedPng",
                  [](const ScratchDir& d) {
                      std::string bad = png(5, 5, 5);
                      // A PNG ends in a 12-byte IEND chunk, and the 4 bytes before that are the
                      // CRC of the image data chunk. Byte size - 20 is thus the first of the 4
                      // that close the zlib stream, its Adler-32 checksum: the pixels inflate, but
                      // the sum does not match.
                      bad[bad.size() - 20] ^= 0x5A;  // inside the image data: its checksum fails
                      writeText(d / "model/m.gltf", texturedModel("data:image/png;base64," + base64(bad)));
                  },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: embedded image 0 (M_0.png) does not decode: IDAT: "
                   "incorrect data check; its surface is drawn in its colour"},
                  drawnInBlue},
        // A PNG that kept SDL_image 1.2's reader reading for ever: its data
        // stops in an empty IDAT chunk where the file ends.
        ModelCase{"PngThatEndsInsideItsImageData",
                  [](const ScratchDir& d) {
                      const std::vector<std::uint8_t> bytes = pngfixtures::spinningFile();
                      writeText(d / "model/skin.png", std::string(bytes.begin(), bytes.end()));
                      writeText(d / "model/m.gltf", texturedModel("skin.png"));
                  },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: image 'skin.png' does not decode: the file ends early; its "
                   "surface is drawn in its colour"},
                  drawnInBlue},
        ModelCase{"ImageFileThatIsNotAnImage",
                  [](const ScratchDir& d) {
                      // The name says PNG and the bytes say HTML: the kind of image is judged by
                      // content.
                      writeText(d / "model/skin.png", "<html>404</html>");
                      writeText(d / "model/m.gltf", texturedModel("skin.png"));
                  },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: image 'skin.png' does not decode: not a PNG, JPEG, TGA or "
                   "BMP image; its surface is drawn in its colour"},
                  drawnInBlue},
        ModelCase{"MissingImageIsNotFound",
                  [](const ScratchDir& d) { writeText(d / "model/m.gltf", texturedModel("textures/x.png")); },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: image 'textures/x.png' is not found in the model's folder; its "
                   "surface is drawn in its colour"},
                  drawnInBlue},
        // A small file whose header claims a picture far larger than the
        // game loads: refused by the header, and the conversion goes on.
        ModelCase{"ImageTooLargeForTheGameGetsItsColour",
                  [](const ScratchDir& d) {
                      std::string big = png(7, 7, 7);
                      // Width and height follow 8 bytes of signature, 4 of chunk length and 4 of
                      // chunk type, hence byte 16. Both are big-endian, and 0x4e20 is 78 * 256 +
                      // 32 = 20000. Indexing the literal copies its zero bytes, at which a
                      // conversion to std::string would stop.
                      for (int k = 0; k < 8; ++k) big[16 + k] = "\0\0\x4e\x20\0\0\x4e\x20"[k];  // 20000 x 20000
                      writeText(d / "model/skin.png", big);
                      writeText(d / "model/m.gltf", texturedModel("skin.png"));
                  },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: image 'skin.png' is 20000 x 20000 pixels, more than the 8192 a "
                   "side that the game loads; its surface is drawn in its colour"},
                  drawnInBlue},
        // Faces wound against their normals are kept, and said as rvinfo says them.
        ModelCase{"FacesWoundAgainstTheirNormalsAreKept",
                  [](const ScratchDir& d) {
                      // Both triangles turn counter-clockwise seen from +z, so their own normal is
                      // (0, 0, 1). The first is given (0, 0, -1) and the second (0, 0, 1), so one
                      // face is at odds: surface 0 face 0.
                      writeText(d / "model/m.obj",
                                "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\nv 2 1 0\nvn 0 0 -1\nvn 0 0 1\n"
                                "f 1//1 2//1 3//1\nf 4//2 5//2 6//2\n");
                  },
                  {"model/m.obj", "-o", "out/M.rvm"}, 0,
                  {"rvconvert: warning: model/m.obj: 1 face turns clockwise seen from the side its normals face "
                   "(surface 0 face 0); the game draws it as it is"},
                  [](const ScratchDir& d) {
                      // rvinfo reads the written mesh and must report the same face, which shows
                      // that its winding went into the file unchanged. Exit code 0 shows that this
                      // counts as a remark, not as a problem.
                      const ToolResult info = runProgram(RVINFO_PATH, {"out/M.rvm"}, d.path());
                      EXPECT_EQ(info.exitCode, 0) << info.out;
                      EXPECT_NE(info.out.find("1 face turns clockwise seen from the side its normals face (surface 0 "
                                              "face 0); the game draws it as it is"),
                                std::string::npos)
                          << info.out;
                  }},
        // What rvinfo would call a problem is mended: a normal of (0, 0, 0).
        ModelCase{"ZeroNormalsAreGivenTheirFacesNormal",
                  [](const ScratchDir& d) {
                      // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), the
                      // normal that the three vertices are to get.
                      writeText(d / "model/m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 0\nf 1//1 2//1 3//1\n");
                  },
                  {"model/m.obj", "-o", "out/M.rvm"}, 0,
                  {"rvconvert: warning: model/m.obj: 3 vertices had no usable normal; they were given their faces' "
                   "normal"},
                  [](const ScratchDir& d) {
                      const ToolResult info = runProgram(RVINFO_PATH, {"out/M.rvm"}, d.path());
                      EXPECT_EQ(info.exitCode, 0) << info.out;
                      rv::Mesh mesh(d / "out/M.rvm", nullptr);
                      ASSERT_EQ(mesh.numSurfaces, 1u);
                      for (unsigned v = 0; v < mesh.surfaces[0].numVerts; ++v)
                          EXPECT_FLOAT_EQ(mesh.surfaces[0].superVerts[v].c, 1.0f);
                  }},
        // Files in the way.
        ModelCase{"FileAlreadyThereStopsTheRun",
                  [](const ScratchDir& d) {
                      writeText(d / "model/Space.png", png(9, 9, 9));
                      writeText(d / "model/m.gltf", texturedModel("Space.png"));
                      ASSERT_EQ(mkdir((d / "out").c_str(), 0755), 0);
                      ASSERT_EQ(mkdir((d / "out/images").c_str(), 0755), 0);
                      // Text and not a PNG, so the check can tell whether the file was touched.
                      writeText(d / "out/images/Space.png", "the game's backdrop");
                  },
                  kToOut, 1,
                  {"rvconvert: out/images/Space.png: already there; nothing written (--force replaces it)"},
                  [](const ScratchDir& d) {
                      // The mesh had a free path of its own; that it is missing too shows that one
                      // file in the way holds back the whole output.
                      nothingWritten(d);
                      EXPECT_EQ(readText(d / "out/images/Space.png"), "the game's backdrop");
                  }},
        ModelCase{"ForceReplacesFilesInTheWay",
                  [](const ScratchDir& d) {
                      writeText(d / "model/Space.png", png(9, 9, 9));
                      writeText(d / "model/m.gltf", texturedModel("Space.png"));
                      ASSERT_EQ(mkdir((d / "out").c_str(), 0755), 0);
                      writeText(d / "out/M.rvm", "an older mesh");
                  },
                  {"model/m.gltf", "-o", "out/M.rvm", "--force"}, 0, kNoErrors,
                  [](const ScratchDir& d) {
                      EXPECT_EQ(textures(d / "out/M.rvm"), std::vector<std::string>{"Space.png"});
                      EXPECT_EQ(readText(d / "out/images/Space.png"), png(9, 9, 9));
                  }},
        ModelCase{"TheModelItselfIsNeverReplaced",
                  [](const ScratchDir& d) { writeText(d / "model/m.gltf", gltfText(GltfModel{})); },
                  {"model/m.gltf", "-o", "model/m.gltf", "--force"}, 1,
                  {"rvconvert: model/m.gltf: is the model being converted; nothing written (choose another output)"},
                  [](const ScratchDir& d) {
                      // gltfText gives the same text for the same model, so it can be built again
                      // for comparison. --force replaces other files, but not the input.
                      EXPECT_EQ(readText(d / "model/m.gltf"), gltfText(GltfModel{}));
                      EXPECT_EQ(filesBelow(d / "model"), std::vector<std::string>{"m.gltf"});
                  }},
        ModelCase{"ABlockedClipPathLeavesNothingBehind",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      m.bones = 2;
                      writeText(d / "model/m.gltf", gltfText(m));
                      ASSERT_EQ(mkdir((d / "out").c_str(), 0755), 0);
                      // A folder takes the name of the clip file. The mesh and the images have
                      // free paths, so they would show it if the run had put some files in place
                      // before it stopped.
                      ASSERT_EQ(mkdir((d / "out/M_Idle.rva").c_str(), 0755), 0);
                  },
                  kToOut, 1, {"rvconvert: out/M_Idle.rva: is a folder; nothing written"},
                  [](const ScratchDir& d) {
                      // filesBelow lists no folders, so the blocking M_Idle.rva does not appear
                      // and the list has to be empty. The images folder could be left behind empty
                      // and is therefore asked for separately.
                      EXPECT_EQ(filesBelow(d / "out"), std::vector<std::string>{});
                      EXPECT_FALSE(fileExists(d / "out/images"));
                  }},
        // glTF files: what is wrong, and where.
        ModelCase{"JsonSyntaxErrorGivesItsLine",
                  [](const ScratchDir& d) {
                      std::string text = gltfText(GltfModel{});
                      // The text replaced is 11 characters long and stands after one space, in
                      // columns 2 to 12, so the second comma is in column 13.
                      text.replace(text.find("\"scene\": 0,"), 11, "\"scene\": 0,,");  // on line 3
                      writeText(d / "model/m.gltf", text);
                  },
                  kToOut, 1,
                  {"rvconvert: model/m.gltf: JSON syntax error, line 3, column 13: while parsing object key - unexpected ','; "
                   "expected string literal"},
                  nothingWritten},
        ModelCase{"NaNInTheJson",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      m.material = "{\n  \"pbrMetallicRoughness\": {\"baseColorFactor\": [NaN, 0, 0, 1]}}";
                      writeText(d / "model/m.gltf", gltfText(m));
                  },
                  kToOut, 1,
                  {"rvconvert: model/m.gltf: JSON syntax error, line 10, column 48: while parsing value - invalid "
                   "literal; last read: '\"baseColorFactor\": [N'"},
                  nothingWritten},
        ModelCase{"GlbTotalLengthWrong",
                  [](const ScratchDir& d) {
                      std::string glb = glbBytes(GltfModel{});
                      // Bytes 8 to 11 of a GLB are its total length, after the magic and the
                      // version. Raising the lowest byte adds 4 as long as that byte is below 252,
                      // and the expected message counts on it.
                      glb[8] = static_cast<char>(glb[8] + 4);
                      writeText(d / "model/m.glb", glb);
                  },
                  {"model/m.glb", "-o", "out/M.rvm"}, 1,
                  {"rvconvert: model/m.glb: the GLB header gives a length of " +
                   std::to_string(glbBytes(GltfModel{}).size() + 4) + " bytes, but the file has " +
                   std::to_string(glbBytes(GltfModel{}).size())},
                  nothingWritten},
        ModelCase{"GlbBinaryChunkLengthWrong",
                  [](const ScratchDir& d) {
                      std::string glb = glbBytes(GltfModel{});
                      // The chunk begins with the lowest byte of its length. One triangle is 9
                      // floats or 36 bytes, so the chunk now claims 44 with 36 left in the file.
                      // The total in the header stays right.
                      glb[binChunkAt(glb)] = static_cast<char>(glb[binChunkAt(glb)] + 8);
                      writeText(d / "model/m.glb", glb);
                  },
                  {"model/m.glb", "-o", "out/M.rvm"}, 1,
                  {"rvconvert: model/m.glb: GLB chunk 1 (BIN) at byte " + std::to_string(binChunkAt(glbBytes({}))) +
                   " gives a length of " + std::to_string(u32At(glbBytes({}), binChunkAt(glbBytes({}))) + 8) +
                   " bytes, but only " + std::to_string(u32At(glbBytes({}), binChunkAt(glbBytes({})))) + " follow"},
                  nothingWritten},
        ModelCase{"GlbJsonChunkLengthWrong",
                  [](const ScratchDir& d) {
                      std::string glb = glbBytes(GltfModel{});
                      // Byte 12 starts the length of the JSON chunk. With 8 more, the chunk runs
                      // over the 8-byte header of the BIN chunk, which is not JSON.
                      glb[12] = static_cast<char>(glb[12] + 8);
                      writeText(d / "model/m.glb", glb);
                  },
                  {"model/m.glb", "-o", "out/M.rvm"}, 1,
                  {"rvconvert: model/m.glb: GLB chunk 0 (JSON) gives a length of " +
                   std::to_string(u32At(glbBytes({}), 12) + 8) + " bytes, more than its JSON text"},
                  nothingWritten},
        // Skins without inverse bind matrices: the identity, as glTF says.
        ModelCase{"SkinWithoutInverseBindMatricesConverts",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      m.bones = 3;
                      m.inverseBindMatrices = false;
                      writeText(d / "model/m.gltf", gltfText(m));
                      m.inverseBindMatrices = true;
                      writeText(d / "model/with.gltf", gltfText(m));
                  },
                  kToOut, 0, kNoErrors,
                  [](const ScratchDir& d) {
                      // The same as the file that gives the identity matrices itself.
                      const ToolResult with = runConverter({"model/with.gltf", "-o", "with/M.rvm"}, d.path());
                      ASSERT_EQ(with.exitCode, 0) << with.err;
                      // Both runs write an M.rvm, in different folders, so the names derived from
                      // it agree and the files can be compared byte for byte.
                      EXPECT_EQ(readText(d / "out/M.rvm"), readText(d / "with/M.rvm"));
                      EXPECT_EQ(readText(d / "out/M_Idle.rva"), readText(d / "with/M_Idle.rva"));
                  }},
        ModelCase{"GlbSkinWithoutInverseBindMatricesConverts",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      m.bones = 3;
                      m.inverseBindMatrices = false;
                      writeText(d / "model/m.glb", glbBytes(m));
                  },
                  {"model/m.glb", "-o", "out/M.rvm"}, 0, kNoErrors,
                  [](const ScratchDir& d) {
                      // bones = 3 gives a skin of four joints: the root and three bones.
                      EXPECT_EQ(readAnimFile(d / "out/M_Idle.rva").numBones, 4u);
                  }},
        // Weights that are not numbers count as 0; vertices left without
        // weight follow the skeleton.
        ModelCase{"InfiniteWeights",
                  [](const ScratchDir& d) {
                      GltfModel m;
                      m.bones = 2;
                      // The weights are in the binary buffer, so the JSON stays valid. Two bones
                      // make two triangles with 6 vertices, each with one infinite weight and
                      // three of 0; once the 6 infinite ones count as 0, those vertices have
                      // nothing left.
                      m.weight = INFINITY;
                      writeText(d / "model/m.gltf", gltfText(m));
                  },
                  kToOut, 0,
                  {"rvconvert: warning: model/m.gltf: 6 weights are not finite numbers; they count as 0",
                   "rvconvert: warning: model/m.gltf: 6 skinned vertices had no weight; they follow the skeleton "
                   "node above their mesh"},
                  [](const ScratchDir& d) { EXPECT_TRUE(fileExists(d / "out/M_Idle.rva")); }}),
    [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

}  // namespace
