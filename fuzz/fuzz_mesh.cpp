// Arbitrary bytes as a mesh file: read it, bind it to a fixed skeleton, skin
// it across a few keyframe boundaries and visit every face corner the way the
// drawing code does. Any out-of-range read or write, leak or undefined
// behaviour is a finding.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

#include "skeletal/AnimCacher.h"
#include "fuzz/FuzzFiles.h"
#include "skeletal/MeshCacher.h"
#include "skeletal/Model.h"

namespace {

std::string meshFile, animFile;

class Model : public rv::Model {
public:
    using rv::Model::Model;

    // What drawing reads: bind texture coordinates and both poses per corner.
    float Draw() const {
        float sum = 0.0f;
        for (std::size_t i = 0; i < bindMesh.size(); ++i) {
            const rv::Mesh& bind = *bindMesh[i];
            for (unsigned int s = 0; s < bind.numSurfaces; ++s) {
                const rv::Surface& surface = bind.surfaces[s];
                const rv::Surface& previous = (*previousMesh)[i]->surfaces[s];
                const rv::Surface& next = (*nextMesh)[i]->surfaces[s];
                for (unsigned int f = 0; f < surface.numFaces; ++f)
                    for (unsigned int c = 0; c < surface.faces[f].numIndices; ++c) {
                        const unsigned int k = surface.faces[f].indices[c];
                        sum += surface.superVerts[k].u + previous.superVerts[k].x + next.superVerts[k].x;
                    }
            }
        }
        return sum;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers' messages (both streams) are not findings.
    std::cout.setstate(std::ios::failbit);
    std::cerr.setstate(std::ios::failbit);
    meshFile = scratchFile(".rvm");
    animFile = scratchFile(".rva");
    const auto anim = rvformat::encodeAnim(fixedSkeleton());
    putFile(animFile, anim.data(), anim.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    putFile(meshFile, data, size);
    {
        Model model(rv::DEFORMABLE, nullptr);
        const unsigned int a = model.AddAnim(animFile, 0);
        for (unsigned int b = 0; b < model.getNumBones(); ++b) model.Bind(b, a);
        model.AddMesh(meshFile);
        for (int i = 0; i < 3; ++i) model.Update(0.07f);
        volatile float sink = model.Draw();
        (void)sink;
    }
    // Balance the caches' instance() calls so the next input is read afresh.
    rv::MeshCacher::release();
    rv::AnimCacher::release();
    return 0;
}
