/*
 * Checks the shared mesh cache in the same ways as a user would meet it: repeated lookups, bad and
 * missing files, and the end of its life. The vertex count of the returned mesh shows which
 * version of a file was read, and a counting callback shows how often one was. Entries go by the
 * exact path string, and balanced calls to instance and release decide when the cache is
 * destroyed. The fixture drops it around each test, because what one test cached would otherwise
 * reach the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "skeletal/MeshCacher.h"
#include "tests/skeletal/SkeletalFiles.h"

namespace {

// Counts how often a mesh asks for a texture. The meshes here have one surface, so one call stands
// for one read of a file.
struct CountingLoader : rv::UserFunction {
    int calls = 0;
    void operator()(std::string, void*&) override { ++calls; }
};

// Encodes a mesh whose single surface has the given number of vertices, the figure by which the
// tests recognise it.
std::vector<std::uint8_t> oneSurface(unsigned int vertices) {
    rvformat::MeshData data;
    rvformat::MeshSurface s;
    s.texture = "skin.png";
    s.vertices.resize(vertices);
    data.surfaces = {s};
    return rvformat::encodeMesh(data);
}

class MeshCacherTest : public ::testing::Test {
protected:
    void SetUp() override { dropMeshCache(); }
    void TearDown() override { dropMeshCache(); }
    ScratchDir dir;
};

TEST_F(MeshCacherTest, ReadsAFileOncePerExactName) {
    const std::string file = dir.write("a.rvm", oneSurface(3));
    CountingLoader loader;
    rv::MeshCacher* cache = rv::MeshCacher::instance();
    rv::Mesh* first = cache->GetMesh(file, &loader);
    // The file changes on disk; the cache does not look again.
    dir.write("a.rvm", oneSurface(9));
    // Were the file read again, this would show 9 vertices and a second call of the loader.
    rv::Mesh* second = cache->GetMesh(file, &loader);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->surfaces[0].numVerts, 3u);
    EXPECT_EQ(loader.calls, 1);
    // Another spelling of the same file is another entry and another read.
    const std::string other = file.substr(0, file.rfind('/')) + "/./a.rvm";
    rv::Mesh* third = cache->GetMesh(other, &loader);
    EXPECT_NE(third, first);
    EXPECT_EQ(third->surfaces[0].numVerts, 9u);
    EXPECT_EQ(loader.calls, 2);
}

TEST_F(MeshCacherTest, AMalformedFileIsCachedEmptyAndReportedOnce) {
    // The mesh mark is FF 00; these bytes have it reversed, so the file opens but is refused.
    const std::string file = dir.write("bad.rvm", {0x00, 0xFF, 1, 2});
    CoutCapture out;
    rv::Mesh* first = rv::MeshCacher::instance()->GetMesh(file, nullptr);
    rv::Mesh* second = rv::MeshCacher::instance()->GetMesh(file, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->numSurfaces, 0u);
    EXPECT_EQ(out.lines().size(), 1u);
}

TEST_F(MeshCacherTest, AMissingFileThrowsEachTimeAndIsReadOnceItExists) {
    const std::string file = dir / "late.rvm";
    CoutCapture out;
    // The second attempt must fail and print just like the first, which shows that the failure
    // itself is not remembered.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            rv::MeshCacher::instance()->GetMesh(file, nullptr);
            FAIL() << "no exception";
        } catch (int e) {
            EXPECT_EQ(e, 1);
        }
    }
    EXPECT_EQ(out.text(), "Could not open the file, " + file + "\nCould not open the file, " + file + "\n");
    dir.write("late.rvm", oneSurface(2));
    // The surface is read without a loader too: null just means that no callback is given.
    EXPECT_EQ(rv::MeshCacher::instance()->GetMesh(file, nullptr)->surfaces[0].numVerts, 2u);
}

TEST_F(MeshCacherTest, InstanceAndReleaseCountAndTheLastReleaseEmptiesTheCache) {
    const std::string file = dir.write("c.rvm", oneSurface(1));
    CountingLoader loader;
    rv::MeshCacher* a = rv::MeshCacher::instance();
    rv::MeshCacher* b = rv::MeshCacher::instance();
    rv::MeshCacher* c = rv::MeshCacher::instance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
    a->GetMesh(file, &loader);
    // Three holders become one here. The lookup below adds a holder and the release after it takes
    // that one away again, so the cache is still alive when the loader's calls are counted.
    rv::MeshCacher::release();
    rv::MeshCacher::release();
    // Still one holder: the mesh is still cached.
    rv::MeshCacher::instance()->GetMesh(file, &loader);
    rv::MeshCacher::release();
    EXPECT_EQ(loader.calls, 1);
    rv::MeshCacher::release();  // the third balancing release destroys the cache
    rv::MeshCacher::release();  // one too many: nothing to do
    // Fetched through instance again, as a, b and c point to the destroyed cache.
    rv::MeshCacher::instance()->GetMesh(file, &loader);
    EXPECT_EQ(loader.calls, 2);  // a new, empty cache read the file again
    rv::MeshCacher::release();
}

}  // namespace
