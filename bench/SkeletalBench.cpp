// Benchmarks of the model library:
//   - loading a 20,000-vertex mesh with 4 influence slots and a 40 x 30
//     animation, each against reading the same bytes into memory (the ratio
//     is printed at the end, for scale). The raw read is timed
//     two ways: through a stream into a zero-filled vector (what plain C++
//     code does), and as one read() of the file's size into an uninitialised
//     buffer (the least any loader can do). Both read the same file from the
//     page cache; freeing a mesh is timed on its own;
//   - one skinning pass over a 10,000-vertex mesh with 1 to 4 non-zero
//     weights per vertex, in influence applications and vertices per second,
//     after checking bit for bit that it computes the plain formula;
//   - Model::Update without a keyframe crossing: allocations and skinning
//     passes per call are reported (both should be 0).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "skeletal/Anim.h"
#include "skeletal/AnimCacher.h"
#include "skeletal/Mesh.h"
#include "skeletal/MeshCacher.h"
#include "skeletal/Model.h"
#include "tools/rvformat/RvFormat.h"
#include "skeletal/Skinning.h"
#include "bench/RatioReporter.h"

// Every allocation of the process is counted, so benchmarks can report theirs.
// (The replacements pair malloc with free; GCC cannot see that they match.)
static std::size_t g_allocations = 0;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

const unsigned int kBones = 30;

std::string g_dir;

std::string path(const std::string& name) {
    return g_dir + "/" + name;
}

// A grid of about `vertices` vertices in triangles, every vertex weighted on
// 1 to 4 of the mesh's 4 influence slots.
rvformat::MeshData gridMesh(unsigned int vertices, unsigned int seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    rvformat::MeshData mesh;
    mesh.influences = {1, 7, 12, 29};
    rvformat::MeshSurface s;
    s.texture = "images/skin.png";
    unsigned int side = 1;
    while (side * side < vertices) ++side;
    for (unsigned int r = 0; r < side; ++r)
        for (unsigned int c = 0; c < side; ++c) {
            rvformat::MeshVertex v;
            v.x = static_cast<float>(c) * 0.1f;
            v.y = unit(rng);
            v.z = static_cast<float>(r) * 0.1f;
            v.b = 1.0f;
            v.u = static_cast<float>(c) / side;
            v.v = static_cast<float>(r) / side;
            v.weights.assign(4, 0.0f);
            const unsigned int used = 1 + rng() % 4;
            for (unsigned int k = 0; k < used; ++k) v.weights[(k + r + c) % 4] = 0.25f + unit(rng);
            s.vertices.push_back(v);
        }
    for (unsigned int r = 0; r + 1 < side; ++r)
        for (unsigned int c = 0; c + 1 < side; ++c) {
            const unsigned int i = r * side + c;
            s.faces.push_back(rvformat::MeshFace{{i, i + side, i + 1}});
            s.faces.push_back(rvformat::MeshFace{{i + 1, i + side, i + side + 1}});
        }
    mesh.surfaces = {s};
    return mesh;
}

rvformat::AnimData animation(unsigned int frames, unsigned int seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    rvformat::AnimData anim;
    anim.numBones = kBones;
    for (unsigned int f = 0; f < frames; ++f) {
        std::vector<rvformat::Matrix16> bones;
        for (unsigned int b = 0; b < kBones; ++b) {
            rvformat::Matrix16 m = rvformat::identity();
            for (int e : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) m[e] += 0.3f * unit(rng);
            bones.push_back(m);
        }
        anim.frames.push_back(bones);
    }
    return anim;
}

void writeFixtures() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmorak-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    g_dir = pattern;
    rvformat::writeFile(path("big.rvm"), rvformat::encodeMesh(gridMesh(20000, 1)));
    rvformat::writeFile(path("skin.rvm"), rvformat::encodeMesh(gridMesh(10000, 2)));
    rvformat::writeFile(path("anim.rva"), rvformat::encodeAnim(animation(40, 3)));
}

// The baseline: the file's bytes into memory, nothing else.
void readBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
}

// The least a loader has to do: open, one read() of the file's size into an
// uninitialised buffer, close.
void readBytesOnce(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
    std::unique_ptr<char[]> bytes(new char[static_cast<std::size_t>(st.st_size)]);
    if (::read(fd, bytes.get(), static_cast<std::size_t>(st.st_size)) != st.st_size) std::abort();
    ::close(fd);
    benchmark::DoNotOptimize(bytes.get());
}

