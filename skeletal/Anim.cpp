// Reading a .rva animation.
//
// The byte-order word and the file's size are checked first (kMaxFileBytes);
// then the file is read into memory whole; the keyframe count is cut to the
// keyframes whose matrices are all there before anything is allocated. Then,
// on what was read: the keyframe velocities from the root translations as
// stored, and last the removal of the root translation from every bone, so the
// animation plays in place.

#include "skeletal/Anim.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "skeletal/ByteReader.h"
#include "skeletal/FileFormats.h"

namespace rv {

namespace {

Vertex Translation(const Matrix& m) {
    return Vertex(m.matrix[3][0], m.matrix[3][1], m.matrix[3][2]);
}

}  // namespace

Anim::Anim(std::string filename) : numFrames(0), frames(nullptr), _numBones(0) {
    Read(filename);
}

Anim::~Anim() {
    delete[] frames;
}

void Anim::Read(const std::string& filename) {
    ByteReader::File bytes;
    switch (ByteReader::ReadFile(filename, kAnimMark, kMaxFileBytes, bytes)) {
    case ByteReader::Found::CannotOpen:
        // The wording of this message is part of the game's fixed output.
        std::cout << "Could not open the file, " << filename << std::endl;
        throw 1;
    case ByteReader::Found::OtherMark:
        // The wording of both stdout messages is part of the game's fixed
        // output; the line on stderr names the file.
        if (bytes.mark == kAnimMarkSwapped) {
            std::cout << "File format has wrong byte order. (I'll run a converter here later)" << std::endl;
            std::cerr << filename
                      << ": an animation written big-endian (it starts with the bytes 00 FE), which is not read"
                      << std::endl;
        } else {
            std::cout << "Not rva format." << std::endl;
            std::cerr << filename << ": not an animation file (an animation starts with the bytes FE 00)"
                      << std::endl;
        }
        return;
    case ByteReader::Found::TooLarge:
        std::cerr << filename << ": " << bytes.fileSize << " bytes, more than the " << kMaxFileBytes
                  << " an animation file may hold; not read" << std::endl;
        return;
    case ByteReader::Found::Read:
        break;
    }
    ByteReader in(bytes.bytes(), bytes.size);
    in.Skip(kMarkBytes);

    std::uint32_t frameCount = 0;
    if (!in.U32(frameCount)) {
        std::cout << filename << ": file ends early, before its keyframe count; nothing to play" << std::endl;
        return;
    }
    if (frameCount == 0) return;
    std::uint32_t boneCount = 0;
    if (!in.U32(boneCount)) {
        std::cout << filename << ": file ends early, before its bone count; nothing to play" << std::endl;
        return;
    }
    if (boneCount == 0) {
        std::cout << filename << ": " << frameCount << " keyframes without bones, nothing to play" << std::endl;
        return;
    }
    const std::size_t frameBytes = kMatrixBytes * boneCount;  // no overflow: boneCount < 2^32
    const std::size_t whole = in.Left() / frameBytes;
    const std::size_t count = std::min<std::size_t>(frameCount, whole);
    if (count < frameCount)
        std::cout << filename << ": file ends early, in the keyframes (" << count << " of " << frameCount << " read); "
                  << (count == 0 ? "nothing to play" : "the " + std::to_string(count) + " read are kept") << std::endl;
    if (count == 0) return;

    frames = new Frame[count];
    numFrames = static_cast<unsigned int>(count);
    _numBones = boneCount;
    for (std::size_t i = 0; i < count; ++i) {
        Frame& frame = frames[i];
        frame.bones = new Matrix[boneCount];
        const unsigned char* p = in.Take(frameBytes);
        for (std::size_t j = 0; j < boneCount; ++j)
            ByteReader::LoadF32s(&frame.bones[j].matrix[0][0], p + kMatrixBytes * j, kMatrixFloats);
        if (i >= 1)
            frames[i - 1].keyframeVelocity = Translation(frame.bones[0]) - Translation(frames[i - 1].bones[0]);
        if (i == count - 1)
            frame.keyframeVelocity = i >= 1 ? frames[0].keyframeVelocity : Vertex(0.0f, 0.0f, 0.0f);
    }

    // In place: every bone loses its keyframe's root translation as read; the
    // root goes last, so it is the one read from the file each time.
    for (std::size_t i = 0; i < count; ++i) {
        Matrix* bones = frames[i].bones;
        for (std::size_t j = boneCount; j-- > 0;)
            for (int c = 0; c < 3; ++c) bones[j].matrix[3][c] -= bones[0].matrix[3][c];
    }
}

}  // namespace rv
