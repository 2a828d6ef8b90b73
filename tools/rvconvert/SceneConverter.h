#ifndef VELMORAK_TOOLS_RVCONVERT_SCENECONVERTER_H
#define VELMORAK_TOOLS_RVCONVERT_SCENECONVERTER_H

// Turns an imported scene into the game's mesh and animation data.
//
// Order of work, each step taking what the ones before it made and
// returning what it makes:
//  1. Check the scene: every count against its array, every index against
//     what it indexes, every number finite. A broken scene is refused with
//     one line naming the problem (std::runtime_error).
//  2. Index it: flatten the node tree (parents before children) and find
//     the meshes' instances. A model is skinned when a mesh has bones
//     (unless a static model is asked for); otherwise it is static and
//     carries no clips.
//  3. Skeleton: the nodes that skin the meshes, their nearest common
//     ancestor as the root, and every node between them, in tree order,
//     with each one's bind pose. A glTF skin is bound as its vertices are
//     given (glTF ignores a skinned mesh's node); other formats' skinned
//     vertices are in their mesh node's space.
//  4. Placement: the up/facing turn and the scale, then the lift that puts
//     the lowest point of the bind pose on the floor (y = 0).
//  5. Weights: at most four per vertex, the largest, renormalised to 1;
//     unskinned meshes of a skinned model follow their nearest skeleton
//     ancestor rigidly.
//  6. Bones: the game keeps bone 0 at the origin and takes its motion as
//     the character's travel: an unweighted root is bone 0; a root that
//     carries weights gets a fixed bone 0 ("origin") in front of it, so that
//     its motion stays in the pose. More than 49 bones: bones that carry no
//     weight, then leaves that carry little, are merged into their parents
//     (numberBones says which); a skeleton that still does not fit is
//     refused.
//  7. Surfaces: one per material, in order of first use, with the
//     material's image and base colour; positions and normals in the
//     game's space; influence slots for the used bones only. Faces stay
//     counter-clockwise (a mirroring node transform has its faces reversed).
//  8. Clips, from the model and from other files of the same skeleton
//     (matched by bone names): each sampled at 15 keyframes per second over
//     its keyed span as bind-pose-to-pose matrices in the game's convention
//     (row vector times matrix, translation in row 3); the last keyframe
//     repeats the first so that every clip is a closed loop. A clip shorter
//     than two keyframes is refused.
//
// Matrix convention on the way: assimp's matrices are column-vector
// (v' = M v, translation in column 3); the game's are their transposes.

#include <cstdint>
#include <string>
#include <vector>

#include <assimp/scene.h>

#include "tools/rvconvert/ConvertOptions.h"
#include "skeletal/FileFormats.h"
#include "tools/rvformat/RvFormat.h"

namespace rvconvert {

constexpr unsigned kMaxBones = rv::kBoneSlots;                   // bone slots the game binds per character
constexpr double kKeyframesPerSecond = rv::kKeyframesPerSecond;  // the game's fixed playback rate

// One clip of the source, as --list shows it.
struct ClipInfo {
    std::string name;
    double seconds = 0;        // keyed span
    unsigned keyframes = 0;    // at 15 per second, with the closing keyframe
    unsigned channels = 0;
};

struct ConvertedClip {
    std::string source;  // name in the source file
    std::string target;  // name in the output file name
    double seconds = 0;
    rvformat::AnimData anim;
};

// A texture that a surface names, and where its image comes from.
struct TextureSource {
    std::string name;         // base name, as stored in the .rvm
    std::string path;         // the image file as the model names it ("" when embedded)
    int embedded = -1;        // index into the scene's embedded textures, or -1
};

// A material's base colour, 8 bits per channel.
struct Colour {
    std::uint8_t r = 255, g = 255, b = 255;
};

struct ConvertedModel {
    rvformat::MeshData mesh;
    std::vector<Colour> surfaceColours;  // per surface: its material's base colour
    std::vector<std::string> boneNames;  // bone i's node name ("origin" for a fixed root)
    std::vector<ConvertedClip> clips;
    std::vector<TextureSource> textures;
    std::vector<std::string> warnings;   // one line each, without the file name
    bool skinned = false;
    double scale = 1.0;                  // scale factor applied
};

// A file whose clips join the model's (--clips-from).
struct ClipFile {
    std::string path;      // as given, for messages
    const aiScene* scene;  // imported, owned by the caller
};

class SceneConverter {
public:
    // Converts a scene as the options say; throws std::runtime_error with a
    // one-line reason for anything it cannot convert. Without clips, only
    // the mesh and the skeleton are made (as --list shows them). The clips
    // of clipFiles are numbered on after the model's own.
    static ConvertedModel convert(const aiScene& scene, const ConvertOptions& options,
                                  const std::string& outputStem, bool withClips = true,
                                  const std::vector<ClipFile>& clipFiles = {});

    // The clips of a scene (checks the scene first, as convert does).
    static std::vector<ClipInfo> listClips(const aiScene& scene);

    // The name a clip gets by default: the part after the last '|' (how
    // Blender names clips "Armature|Walk"), with characters that do not
    // belong in a file name replaced by '_'; "clip<index>" when empty.
    static std::string defaultClipName(const std::string& name, unsigned index);

    // Keyframes for a clip of this length: round(seconds * 15) + 1, the
    // last one repeating the first.
    static unsigned keyframeCount(double seconds);
};

}  // namespace rvconvert

#endif