// With --benchmark_repetitions, the fastest repetition as well (RatioReporter.h).
constexpr auto fastest = RatioReporter::fastest;

void setBytes(benchmark::State& state, const std::string& file) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(file)));
}

void BM_ReadMeshBytes(benchmark::State& state) {
    for (auto _ : state) readBytes(path("big.rvm"));
    setBytes(state, path("big.rvm"));
}
BENCHMARK(BM_ReadMeshBytes)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_ReadMeshBytesOnce(benchmark::State& state) {
    for (auto _ : state) readBytesOnce(path("big.rvm"));
    setBytes(state, path("big.rvm"));
}
BENCHMARK(BM_ReadMeshBytesOnce)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_LoadMesh(benchmark::State& state) {
    const std::size_t before = g_allocations;
    for (auto _ : state) {
        auto* mesh = new rv::Mesh(path("big.rvm"), nullptr);
        benchmark::DoNotOptimize(mesh->surfaces);
        state.PauseTiming();  // freeing is not loading
        delete mesh;
        state.ResumeTiming();
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(g_allocations - before), benchmark::Counter::kAvgIterations);
    setBytes(state, path("big.rvm"));
}
BENCHMARK(BM_LoadMesh)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_FreeMesh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* mesh = new rv::Mesh(path("big.rvm"), nullptr);
        benchmark::DoNotOptimize(mesh->surfaces);
        state.ResumeTiming();
        delete mesh;
    }
}
// A fixed count: timed, an iteration is a few microseconds, but each one
// loads a mesh untimed first, and left to itself the library would run
// hundreds of thousands of them.
BENCHMARK(BM_FreeMesh)->Unit(benchmark::kMicrosecond)->Iterations(2000)->ComputeStatistics("min", fastest);

void BM_ReadAnimBytes(benchmark::State& state) {
    for (auto _ : state) readBytes(path("anim.rva"));
    setBytes(state, path("anim.rva"));
}
BENCHMARK(BM_ReadAnimBytes)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

void BM_LoadAnim(benchmark::State& state) {
    for (auto _ : state) {
        auto* anim = new rv::Anim(path("anim.rva"));
        benchmark::DoNotOptimize(anim->frames);
        state.PauseTiming();
        delete anim;
        state.ResumeTiming();
    }
    setBytes(state, path("anim.rva"));
}
BENCHMARK(BM_LoadAnim)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", fastest);

// Gives the benchmarks the model's protected state.
class BenchModel : public rv::Model {
public:
    BenchModel() : rv::Model(rv::DEFORMABLE, nullptr) {
        const unsigned int a = AddAnim(path("anim.rva"), 0);
        for (unsigned int b = 0; b < getNumBones(); ++b) Bind(b, a);
        AddMesh(path("skin.rvm"));
    }
    void rewind() { timeweight = 0.0f; }
    float clock() const { return timeweight; }
    const std::vector<rv::Mesh*>* poses() const { return nextMesh; }
    const rv::Mesh& bind() const { return *bindMesh[0]; }
    const rv::Mesh& next() const { return *(*nextMesh)[0]; }
    const rv::Matrix* matrixOf(unsigned int bone) const {
        const rv::AnimPlayer* p = anims[animFromBone[bone]];
        return &p->anim->frames[p->previousFrame + 1].bones[bone];
    }
};

std::size_t influenceCount(const rv::Mesh& mesh) {
    std::size_t n = 0;
    for (unsigned int s = 0; s < mesh.numSurfaces; ++s)
        for (unsigned int v = 0; v < mesh.surfaces[s].numVerts; ++v) n += mesh.surfaces[s].superVerts[v].nonzeros.size();
    return n;
}

