// rvconvert's conversion of a large skinned model: a generated glTF binary
// of 250,000 vertices (a 500 x 500 grid, four weights per vertex over a
// chain of 20 bones, one 2-second clip), converted as rvconvert converts it
// (import with its post-processing, conversion, colour images, the encoded
// files), against assimp importing the same file with no post-processing.
//
//     build/bench/velmorak_convert_bench [--benchmark_repetitions=5]
//     build/bench/velmorak_convert_bench --write-model FILE [SIDE]   # only write the model (SIDE x SIDE
//         vertices, default 500), to time rvconvert on it

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include "tools/rvconvert/ModelImporter.h"
#include "tools/rvformat/RvFormat.h"
#include "tools/rvconvert/SceneConverter.h"
#include "tools/rvconvert/TextureExporter.h"

namespace {

// As rvconvert reads the model: it is a glTF file.
rvconvert::ConvertOptions optionsForTheModel() {
    rvconvert::ConvertOptions options;
    // In glTF the transform of the node that carries a skinned mesh does not apply: the joints
    // alone place the vertices.
    options.skinIgnoresMeshNode = true;
    return options;
}

// Must be at least 2, because the grid coordinates divide by kSide - 1; main() clamps the
// command-line value to that.
unsigned kSide = 500;  // vertices along each side of the grid (--write-model may say otherwise)
// The skin has kBones + 1 joints, the root included. Must be at least 4, since each vertex takes
// four neighbouring bones, and joint numbers must fit the byte they are stored in.
constexpr unsigned kBones = 20;
// Path of the generated model, which main() sets and writes before the benchmarks read it.
std::string g_file;

// Pads bin to a multiple of four before the data, not after, then copies the elements as they lie
// in memory. glTF buffers are little-endian, so this relies on a little-endian host.
template <class T>
void append(std::string& bin, const std::vector<T>& data) {
    while (bin.size() % 4) bin += '\0';
    bin.append(reinterpret_cast<const char*>(data.data()), data.size() * sizeof(T));
}

// Lowest byte first, as the binary glTF header needs: u32(2) gives the bytes 2, 0, 0, 0.
std::string u32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// The grid stands upright (y from 0 to 2), bent along y by the bone chain.
void writeModel(const std::string& path) {
    std::vector<float> positions, normals, uvs, weights;
    std::vector<std::uint8_t> joints;
    for (unsigned j = 0; j < kSide; ++j)
        for (unsigned i = 0; i < kSide; ++i) {
            const float u = float(i) / (kSide - 1), v = float(j) / (kSide - 1);
            // x runs from -0.5 to 0.5 and z ripples within 0.05 of zero; the min and max given
            // with the position accessor below must be changed along with these ranges.
            positions.insert(positions.end(), {u - 0.5f, 2 * v, 0.05f * std::sin(20 * u)});
            normals.insert(normals.end(), {0, 0, 1});
            uvs.insert(uvs.end(), {u, v});
            // Four neighbouring bones of the chain, weighted by distance.
            const float at = v * (kBones - 1);
            // Clamped to 0..16 so that first + 3 stays a bone of the chain. Halfway up, at = 9.5
            // gives first = 8 and bones 8 to 11; at the top, at = 19 would give 18 and is held at
            // 16.
            const int first = std::min(std::max(int(at) - 1, 0), int(kBones) - 4);
            float w[4], sum = 0;
            // The 0.1 keeps the division finite for a vertex exactly level with a bone. At at =
            // 9.5 the distances 1.5, 0.5, 0.5, 1.5 give about 0.63, 1.67, 1.67, 0.63, which the
            // division by sum turns into 0.14, 0.36, 0.36, 0.14.
            for (int k = 0; k < 4; ++k) sum += (w[k] = 1.0f / (0.1f + std::fabs(at - float(first + k))));
            for (int k = 0; k < 4; ++k) {
                joints.push_back(static_cast<std::uint8_t>(first + k + 1));  // joint 0 is the root
                weights.push_back(w[k] / sum);
            }
        }
    std::vector<std::uint32_t> indices;
    for (unsigned j = 0; j + 1 < kSide; ++j)
        for (unsigned i = 0; i + 1 < kSide; ++i) {
            const std::uint32_t a = j * kSide + i, b = a + 1, c = a + kSide, d = c + 1;
            // Two triangles per grid cell, both counter-clockwise seen from +z, the side the
            // normals face. A side of 500 gives 499 x 499 x 6 = 1,494,006 indices, and vertex
            // numbers beyond 65,535 need the 32-bit type.
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    std::vector<float> bind;  // inverse bind matrices: bone k sits at y = 2k / (kBones - 1)
    for (unsigned k = 0; k <= kBones; ++k) {
        // Entry 0 is the root at the origin, so bone k of the loop sits k - 1 steps up: entry 20
        // has y = 2, the top of the grid.
        const float y = k == 0 ? 0.0f : 2.0f * float(k - 1) / (kBones - 1);
        // Column by column, as glTF stores matrices, so the translation is in the last four
        // values; -y moves a vertex into the bone's own space.
        bind.insert(bind.end(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -y, 0, 1});
    }
    std::vector<float> times, turns;
    // 31 keys, 15 to the second, cover 0 to 2 seconds. The angle runs through one full sine wave,
    // so the clip ends in the pose it starts from.
    for (int key = 0; key <= 30; ++key) {
        times.push_back(key / 15.0f);
        const float angle = 0.1f * std::sin(key * 3.14159265f / 15);
        // A rotation about x as a quaternion in glTF's order x, y, z, w, hence the half angles.
        turns.insert(turns.end(), {std::sin(angle / 2), 0, 0, std::cos(angle / 2)});
    }

    std::string bin, views, accessors;
    unsigned count = 0;
    // Adds one buffer view and one accessor per call, so the two share an index, which is returned
    // for the JSON to refer to. elements counts whole vectors or matrices, not single numbers. The
    // padding comes before offset is taken: left to append(), it would shift the data away from
    // the recorded offset.
    auto add = [&](auto data, int componentType, const char* type, std::size_t elements, const std::string& extra = "") {
        while (bin.size() % 4) bin += '\0';
        const std::size_t offset = bin.size();
        append(bin, data);
        views += std::string(count ? "," : "") + "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) +
                 ",\"byteLength\":" + std::to_string(bin.size() - offset) + "}";
        accessors += std::string(count ? "," : "") + "{\"bufferView\":" + std::to_string(count) +
                     ",\"componentType\":" + std::to_string(componentType) + ",\"count\":" + std::to_string(elements) +
                     ",\"type\":\"" + type + "\"" + extra + "}";
        return count++;
    };
    const std::size_t n = std::size_t(kSide) * kSide;
    // glTF requires min and max on the position accessor, and likewise on the key times of an
    // animation.
    const unsigned pos = add(positions, 5126, "VEC3", n, ",\"min\":[-0.5,0,-0.05],\"max\":[0.5,2,0.05]");
    const unsigned nor = add(normals, 5126, "VEC3", n);
    const unsigned uv = add(uvs, 5126, "VEC2", n);
    const unsigned jnt = add(joints, 5121, "VEC4", n);
    const unsigned wgt = add(weights, 5126, "VEC4", n);
    const unsigned idx = add(indices, 5125, "SCALAR", indices.size());
    const unsigned ibm = add(bind, 5126, "MAT4", kBones + 1);
    const unsigned tim = add(times, 5126, "SCALAR", times.size(), ",\"min\":[0],\"max\":[2]");
    const unsigned rot = add(turns, 5126, "VEC4", times.size());

    // Node 0 is the mesh and node 1 the root, so bone k is node k + 1. The joint list starts with
    // the root and keeps that order, which makes bone k joint k, as the vertices' joint numbers
    // and the inverse bind matrices assume.
    std::string nodes = "{\"mesh\":0,\"skin\":0},{\"name\":\"root\",\"children\":[2]}", jointList = "1", samplers, channels;
    for (unsigned k = 1; k <= kBones; ++k) {
        // Translations are relative to the parent, so they add up along the chain to the heights
        // in the bind matrices: bone 3 is two steps up, at 4/19. Bone 1 coincides with the root.
        const float step = k == 1 ? 0.0f : 2.0f / (kBones - 1);
        nodes += ",{\"name\":\"bone" + std::to_string(k) + "\",\"translation\":[0," + std::to_string(step) + ",0]" +
                 (k < kBones ? ",\"children\":[" + std::to_string(k + 2) + "]" : std::string()) + "}";
        jointList += "," + std::to_string(k + 1);
        // Every bone gets a sampler of its own over the same two accessors. The turns accumulate
        // from parent to child, so the top of the grid sways furthest.
        samplers += std::string(k > 1 ? "," : "") + "{\"input\":" + std::to_string(tim) + ",\"output\":" + std::to_string(rot) + "}";
        channels += std::string(k > 1 ? "," : "") + "{\"sampler\":" + std::to_string(k - 1) + ",\"target\":{\"node\":" +
                    std::to_string(k + 1) + ",\"path\":\"rotation\"}}";
    }
    std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\"nodes\":[" + nodes +
                       "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":" + std::to_string(pos) +
                       ",\"NORMAL\":" + std::to_string(nor) + ",\"TEXCOORD_0\":" + std::to_string(uv) +
                       ",\"JOINTS_0\":" + std::to_string(jnt) + ",\"WEIGHTS_0\":" + std::to_string(wgt) +
                       "},\"indices\":" + std::to_string(idx) +
                       ",\"material\":0}]}],\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.8,0.3,0.2,1]}}]," +
                       "\"skins\":[{\"joints\":[" + jointList + "],\"inverseBindMatrices\":" + std::to_string(ibm) + "}]," +
                       "\"animations\":[{\"name\":\"Sway\",\"samplers\":[" + samplers + "],\"channels\":[" + channels + "]}]," +
                       "\"accessors\":[" + accessors + "],\"bufferViews\":[" + views + "],\"buffers\":[{\"byteLength\":" +
                       std::to_string(bin.size()) + "}]}";
    while (json.size() % 4) json += ' ';
    while (bin.size() % 4) bin += '\0';
    std::ofstream out(path, std::ios::binary);
    // The total length counts the 12-byte file header and an 8-byte header for each of the two
    // chunks. Both chunks must already be padded to four bytes, JSON with spaces and binary with
    // zeros, since their sizes are written here.
    out << "glTF" << u32(2) << u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()))
        << u32(static_cast<std::uint32_t>(json.size())) << "JSON" << json << u32(static_cast<std::uint32_t>(bin.size()))
        << std::string("BIN\0", 4) << bin;
}

