/*
 * Checks what the rv::Mesh constructor makes of an rvm file. A test describes a mesh as MeshData,
 * encodes it with rvformat::encodeMesh, writes it into a ScratchDir, reads it back and compares
 * counts, fields and the text printed to cout. Damaged input comes from patching, cutting or
 * extending the encoded bytes, so those tests depend on the byte layout as well as on the values.
 * expectSound holds the rules that must survive such damage, and RecordingLoader shows when the
 * user function is called during the read. The last tests cover scaleto and a user function that
 * throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "skeletal/Mesh.h"
#include "tests/skeletal/SkeletalFiles.h"

namespace {

using rvformat::MeshData;
using rvformat::MeshFace;
using rvformat::MeshSurface;
using rvformat::MeshVertex;

// The texture coordinates are derived from the position, so vertex(1, 0, 0) gets u = 0.1 and v =
// 0. The weights should hold one value per influence slot of the mesh the vertex goes into,
// because a vertex record has room for exactly that many.
MeshVertex vertex(float x, float y, float z, std::vector<float> weights = {}) {
    MeshVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.a = 0.0f;
    v.b = 1.0f;
    v.c = 0.0f;
    v.u = x / 10.0f;
    v.v = y / 10.0f;
    v.weights = std::move(weights);
    return v;
}

// Two surfaces over influence slots for bones 7 and 2: a triangle and a quad.
MeshData twoSurfaces() {
    MeshData m;
    // The bone numbers are neither sorted nor equal to their slots, so a reader that mixed up slot
    // 0 with bone 0, or sorted the list, would be noticed.
    m.influences = {7, 2};
    MeshSurface tri;
    tri.texture = "C:/art/skin.png";
    // The three weight pairs give three different nonzero lists: slot 0, slot 1, and both.
    tri.vertices = {vertex(0, 0, 0, {1.0f, 0.0f}), vertex(1, 0, 0, {0.0f, 1.0f}), vertex(0, 1, 0, {0.5f, 0.5f})};
    tri.faces = {MeshFace{{0, 1, 2}}};
    MeshSurface quad;
    quad.texture = "metal.tga";
    quad.vertices = {vertex(0, 0, 1, {1, 0}), vertex(1, 0, 1, {1, 0}), vertex(1, 1, 1, {1, 0}), vertex(0, 1, 1, {1, 0})};
    // The second face has fewer corners than the first and runs backwards, which shows that the
    // corner count is read per face and that the corner order is kept.
    quad.faces = {MeshFace{{0, 1, 2, 3}}, MeshFace{{3, 2, 1}}};
    m.surfaces = {tri, quad};
    return m;
}

// Records every call, with what the surface looked like at that moment.
struct RecordingLoader : rv::UserFunction {
    struct Call {
        std::string name;
        unsigned int numVerts;
        bool superVertsNull;
    };
    std::vector<Call> calls;
    // Starts above zero so that a stored stamp can't be mistaken for the null a surface has when
    // no loader sets it. Two surfaces get 100 and 101, which also records the order of the calls.
    std::size_t stamp = 100;

    // Works only if the reader passes a reference to the userData field inside the surface itself.
    // With a reference to a temporary, the address computed here would not be that of a surface.
    void operator()(std::string filename, void*& userdata) override {
        // userdata is the surface's own field: look at the surface around it.
        const auto* surface = reinterpret_cast<const rv::Surface*>(reinterpret_cast<const char*>(&userdata) -
                                                                    offsetof(rv::Surface, userData));
        // Copies the state instead of keeping the surface's address, since the reader goes on to
        // fill in the surface after this call returns.
        calls.push_back({filename, surface->numVerts, surface->superVerts == nullptr});
        userdata = reinterpret_cast<void*>(stamp++);
    }
};

// Properties every mesh the reader produces must have, whatever the input.
void expectSound(const rv::Mesh& mesh) {
    // A failed ASSERT in this helper returns from the helper alone, and the calling test carries
    // on. Callers therefore repeat the ASSERTs on counts that their own indexing relies on.
    if (mesh.numInfluence == 0) {
        EXPECT_EQ(mesh.influences, nullptr);
    }
    if (mesh.numSurfaces != 0) {
        ASSERT_NE(mesh.surfaces, nullptr);
    }
    for (unsigned int s = 0; s < mesh.numSurfaces; ++s) {
        const rv::Surface& surface = mesh.surfaces[s];
        ASSERT_NE(surface.texturename, nullptr);
        // The terminator sits at nameLength, not necessarily at the first NUL, because a name may
        // contain NUL bytes itself.
        EXPECT_EQ(surface.texturename[surface.nameLength], '\0');
        if (surface.numVerts != 0) {
            ASSERT_NE(surface.superVerts, nullptr);
        }
        for (unsigned int v = 0; v < surface.numVerts; ++v) {
            const rv::SuperVertex& sv = surface.superVerts[v];
            // Compares two conditions, so it fails both for weights in a mesh without influences
            // and for missing weights in a mesh that has them.
            EXPECT_EQ(sv.weights == nullptr, mesh.numInfluence == 0);
            // A nonzeros entry is a slot, an index into weights and into the mesh's influences,
            // and not a bone number. With influences {7, 2} the valid entries are 0 and 1.
            for (unsigned int k : sv.nonzeros) EXPECT_LT(k, mesh.numInfluence);
        }
        if (surface.numFaces != 0) {
            ASSERT_NE(surface.faces, nullptr);
        }
        // This is what lets other code index superVerts with a face's corners without checking
        // them again. A face without corners passes trivially.
        for (unsigned int f = 0; f < surface.numFaces; ++f)
            for (unsigned int i = 0; i < surface.faces[f].numIndices; ++i)
                EXPECT_LT(surface.faces[f].indices[i], surface.numVerts);
    }
}

TEST(MeshReader, ReadsEveryFieldOfAWellFormedFile) {
    ScratchDir dir;
    const std::string file = dir.write("two.rvm", rvformat::encodeMesh(twoSurfaces()));
    // The capture has to exist before the mesh is constructed, since reading and printing both
    // happen in the constructor.
    CoutCapture out;
    rv::Mesh mesh(file, nullptr);
    EXPECT_EQ(out.text(), "");

    ASSERT_EQ(mesh.numInfluence, 2u);
    EXPECT_EQ(mesh.influences[0], 7u);
    EXPECT_EQ(mesh.influences[1], 2u);
    ASSERT_EQ(mesh.numSurfaces, 2u);

    const rv::Surface& tri = mesh.surfaces[0];
    EXPECT_EQ(tri.nameLength, 15u);
    EXPECT_STREQ(tri.texturename, "C:/art/skin.png");
    EXPECT_EQ(tri.userData, nullptr);
    ASSERT_EQ(tri.numVerts, 3u);
    const rv::SuperVertex& v1 = tri.superVerts[1];
    EXPECT_EQ(v1.x, 1.0f);
    EXPECT_EQ(v1.y, 0.0f);
    EXPECT_EQ(v1.b, 1.0f);
    // Exact comparison is fine here: the value written was computed as 1.0f / 10.0f, which rounds
    // to the same float as the literal 0.1f.
    EXPECT_EQ(v1.u, 0.1f);
    EXPECT_EQ(v1.weights[0], 0.0f);
    EXPECT_EQ(v1.weights[1], 1.0f);
    // Vertex 1 has the weights {0, 1}, so slot 1 alone is listed, although that slot stands for
    // bone 2.
    EXPECT_EQ(v1.nonzeros, (rv::SlotVector{1}));
    EXPECT_EQ(tri.superVerts[2].nonzeros, (rv::SlotVector{0, 1}));
    ASSERT_EQ(tri.numFaces, 1u);
    EXPECT_EQ(tri.faces[0].numIndices, 3u);

    const rv::Surface& quad = mesh.surfaces[1];
    EXPECT_STREQ(quad.texturename, "metal.tga");
    ASSERT_EQ(quad.numVerts, 4u);
    EXPECT_EQ(quad.superVerts[3].z, 1.0f);
    ASSERT_EQ(quad.numFaces, 2u);
    ASSERT_EQ(quad.faces[0].numIndices, 4u);
    ASSERT_EQ(quad.faces[1].numIndices, 3u);
    EXPECT_EQ(quad.faces[1].indices[0], 3u);
    EXPECT_EQ(quad.faces[1].indices[2], 1u);
    expectSound(mesh);
}

TEST(MeshReader, WithoutInfluencesThereAreNoWeights) {
    MeshData data = twoSurfaces();
    // The vertices in data still carry two weights each; the empty influence list is what makes
    // this a mesh without weights.
    data.influences.clear();
    ScratchDir dir;
    rv::Mesh mesh(dir.write("plain.rvm", rvformat::encodeMesh(data)), nullptr);
    EXPECT_EQ(mesh.numInfluence, 0u);
    EXPECT_EQ(mesh.influences, nullptr);
    ASSERT_EQ(mesh.numSurfaces, 2u);
    for (unsigned int s = 0; s < 2; ++s)
        for (unsigned int v = 0; v < mesh.surfaces[s].numVerts; ++v) {
            EXPECT_EQ(mesh.surfaces[s].superVerts[v].weights, nullptr);
            EXPECT_TRUE(mesh.surfaces[s].superVerts[v].nonzeros.empty());
        }
    // The faces of the last surface come after all the vertex records. A reader that assumed a
    // wrong record size would be out of step by then and would not find 2 here.
    EXPECT_EQ(mesh.surfaces[1].numFaces, 2u);
}

TEST(MeshReader, NonzerosListsWeightsThatCompareUnequalToZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MeshData data;
    data.influences = {0, 1, 2, 3};
    MeshSurface s;
    // In the first vertex 0.0 and -0.0 both compare equal to zero, while NaN compares unequal to
    // everything, so slots 2 and 3 are listed. In the second, 1e-38f is smaller than the smallest
    // normal float but still not zero, which gives slots 0 and 3.
    s.vertices = {vertex(0, 0, 0, {0.0f, -0.0f, 0.5f, nan}), vertex(0, 0, 0, {-1.0f, 0.0f, 0.0f, 1e-38f})};
    data.surfaces = {s};
    ScratchDir dir;
    rv::Mesh mesh(dir.write("nz.rvm", rvformat::encodeMesh(data)), nullptr);
    ASSERT_EQ(mesh.surfaces[0].numVerts, 2u);
    EXPECT_EQ(mesh.surfaces[0].superVerts[0].nonzeros, (rv::SlotVector{2, 3}));
    // An ordinary comparison can't tell -0.0 from 0.0, so the sign bit is looked at directly.
    EXPECT_TRUE(std::signbit(mesh.surfaces[0].superVerts[0].weights[1]));  // -0.0 kept as read
    EXPECT_TRUE(std::isnan(mesh.surfaces[0].superVerts[0].weights[3]));
    EXPECT_EQ(mesh.surfaces[0].superVerts[1].nonzeros, (rv::SlotVector{0, 3}));
}

TEST(MeshReader, CallsTheUserFunctionPerSurfaceInOrderBeforeItsVertices) {
    MeshData data = twoSurfaces();
    data.surfaces[1].texture = "";  // an empty name is still announced
    ScratchDir dir;
    const std::string file = dir.write("calls.rvm", rvformat::encodeMesh(data));
    RecordingLoader loader;
    rv::Mesh mesh(file, &loader);
    ASSERT_EQ(loader.calls.size(), 2u);
    EXPECT_EQ(loader.calls[0].name, "C:/art/skin.png");
    EXPECT_EQ(loader.calls[1].name, "");
    // At the time of the call the surface has a name but no vertices yet. A user function must not
    // expect to find geometry there.
    for (const auto& call : loader.calls) {
        EXPECT_EQ(call.numVerts, 0u);
        EXPECT_TRUE(call.superVertsNull);
    }
    EXPECT_EQ(mesh.surfaces[0].userData, reinterpret_cast<void*>(100));
    EXPECT_EQ(mesh.surfaces[1].userData, reinterpret_cast<void*>(101));
    EXPECT_EQ(mesh.surfaces[1].nameLength, 0u);
    EXPECT_STREQ(mesh.surfaces[1].texturename, "");
}

TEST(MeshReader, ADoNothingUserFunctionLeavesUserDataNull) {
    ScratchDir dir;
    // The base class is used as it is. Its call operator leaves the reference alone, so the null
    // that the reader stored beforehand must still be there.
    rv::UserFunction nothing;
    rv::Mesh mesh(dir.write("n.rvm", rvformat::encodeMesh(twoSurfaces())), &nothing);
    EXPECT_EQ(mesh.surfaces[0].userData, nullptr);
    EXPECT_EQ(mesh.surfaces[1].userData, nullptr);
}

TEST(MeshReader, ANameWithANulByteIsPassedOnUpToTheNul) {
    MeshData data = twoSurfaces();
    // The length has to be given, because a std::string built from a plain literal would stop at
    // the NUL. 8 characters, the NUL and 3 more make 12.
    data.surfaces[0].texture = std::string("skin.png\0old", 12);
    ScratchDir dir;
    RecordingLoader loader;
    rv::Mesh mesh(dir.write("nul.rvm", rvformat::encodeMesh(data)), &loader);
    // The two views of the name differ on purpose: the user function gets the part before the NUL,
    // while the surface keeps all 12 bytes and the full length.
    EXPECT_EQ(loader.calls.at(0).name, "skin.png");
    EXPECT_EQ(mesh.surfaces[0].nameLength, 12u);
    // Compares 13 bytes, the 12 of the name and the terminator after them. A string comparison
    // would end at the inner NUL and miss the rest.
    EXPECT_EQ(std::string(mesh.surfaces[0].texturename, 13), std::string("skin.png\0old\0", 13));
}

TEST(MeshReader, TheFirstTwoBytesDecideTheFormat) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* line;
    };
    // The last two cases are shorter than the mark itself. They must be refused like any other
    // foreign file, without relying on bytes that were not there.
    const Case cases[] = {
        {{0x00, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, "File format has wrong byte order. (I'll run a converter here later)"},
        {{0xFE, 0x00, 0, 0, 0, 0}, "Not rvm format"},  // an animation file
        {{'P', 'K', 3, 4}, "Not rvm format"},
        {{0xFF}, "Not rvm format"},
        {{}, "Not rvm format"},
    };
    ScratchDir dir;
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = dir.write("mark" + std::to_string(n++) + ".rvm", c.bytes);
        // Both streams are captured anew for each case, so the checks below see the output of one
        // file.
        CoutCapture out, err(std::cerr);
        rv::Mesh mesh(file, nullptr);
        EXPECT_EQ(out.text(), std::string(c.line) + "\n") << file;
        // The fixed line does not say which file; one line on stderr does.
        ASSERT_EQ(err.lines().size(), 1u) << err.text();
        // rfind with a start position of 0 can match only at the very beginning, which makes this
        // a test for a prefix.
        EXPECT_EQ(err.lines()[0].rfind(file + ": ", 0), 0u) << err.text();
        // A refused file does not throw. The caller gets an empty mesh, unlike with a file that
        // can't be opened.
        EXPECT_EQ(mesh.numSurfaces, 0u);
        EXPECT_EQ(mesh.surfaces, nullptr);
        EXPECT_EQ(mesh.numInfluence, 0u);
    }
}

TEST(MeshReader, AFileThatCannotBeOpenedIsNamedAndThrowsOne) {
    ScratchDir dir;
    const std::string file = dir / "missing.rvm";
    CoutCapture out;
    // EXPECT_THROW would check the type but not the value, so the exception is caught by hand.
    // FAIL covers the case where the constructor returns normally.
    try {
        rv::Mesh mesh(file, nullptr);
        FAIL() << "no exception";
    } catch (int e) {
        EXPECT_EQ(e, 1);
    }
    EXPECT_EQ(out.text(), "Could not open the file, " + file + "\n");
}

TEST(MeshReader, IgnoresBytesAfterTheLastFace) {
    std::vector<std::uint8_t> bytes = rvformat::encodeMesh(twoSurfaces());
    // Seven bytes are too many to be padding to a 4-byte boundary and don't form a whole number of
    // 32-bit values. The reader must stop after the last face it was promised, and do so silently.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5, 6, 7});
    ScratchDir dir;
    CoutCapture out;
    rv::Mesh mesh(dir.write("tail.rvm", bytes), nullptr);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(mesh.numSurfaces, 2u);
    EXPECT_EQ(mesh.surfaces[1].numFaces, 2u);
}

// Offsets into the encoding of twoSurfaces() (N = 2, vertex records of 40 bytes).
const std::size_t kInfluenceCount = 2;
// The 2-byte mark, the influence count and two influences of 4 bytes each put the surface count at
// byte 14.
const std::size_t kSurfaceCount = 2 + 4 + 8;
const std::size_t kFirstNameLength = kSurfaceCount + 4;
// Skips the 4-byte length and the 15 bytes of "C:/art/skin.png", which gives byte 37. Changing
// that texture name in twoSurfaces() means changing the 15 here.
const std::size_t kFirstVertexCount = kFirstNameLength + 4 + 15;
// A record is eight floats and two weights, 32 + 8 = 40 bytes. Three of them after the count at
// byte 37 put the face count at byte 161.
const std::size_t kFirstFaceCount = kFirstVertexCount + 4 + 3 * 40;
const std::size_t kFirstCornerCount = kFirstFaceCount + 4;

TEST(MeshReader, CountsLargerThanTheFileAreCutToWhatIsThere) {
    const std::vector<std::uint8_t> good = rvformat::encodeMesh(twoSurfaces());
    // With its count patched, the first surface reads the rest of the file as vertex records.
    const int restAsVertices = static_cast<int>((good.size() - (kFirstVertexCount + 4)) / 40);
    // Can't collide with a real expectation, since the other expected counts are zero or more.
    const int any = -1;
    struct Case {
        const char* what;
        std::size_t offset;
        int surfaces;  // what the mesh then holds, or any
        int firstVerts;
        int firstFaces;
    };
    // The further into the file the patched count lies, the more survives. A bad name length loses
    // its whole surface, while a bad corner count loses just the face and leaves the three
    // vertices. With the surface count patched, both real surfaces are complete before the data
    // runs out. For the vertex count, 398 bytes in all leave 357 after byte 41, which is 8 records
    // of 40 bytes.
    const Case cases[] = {
        {"influences", kInfluenceCount, 0, 0, 0},
        {"surfaces", kSurfaceCount, 2, 3, 1},
        {"name", kFirstNameLength, 0, 0, 0},
        {"vertices", kFirstVertexCount, 1, restAsVertices, 0},
        {"faces", kFirstFaceCount, 1, 3, any},  // what follows is read as faces, most of them dropped
        {"corners", kFirstCornerCount, 1, 3, 0},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = good;
        // The value fits an unsigned 32-bit count but not a signed one. Multiplied by a record
        // size it also overflows 32 bits, so a size check done in that width could let it through.
        patchU32(bytes, c.offset, 4000000000u);
        const std::string file = dir.write(std::string("huge-") + c.what + ".rvm", bytes);
        CoutCapture out;
        rv::Mesh mesh(file, nullptr);
        SCOPED_TRACE(c.what);
        expectSound(mesh);
        EXPECT_EQ(static_cast<int>(mesh.numSurfaces), c.surfaces);
        // Without this test the cases that keep no surface would index an empty surface array.
        if (c.surfaces > 0) {
            EXPECT_EQ(static_cast<int>(mesh.surfaces[0].numVerts), c.firstVerts);
            if (c.firstFaces != any) {
                EXPECT_EQ(static_cast<int>(mesh.surfaces[0].numFaces), c.firstFaces);
            }
        }
        const auto lines = out.lines();
        ASSERT_EQ(lines.size(), 1u) << out.text();
        EXPECT_EQ(lines[0].rfind(file + ": file ends early", 0), 0u) << lines[0];
        const std::string left = "; the rest is left out";
        // Checks the end of the line. The min keeps the start position from wrapping below zero
        // when the line is shorter than the expected ending; substr would then throw and hide the
        // real message.
        EXPECT_EQ(lines[0].substr(lines[0].size() - std::min(lines[0].size(), left.size())), left) << lines[0];
    }
}

TEST(MeshReader, AHundredByteFileClaimingBillionsOfVerticesHoldsOnlyWhatItHas) {
    MeshData data;
    data.influences = {0, 1, 2, 3};
    MeshSurface s;
    s.texture = "t";
    s.vertices = {vertex(1, 2, 3, {1, 0, 0, 0})};
    data.surfaces = {s};
    std::vector<std::uint8_t> bytes = rvformat::encodeMesh(data);
    // The encoding is 87 bytes long, so this appends 13 zeros. The one vertex record ends at byte
    // 83, and the 17 bytes after it are too few for another 48-byte record.
    bytes.resize(100, 0);  // room for one more vertex record (48 bytes) would need 111
    // The terms are the mark, the influence count, four influences, the surface count, the name
    // length and the 1-byte name: the vertex count is at byte 31.
    patchU32(bytes, 2 + 4 + 16 + 4 + 4 + 1, 4000000000u);
    ScratchDir dir;
    CoutCapture out;
    rv::Mesh mesh(dir.write("liar.rvm", bytes), nullptr);
    ASSERT_EQ(mesh.numSurfaces, 1u);
    EXPECT_EQ(mesh.surfaces[0].numVerts, 1u);
    EXPECT_EQ(mesh.surfaces[0].superVerts[0].z, 3.0f);
    // Reading ends inside the vertices, so the face count is not reached and the surface must be
    // left with no faces.
    EXPECT_EQ(mesh.surfaces[0].numFaces, 0u);
    EXPECT_NE(out.text().find("liar.rvm: file ends early, in the vertices of surface 0 of 1 (1 of 4000000000 read)"),
              std::string::npos)
        << out.text();
}

TEST(MeshReader, EveryTruncationKeepsOnlyWholeRecords) {
    const std::vector<std::uint8_t> good = rvformat::encodeMesh(twoSurfaces());
    ScratchDir dir;
    // Stops one short of the full size, because the complete file prints nothing and would break
    // the check for one line. The shortest cuts, 0 and 1 bytes, end in the message about the
    // format instead of the one about an early end.
    for (std::size_t size = 0; size < good.size(); ++size) {
        const std::vector<std::uint8_t> bytes(good.begin(), good.begin() + size);
        const std::string file = dir.write("cut" + std::to_string(size) + ".rvm", bytes);
        CoutCapture out;
        RecordingLoader loader;
        rv::Mesh mesh(file, &loader);
        SCOPED_TRACE(size);
        expectSound(mesh);
        // Exactly one line, and the loader only heard of surfaces that were kept.
        EXPECT_EQ(out.lines().size(), 1u) << out.text();
        // The two counts agree only if a surface is announced when its name is complete and is
        // kept from then on, even if its vertices are cut off.
        EXPECT_EQ(loader.calls.size(), mesh.numSurfaces);
        unsigned int verts = 0, faces = 0;
        for (unsigned int s = 0; s < mesh.numSurfaces; ++s) {
            verts += mesh.surfaces[s].numVerts;
            faces += mesh.surfaces[s].numFaces;
        }
        // A prefix can never hold more than the whole file.
        EXPECT_LE(verts, 7u);
        EXPECT_LE(faces, 3u);
    }
}

TEST(MeshReader, DropsFacesWithAnIndexPastTheVerticesAndKeepsTheRestInOrder) {
    MeshData data = twoSurfaces();
    // The quad has vertices 0 to 3. Index 4 is the first bad one, and 0xFFFFFFFF would look like
    // -1, and so small enough, in a signed comparison. The last face has no corners and therefore
    // none that is out of range, so it is kept.
    data.surfaces[1].faces = {MeshFace{{0, 1, 2}}, MeshFace{{0, 4, 1}}, MeshFace{{3, 2, 1}},
                              MeshFace{{0xFFFFFFFFu, 0, 1}}, MeshFace{{}}};
    ScratchDir dir;
    const std::string file = dir.write("badidx.rvm", rvformat::encodeMesh(data));
    CoutCapture out;
    rv::Mesh mesh(file, nullptr);
    expectSound(mesh);
    const rv::Surface& quad = mesh.surfaces[1];
    ASSERT_EQ(quad.numFaces, 3u);
    EXPECT_EQ(quad.faces[0].indices[2], 2u);
    // Written face 2 moves up to position 1 once face 1 is dropped. Later faces close the gap; no
    // empty entry marks the place.
    EXPECT_EQ(quad.faces[1].indices[0], 3u);
    EXPECT_EQ(quad.faces[2].numIndices, 0u);
    // The dropped faces are summed up in one line per file, not reported one by one.
    EXPECT_EQ(out.text(), file + ": dropped 2 faces with a vertex index past their surface's vertices\n");
}

// Surfaces whose names leave their records at every offset from a 4-byte
// boundary, for a given number of influence slots: weights drawn from 0.0,
// -0.0, NaN and ordinary values; faces mixing runs of triangles with quads,
// empty faces and faces with an index past the vertices.
MeshData mixedMesh(std::size_t slots) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float kinds[] = {0.0f, -0.0f, nan, 0.75f, -2.0f, 1e-38f};
    MeshData m;
    // Gives the bones 1, 4, 7 and so on, so a bone number never equals its slot.
    for (std::size_t k = 0; k < slots; ++k) m.influences.push_back(static_cast<std::uint32_t>(3 * k + 1));
    unsigned int seed = 1;
    for (std::size_t s = 0; s < 4; ++s) {
        MeshSurface surface;
        surface.texture = std::string(s + 1, static_cast<char>('a' + s));  // names of 1, 2, 3 and 4 bytes
        // The surfaces have 5, 6, 7 and 8 vertices, so a count carried over from the surface
        // before would show.
        const unsigned int vertices = 5 + static_cast<unsigned int>(s);
        for (unsigned int i = 0; i < vertices; ++i) {
            std::vector<float> weights;
            for (std::size_t k = 0; k < slots; ++k) {
                // A fixed seed makes the weights the same on every run. The unsigned arithmetic
                // wraps around, which is well defined.
                seed = seed * 1103515245u + 12345u;
                // Uses the upper bits because the low bits of this kind of generator repeat after
                // a few steps.
                weights.push_back(kinds[(seed >> 16) % 6]);
            }
            surface.vertices.push_back(vertex(static_cast<float>(i), static_cast<float>(s), 0.5f, weights));
        }
        // Index 4 in faces 6 and 8 is the last vertex of the smallest surface, so it is valid in
        // all four. Face 7 has its bad corner in fourth place, behind valid ones, which means that
        // checking the first three corners is not enough.
        surface.faces = {MeshFace{{0, 1, 2}}, MeshFace{{2, 1, 3}},         MeshFace{{0, 1, 2, 3}},
                         MeshFace{{1, 2, vertices}}, MeshFace{{3, 2, 1}}, MeshFace{{}},
                         MeshFace{{4, 0, 1}},        MeshFace{{vertices - 1, 0, 2, 9999, 1}}, MeshFace{{1, 0, 4}}};
        m.surfaces.push_back(surface);
    }
    return m;
}

TEST(MeshReader, EveryInfluenceCountAndNameLengthReadsBackWhatWasWritten) {
    // Few and many influence slots, and surfaces whose records lie at every
    // offset from a 4-byte boundary (the name lengths before them decide):
    // each name length comes first once.
    const std::size_t slotCounts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 13};
    ScratchDir dir;
    for (std::size_t rotation = 0; rotation < 4; ++rotation) {
        for (std::size_t slots : slotCounts) {
            SCOPED_TRACE("slots " + std::to_string(slots) + ", rotation " + std::to_string(rotation));
            MeshData data = mixedMesh(slots);
            // Rotation r puts the name of r + 1 bytes first. The first vertex record then starts
            // at byte 18 + 4 * slots + r + 1, which for r = 0 to 3 lies 3, 0, 1 and 2 bytes past a
            // 4-byte boundary. Rotating before encoding keeps data in the same order as the file
            // for the comparisons below.
            std::rotate(data.surfaces.begin(), data.surfaces.begin() + rotation, data.surfaces.end());
            const std::string name = "mixed" + std::to_string(slots) + "-" + std::to_string(rotation) + ".rvm";
            const std::string file = dir.write(name, rvformat::encodeMesh(data));
            CoutCapture out;
            rv::Mesh mesh(file, nullptr);
            expectSound(mesh);
            // Two bad faces in each of four surfaces make 8, for any number of slots.
            EXPECT_EQ(out.text(), file + ": dropped 8 faces with a vertex index past their surface's vertices\n");
            ASSERT_EQ(mesh.numInfluence, slots);
            for (std::size_t k = 0; k < slots; ++k) EXPECT_EQ(mesh.influences[k], data.influences[k]);
            ASSERT_EQ(mesh.numSurfaces, data.surfaces.size());
            for (unsigned int s = 0; s < mesh.numSurfaces; ++s) {
                const rv::Surface& surface = mesh.surfaces[s];
                const MeshSurface& want = data.surfaces[s];
                EXPECT_EQ(std::string(surface.texturename), want.texture);
                ASSERT_EQ(surface.numVerts, want.vertices.size());
                for (unsigned int v = 0; v < surface.numVerts; ++v) {
                    const rv::SuperVertex& got = surface.superVerts[v];
                    const MeshVertex& w = want.vertices[v];
                    const float fields[] = {got.x, got.y, got.z, got.a, got.b, got.c, got.u, got.v};
                    const float wanted[] = {w.x, w.y, w.z, w.a, w.b, w.c, w.u, w.v};
                    // Compares bytes, so a value that was converted or rounded on the way would be
                    // noticed even where it compares equal.
                    EXPECT_EQ(std::memcmp(fields, wanted, sizeof fields), 0) << "surface " << s << " vertex " << v;
                    rv::SlotVector listed;
                    for (std::size_t k = 0; k < slots; ++k) {
                        EXPECT_EQ(std::memcmp(&got.weights[k], &w.weights[k], 4), 0) << "weight " << k;  // bit for bit
                        // Builds the expected list with the same rule as the reader: -0.0 is left
                        // out, NaN is put in, and slots are in ascending order.
                        if (w.weights[k] != 0.0f) listed.push_back(static_cast<unsigned int>(k));
                    }
                    EXPECT_EQ(got.nonzeros, listed) << "surface " << s << " vertex " << v;
                }
                // Faces 3 (an index equal to the vertex count) and 7 (9999) are dropped.
                const std::size_t keptFaces[] = {0, 1, 2, 4, 5, 6, 8};
                ASSERT_EQ(surface.numFaces, 7u);
                for (unsigned int f = 0; f < surface.numFaces; ++f) {
                    // Maps the position after dropping back to the position as written: face 3 in
                    // the mesh is face 4 in the data.
                    const std::vector<std::uint32_t>& corners = want.faces[keptFaces[f]].indices;
                    ASSERT_EQ(surface.faces[f].numIndices, corners.size()) << "face " << f;
                    for (std::size_t i = 0; i < corners.size(); ++i) EXPECT_EQ(surface.faces[f].indices[i], corners[i]);
                }
            }
        }
    }
}

TEST(MeshReader, LongRunsOfTrianglesKeepEveryGoodFaceAroundTheDroppedOnes) {
    // Two surfaces of 1,300 faces, mostly triangles: the first one's records
    // lie on a 4-byte boundary in the file, the second's (after a name of 2
    // bytes) do not. A few faces far apart have a bad first, second or third
    // corner (one past the last vertex, or far beyond), one is a quad.
    const std::map<unsigned int, std::pair<unsigned int, std::uint32_t>> bad = {
        {100, {0, 50}}, {300, {1, 50}}, {700, {2, 50}}, {1200, {2, 4000000000u}}};
    // The extra corner breaks a long run of triangles with a longer record, and faces after it
    // must still be found at the right place.
    const unsigned int quad = 900;
    MeshData data;
    data.influences = {0, 1};
    for (const char* name : {"ab", "cd"}) {
        MeshSurface surface;
        surface.texture = name;
        for (unsigned int v = 0; v < 50; ++v) surface.vertices.push_back(vertex(v, 0, 0, {1.0f, 0.0f}));
        for (unsigned int f = 0; f < 1300; ++f) {
            // The modulo keeps the corners below 50, the number of vertices. Face 100 would be {0,
            // 1, 0} and becomes {50, 1, 0} through the entry in bad, whose pair holds the corner
            // position and the new index.
            std::vector<std::uint32_t> corners = {f % 50, (f + 1) % 50, (f * 7) % 50};
            const auto it = bad.find(f);
            if (it != bad.end()) corners[it->second.first] = it->second.second;
            if (f == quad) corners.push_back(49);
            surface.faces.push_back(MeshFace{corners});
        }
        data.surfaces.push_back(surface);
    }
    ScratchDir dir;
    const std::string file = dir.write("runs.rvm", rvformat::encodeMesh(data));
    CoutCapture out;
    rv::Mesh mesh(file, nullptr);
    // Four bad faces in each of the two surfaces; that also leaves the 1300 - 4 = 1296 faces
    // expected below.
    EXPECT_EQ(out.text(), file + ": dropped 8 faces with a vertex index past their surface's vertices\n");
    expectSound(mesh);
    ASSERT_EQ(mesh.numSurfaces, 2u);
    for (unsigned int s = 0; s < 2; ++s) {
        SCOPED_TRACE(s);
        const rv::Surface& surface = mesh.surfaces[s];
        ASSERT_EQ(surface.numFaces, 1296u);
        // Counts the kept faces, while written counts those in the file. It must advance for kept
        // faces alone, or the two would drift apart after face 100.
        unsigned int f = 0;
        for (unsigned int written = 0; written < 1300; ++written) {
            if (bad.count(written)) continue;
            const std::vector<std::uint32_t>& corners = data.surfaces[s].faces[written].indices;
            const rv::Face& face = surface.faces[f++];
            ASSERT_EQ(face.numIndices, corners.size()) << "face " << written;
            EXPECT_TRUE(std::equal(corners.begin(), corners.end(), face.indices)) << "face " << written;
        }
    }
}

TEST(MeshReader, ScaletoCopiesTheShapeOnly) {
    MeshData data = twoSurfaces();
    // Makes the two vertex counts differ clearly, so using one surface's count for the other would
    // fail.
    data.surfaces[1].vertices.push_back(vertex(5, 5, 5, {1, 0}));  // 3 and 5 vertices
    ScratchDir dir;
    rv::Mesh source(dir.write("shape.rvm", rvformat::encodeMesh(data)), nullptr);
    rv::Mesh copy;
    copy.scaleto(source);
    ASSERT_EQ(copy.numSurfaces, 2u);
    // The source has two influences. They stay behind, which is why the vertices of the copy have
    // null weights.
    EXPECT_EQ(copy.numInfluence, 0u);
    EXPECT_EQ(copy.influences, nullptr);
    const unsigned int counts[] = {3, 5};
    for (unsigned int s = 0; s < 2; ++s) {
        const rv::Surface& surface = copy.surfaces[s];
        EXPECT_EQ(surface.numVerts, counts[s]);
        EXPECT_EQ(surface.numFaces, 0u);
        EXPECT_EQ(surface.faces, nullptr);
        EXPECT_EQ(surface.texturename, nullptr);
        EXPECT_EQ(surface.userData, nullptr);
        for (unsigned int v = 0; v < surface.numVerts; ++v) {
            EXPECT_EQ(surface.superVerts[v].weights, nullptr);
            EXPECT_TRUE(surface.superVerts[v].nonzeros.empty());
        }
    }
}

TEST(MeshReader, AThrowingUserFunctionLeavesNothingBehind) {
    struct Throwing : rv::UserFunction {
        int calls = 0;
        void operator()(std::string, void*&) override {
            // Throws on the second call, when the first surface has already been read and there is
            // memory to give back.
            if (++calls == 2) throw 7;
        }
    } loader;
    ScratchDir dir;
    const std::string file = dir.write("throw.rvm", rvformat::encodeMesh(twoSurfaces()));
    // When a constructor throws, the destructor of that object does not run, so the constructor
    // itself has to release what it had allocated.
    EXPECT_THROW(rv::Mesh(file, &loader), int);  // and no leak under the sanitizers
}

}  // namespace
