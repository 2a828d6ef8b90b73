#ifndef VELMORAK_SKELETAL_ANIM_H
#define VELMORAK_SKELETAL_ANIM_H

#include <string>

#include "skeletal/Frame.h"

namespace rv {

// A skeletal animation read from a .rva file and made "in place".
//
// The file (little-endian, no padding): u16 0x00FE, u32 numFrames F, and only
// when F is not 0: u32 numBones B, then F x B matrices of 16 f32 (Matrix.h
// order), keyframe by keyframe, bone by bone.
//
// After reading, keyframeVelocity of keyframe i is T(root of i+1) - T(root of
// i), the last keyframe copying keyframe 0's (a single keyframe gets 0); then
// the root's translation T(bone 0) is subtracted from every bone of its
// keyframe, bone 0 last, so the root ends at the origin.
//
// What the reader accepts and what it does with the rest:
//   - a file that cannot be opened: "Could not open the file, <name>" on
//     standard output, then it throws the int 1;
//   - first bytes 00 FE: the byte-order message; anything else but FE 00
//     (including a file shorter than two bytes): "Not rva format.", both on
//     standard output, and one line naming the file on standard error. Both
//     leave the animation empty without throwing;
//   - a file larger than kMaxFileBytes (FileFormats.h) is not read past its
//     first two bytes, and nothing is allocated for it: one line naming the
//     file and its size on standard error, and the animation stays empty;
//   - the rest is read into memory; numFrames is trusted only as far as whole
//     keyframes are there. A file that ends early keeps the keyframes read
//     completely and the reader prints one line naming the file, where it
//     ended and what is kept;
//   - keyframes with 0 bones carry nothing to play: the animation is left
//     empty, with one line saying so.
//   - bytes after the last matrix are ignored.
class Anim {
public:
    unsigned int numFrames;  // keyframes
    Frame* frames;           // numFrames keyframes; null when there are none; owned
    unsigned int _numBones;  // bones in every keyframe

    explicit Anim(std::string filename);
    ~Anim();

    Anim(const Anim&) = delete;
    Anim& operator=(const Anim&) = delete;

private:
    void Read(const std::string& filename);
};

}  // namespace rv

#endif
