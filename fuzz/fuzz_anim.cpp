// Arbitrary bytes as an animation file: read it, play it on a fixed mesh the
// way a game object does (bind the animation's bones, then the bone slots
// an action change binds), cross keyframe boundaries, and ask for every
// bone's transform and the velocities.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

#include "skeletal/AnimCacher.h"
#include "skeletal/FileFormats.h"
#include "fuzz/FuzzFiles.h"
#include "skeletal/MeshCacher.h"
#include "skeletal/Model.h"

namespace {
std::string meshFile, animFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The readers' messages (both streams) are not findings.
    std::cout.setstate(std::ios::failbit);
    std::cerr.setstate(std::ios::failbit);
    meshFile = scratchFile(".rvm");
    animFile = scratchFile(".rva");
    const auto mesh = rvformat::encodeMesh(fixedSkin());
    putFile(meshFile, mesh.data(), mesh.size());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    putFile(animFile, data, size);
    {
        rv::Model model(rv::DEFORMABLE, nullptr);
        const unsigned int start = size > 0 ? data[size - 1] : 0;  // start frames past the end too
        const unsigned int a = model.AddAnim(animFile, start);
        const unsigned int bones = model.getNumBones() < 64 ? model.getNumBones() : 64;
        for (unsigned int b = 0; b < bones; ++b) model.Bind(b, a);
        model.AddMesh(meshFile);
        model.OriginAnim(a);
        for (unsigned int b = 0; b < rv::kBoneSlots; ++b) model.Bind(b, a);
        Vertex velocity;
        rv::Matrix transform;
        for (int step = 0; step < 4; ++step) {
            model.Update(step == 3 ? 1.3f : 0.05f);
            model.GetVelocity(&velocity);
            model.GetKeyframeVelocity(&velocity);
            for (unsigned int b = 0; b < 50; ++b) model.GetTransform(b, transform);
        }
    }
    rv::MeshCacher::release();
    rv::AnimCacher::release();
    return 0;
}