// The formula of a skinning pass, component by component, for one vertex.
bool matchesFormula(const rv::SuperVertex& b, const rv::SuperVertex& o, const rv::Matrix* const* slots) {
    float x = 0, y = 0, z = 0, a = 0, bb = 0, c = 0;
    for (unsigned int k : b.nonzeros) {
        const float(*m)[4] = slots[k]->matrix;
        const float w = b.weights[k];
        x += w * (b.x * m[0][0] + b.y * m[1][0] + b.z * m[2][0] + m[3][0]);
        y += w * (b.x * m[0][1] + b.y * m[1][1] + b.z * m[2][1] + m[3][1]);
        z += w * (b.x * m[0][2] + b.y * m[1][2] + b.z * m[2][2] + m[3][2]);
        a += w * (b.a * m[0][0] + b.b * m[1][0] + b.c * m[2][0]);
        bb += w * (b.a * m[0][1] + b.b * m[1][1] + b.c * m[2][1]);
        c += w * (b.a * m[0][2] + b.b * m[1][2] + b.c * m[2][2]);
    }
    const float want[] = {x, y, z, a, bb, c}, got[] = {o.x, o.y, o.z, o.a, o.b, o.c};
    return std::memcmp(want, got, sizeof want) == 0;
}

void reportSkinning(benchmark::State& state, const rv::Mesh& mesh) {
    const double passes = static_cast<double>(state.iterations());
    state.counters["influences/s"] =
        benchmark::Counter(passes * static_cast<double>(influenceCount(mesh)), benchmark::Counter::kIsRate);
    state.counters["vertices/s"] =
        benchmark::Counter(passes * mesh.surfaces[0].numVerts, benchmark::Counter::kIsRate);
}

void BM_UpdateMeshes(benchmark::State& state) {
    BenchModel model;
    model.UpdateMeshes();
    model.UpdateMeshes();  // both pose copies hold a pass
    std::vector<const rv::Matrix*> slots;
    for (unsigned int k = 0; k < model.bind().numInfluence; ++k) slots.push_back(model.matrixOf(model.bind().influences[k]));
    const rv::Surface& bind = model.bind().surfaces[0];
    for (unsigned int v = 0; v < bind.numVerts; ++v)
        if (!matchesFormula(bind.superVerts[v], model.next().surfaces[0].superVerts[v], slots.data())) {
            state.SkipWithError("skinning differs from the formula");
            return;
        }
    for (auto _ : state) {
        model.UpdateMeshes();
        benchmark::ClobberMemory();
    }
    reportSkinning(state, model.bind());
}
BENCHMARK(BM_UpdateMeshes)->Unit(benchmark::kMicrosecond);

// The pure function alone, without the model's matrix lookup and exchange.
void BM_SkinVertices(benchmark::State& state) {
    BenchModel model;
    std::vector<const rv::Matrix*> slots;
    for (unsigned int k = 0; k < model.bind().numInfluence; ++k) slots.push_back(model.matrixOf(model.bind().influences[k]));
    const rv::Surface& bind = model.bind().surfaces[0];
    rv::Surface& out = const_cast<rv::Mesh&>(model.next()).surfaces[0];
    for (auto _ : state) {
        rv::SkinVertices(bind.superVerts, out.superVerts, bind.numVerts, slots.data(),
                         static_cast<unsigned int>(slots.size()));
        benchmark::ClobberMemory();
    }
    reportSkinning(state, model.bind());
}
BENCHMARK(BM_SkinVertices)->Unit(benchmark::kMicrosecond);

void BM_ModelUpdateWithoutCrossing(benchmark::State& state) {
    BenchModel model;
    const std::vector<rv::Mesh*>* poses = model.poses();
    std::size_t passes = 0;
    const std::size_t before = g_allocations;
    for (auto _ : state) {
        model.Update(0.004f);  // 0.06 keyframes
        if (model.poses() != poses) {
            ++passes;
            poses = model.poses();
        }
        if (model.clock() > 0.9f) model.rewind();
    }
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(g_allocations - before), benchmark::Counter::kAvgIterations);
    state.counters["skins/call"] = benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ModelUpdateWithoutCrossing);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    writeFixtures();
    // After the table, how loading compares with the raw read.
    const auto loading = [](const char* what) -> RatioReporter::Print {
        return [what](double ratio, const std::string&, const std::string& raw) {
            std::printf("loading the %s takes %.2f x the raw read %s\n", what, ratio, raw.c_str());
        };
    };
    RatioReporter reporter({{"BM_LoadMesh", "BM_ReadMeshBytes", loading("mesh")},
                            {"BM_LoadMesh", "BM_ReadMeshBytesOnce", loading("mesh")},
                            {"BM_LoadAnim", "BM_ReadAnimBytes", loading("animation")}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    rv::MeshCacher::release();
    rv::AnimCacher::release();
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
    return 0;
}
