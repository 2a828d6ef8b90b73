#ifndef VELMORAK_SKELETAL_MODEL_H
#define VELMORAK_SKELETAL_MODEL_H

#include <string>
#include <vector>

#include "skeletal/AnimPlayer.h"
#include "skeletal/Matrix.h"
#include "skeletal/Mesh.h"
#include "skeletal/ModelType.h"
#include "skeletal/UserFunction.h"
#include "skeletal/vertex.h"

namespace rv {

// One animated or static object: meshes from the mesh cache, players over
// animations from the animation cache, the player that drives each bone, and,
// for a DEFORMABLE model, two pose copies of every mesh that the drawing code
// blends with timeweight: (1 - t) * previousMesh + t * nextMesh.
//
// The clock runs at 15 keyframes per second. Skinning happens only when it
// crosses a keyframe boundary (at most once per Update) and computes the pose
// of the keyframes being headed for into nextMesh, after the two lists have
// been exchanged, so the last pose becomes the previous one without copying.
//
// Calling order for an animated object: AddAnim for each animation; Bind every
// bone to the first one; then AddMesh (which skins once). Bones named by a
// mesh but not bound, bound to a missing player, or missing from the player's
// animation are skinned with the identity (the vertex keeps its bind pose).
// Indices given to SwapMesh, SwapAnim, OriginAnim and Bind (for anim) that do
// not exist are ignored.
class Model {
public:
    Model(ModelType type, UserFunction* texture_loader);
    virtual ~Model();

    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    unsigned int AddMesh(std::string filename);                   // index of the new mesh
    void SwapMesh(unsigned int index, std::string filename);
    unsigned int AddAnim(std::string filename, unsigned int startFrame);  // index of the new player
    void SwapAnim(unsigned int index, std::string filename, unsigned int startFrame);
    void Bind(unsigned int bone, unsigned int anim);              // player anim drives bone
    void GetTransform(unsigned int bone, Matrix& matrix);         // interpolated bone transform
    void OriginAnim(unsigned int index);                          // the player velocities come from
    void GetKeyframeVelocity(Vertex* velocity);
    void GetVelocity(Vertex* velocity);
    void Update(float timestep);                                  // seconds, not negative
    void UpdateMeshes();                                          // one skinning pass
    unsigned int getNumBones();                                   // bones of the current animation

    void Reset();
    bool getAnimFinished();

protected:
    float timeweight;                     // the clock: fraction of the current keyframe step
    AnimPlayer* velocityControl;          // one of anims, or null
    AnimPlayer* _currentAnim;             // one of anims, or null
    std::vector<Mesh*> bindMesh;          // bind poses, shared through the cache
    std::vector<Mesh*>* previousMesh;     // DEFORMABLE: pose before the last; owned; else null
    std::vector<Mesh*>* nextMesh;         // DEFORMABLE: last pose computed; owned; else null
    std::vector<AnimPlayer*> anims;       // owned
    std::vector<unsigned int> animFromBone;  // bone -> index in anims
    UserFunction* fp;                     // texture callback for the mesh reader; not owned
    ModelType type;

private:
    AnimPlayer* PlayerOf(unsigned int bone) const;         // null when the bone has none
    const Matrix* TargetMatrix(unsigned int bone) const;   // null when there is no matrix to use
    void SkinMesh(std::size_t index);
    void MakePoseCopies(std::size_t index);
};

}  // namespace rv

#endif