// Needs at least one time, as it dereferences the smallest element. Registered as "min", it yields
// the "_min" rows that RatioReporter looks for.
double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

void BM_ImportWithoutPostProcessing(benchmark::State& state) {
    for (auto _ : state) {
        // The importer owns the scene, so a fresh one per iteration makes each pass a full import,
        // with the release of the scene timed too.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(g_file, 0);
        if (!scene || scene->mMeshes[0]->mNumVertices != kSide * kSide) state.SkipWithError("import failed");
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_ImportWithoutPostProcessing)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The parts of the conversion: the import with rvconvert's post-processing...
void BM_ImportAsConverted(benchmark::State& state) {
    for (auto _ : state) {
        Assimp::Importer importer;
        std::string error;
        const aiScene* scene = rvconvert::ModelImporter::read(importer, g_file, error);
        if (!scene) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(scene);
    }
}
BENCHMARK(BM_ImportAsConverted)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// ...and the conversion of the imported scene.
void BM_ConvertScene(benchmark::State& state) {
    // Imported once, outside the timed loop, so that only the conversion is measured; the importer
    // must outlive the loop because it owns the scene.
    Assimp::Importer importer;
    std::string error;
    const aiScene* scene = rvconvert::ModelImporter::read(importer, g_file, error);
    if (!scene) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        rvconvert::ConvertedModel model = rvconvert::SceneConverter::convert(*scene, optionsForTheModel(), "Big");
        benchmark::DoNotOptimize(model.mesh.surfaces.data());
    }
}
BENCHMARK(BM_ConvertScene)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// The whole of it, as rvconvert does it but for writing the files.
void BM_Convert(benchmark::State& state) {
    for (auto _ : state) {
        Assimp::Importer importer;
        std::string error;
        const aiScene* scene = rvconvert::ModelImporter::read(importer, g_file, error);
        if (!scene) {
            state.SkipWithError(error.c_str());
            break;
        }
        rvconvert::ConvertedModel model = rvconvert::SceneConverter::convert(*scene, optionsForTheModel(), "Big");
        std::vector<std::string> warnings;
        const auto images = rvconvert::TextureExporter::prepare(*scene, model, g_file, "Big", warnings);
        const auto mesh = rvformat::encodeMesh(model.mesh);
        // Summing the encoded sizes gives DoNotOptimize a result that depends on every encoded
        // file.
        std::size_t bytes = mesh.size();
        for (const auto& clip : model.clips) bytes += rvformat::encodeAnim(clip.anim).size();
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(images.data());
    }
}
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}
    // Failed runs are not recorded, so Finalize() prints no ratio for them. Repetitions share a
    // name and overwrite one another, while their minimum arrives under the name with "_min".
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::string convert = "BM_Convert", import = "BM_ImportWithoutPostProcessing";
        // Switches to the fastest repetitions only if both benchmarks have them, so a minimum is
        // never divided by a single run.
        if (times.count(convert + "_min") && times.count(import + "_min")) convert += "_min", import += "_min";
        if (times.count(convert) && times.count(import) && times[import] > 0)
            std::printf("converting %u vertices takes %.2f x importing them without post-processing (goal: at most 3)\n",
                        kSide * kSide, times[convert] / times[import]);
    }

private:
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--write-model") {
        // Text that is not a number reads as 0 and becomes 2, the smallest grid with a cell in it.
        if (argc == 4) kSide = static_cast<unsigned>(std::max(2, std::atoi(argv[3])));
        writeModel(argv[2]);
        return 0;
    }
    // Takes the library's own flags out of argv; whatever is left over is reported and ends the
    // program before a model is written.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The process number keeps simultaneous runs from sharing, and deleting, each other's model.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("velmorak-convert-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    g_file = (dir / "big.glb").string();
    writeModel(g_file);
    RatioReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // With an error code remove_all reports failure instead of throwing, so a failed clean-up does
    // not spoil a finished run.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
