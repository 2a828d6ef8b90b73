/*
 * Advances a set of animation players on one keyframe clock and turns their matrices into skinned
 * mesh poses. Update moves timeweight and, once a whole keyframe has passed, runs UpdateMeshes,
 * which exchanges the two pose lists and fills nextMesh through SkinMesh. A bone finds its matrix
 * by index: animFromBone names the player, which supplies the animation and frame. bindMesh,
 * nextMesh and previousMesh share their indices, so a DEFORMABLE model needs an entry in all three
 * before a skinning pass.
 */
#include "skeletal/Model.h"

#include <cmath>
#include <utility>

#include "skeletal/AnimCacher.h"
#include "skeletal/FileFormats.h"
#include "skeletal/MeshCacher.h"
#include "skeletal/Skinning.h"

namespace rv {

namespace {

// The pose part of a vertex: what skinning writes and drawing blends.
void CopyPose(const Mesh& from, Mesh& to) {
    // The smaller count wins at both levels, so meshes of different shape are copied only where
    // they overlap. Texture coordinates and weights of the target stay untouched.
    for (unsigned int s = 0; s < from.numSurfaces && s < to.numSurfaces; ++s) {
        const Surface& src = from.surfaces[s];
        Surface& dst = to.surfaces[s];
        for (unsigned int v = 0; v < src.numVerts && v < dst.numVerts; ++v) {
            const SuperVertex& a = src.superVerts[v];
            SuperVertex& b = dst.superVerts[v];
            b.x = a.x;
            b.y = a.y;
            b.z = a.z;
            b.a = a.a;
            b.b = a.b;
            b.c = a.c;
        }
    }
}

Mesh* ShapeCopy(const Mesh& of) {
    Mesh* copy = new Mesh();
    copy->scaleto(of);
    return copy;
}

}  // namespace

Model::Model(ModelType type, UserFunction* texture_loader)
    : timeweight(0.0f),
      velocityControl(nullptr),
      _currentAnim(nullptr),
      previousMesh(nullptr),
      nextMesh(nullptr),
      fp(texture_loader),
      type(type) {
    if (type == DEFORMABLE) {
        previousMesh = new std::vector<Mesh*>();
        nextMesh = new std::vector<Mesh*>();
    }
}

Model::~Model() {
    // A STATIC model has no lists, hence the null tests. The meshes in bindMesh belong to the
    // cache and are not deleted here.
    if (previousMesh) {
        for (Mesh* mesh : *previousMesh) delete mesh;
        delete previousMesh;
    }
    if (nextMesh) {
        for (Mesh* mesh : *nextMesh) delete mesh;
        delete nextMesh;
    }
    for (AnimPlayer* player : anims) delete player;
}

unsigned int Model::AddMesh(std::string filename) {
    Mesh* mesh = MeshCacher::instance()->GetMesh(filename, fp);
    bindMesh.push_back(mesh);
    const std::size_t index = bindMesh.size() - 1;
    if (type == DEFORMABLE) {
        // Both lists get their entry before MakePoseCopies, because its skinning pass exchanges
        // them and then writes nextMesh at every bindMesh index.
        nextMesh->push_back(ShapeCopy(*mesh));
        previousMesh->push_back(ShapeCopy(*mesh));
        MakePoseCopies(index);
    }
    return static_cast<unsigned int>(index);
}

void Model::SwapMesh(unsigned int index, std::string filename) {
    if (index >= bindMesh.size()) return;
    Mesh* mesh = MeshCacher::instance()->GetMesh(filename, fp);
    bindMesh[index] = mesh;
    if (type == DEFORMABLE) {
        delete (*nextMesh)[index];
        (*nextMesh)[index] = ShapeCopy(*mesh);
        delete (*previousMesh)[index];
        (*previousMesh)[index] = ShapeCopy(*mesh);
        MakePoseCopies(index);
    }
}

// Skins once and lets the previous copy of the new mesh start from the same
// pose, so the first keyframe step blends from the pose rather than from
// nothing.
void Model::MakePoseCopies(std::size_t index) {
    // The pass covers all meshes, not just this one, and exchanges the lists, so nextMesh must be
    // read after it.
    UpdateMeshes();
    CopyPose(*(*nextMesh)[index], *(*previousMesh)[index]);
}

unsigned int Model::AddAnim(std::string filename, unsigned int startFrame) {
    Anim* anim = AnimCacher::instance()->GetAnim(filename);
    AnimPlayer* player = new AnimPlayer(anim, startFrame);
    anims.push_back(player);
    _currentAnim = player;
    return static_cast<unsigned int>(anims.size() - 1);
}

void Model::SwapAnim(unsigned int index, std::string filename, unsigned int startFrame) {
    if (index >= anims.size()) return;
    // The animation is fetched first: a file that cannot be opened throws
    // here and leaves the old player in place.
    Anim* anim = AnimCacher::instance()->GetAnim(filename);
    AnimPlayer* old = anims[index];
    AnimPlayer* player = new AnimPlayer(anim, startFrame);
    anims[index] = player;
    // Bones refer to players by index and follow the swap by themselves; these two raw pointers
    // must be moved before old is deleted.
    if (_currentAnim == old) _currentAnim = player;
    if (velocityControl == old) velocityControl = player;
    delete old;
}

void Model::Bind(unsigned int bone, unsigned int anim) {
    // The cast precedes the addition so that, with a 64-bit size_t, the largest bone number does
    // not wrap to 0. Bones in the gap get player 0: Bind(5, 1) on an empty table makes six
    // entries, bones 0 to 4 on player 0 and bone 5 on player 1.
    if (bone >= animFromBone.size()) animFromBone.resize(static_cast<std::size_t>(bone) + 1, 0);
    // The index is stored even when no such player exists; PlayerOf gives null for the bone until
    // AddAnim has made one.
    animFromBone[bone] = anim;
    if (anim < anims.size()) _currentAnim = anims[anim];
}

AnimPlayer* Model::PlayerOf(unsigned int bone) const {
    if (bone >= animFromBone.size()) return nullptr;
    const unsigned int index = animFromBone[bone];
    return index < anims.size() ? anims[index] : nullptr;
}

const Matrix* Model::TargetMatrix(unsigned int bone) const {
    const AnimPlayer* player = PlayerOf(bone);
    if (!player) return nullptr;
    const Anim* anim = player->anim;
    if (!anim || !anim->frames || anim->numFrames == 0 || bone >= anim->_numBones) return nullptr;
    return &anim->frames[player->TargetFrame()].bones[bone];
}

void Model::GetTransform(unsigned int bone, Matrix& matrix) {
    const AnimPlayer* player = PlayerOf(bone);
    const Anim* anim = player ? player->anim : nullptr;
    if (!anim || !anim->frames || anim->numFrames == 0 || bone >= anim->_numBones) {
        matrix = IdentityMatrix();
        return;
    }
    const unsigned int frames = anim->numFrames;
    // A previousFrame past the end is held at the last frame, and the last frame blends towards
    // the first. With 10 frames, both 9 and 12 give p = 9 and q = 0; a single frame blends with
    // itself.
    const unsigned int p = player->previousFrame < frames ? player->previousFrame : frames - 1;
    const unsigned int q = p + 1 == frames ? 0 : p + 1;
    const float(*m1)[4] = anim->frames[p].bones[bone].matrix;
    const float(*m2)[4] = anim->frames[q].bones[bone].matrix;
    const float t = timeweight;
    // Only three columns are blended; the fourth is set to constants below. A t of 0.25 takes 0.75
    // of frame p and 0.25 of frame q.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) matrix.matrix[r][c] = (1.0f - t) * m1[r][c] + m2[r][c] * t;
    matrix.matrix[0][3] = 0.0f;
    matrix.matrix[1][3] = 0.0f;
    matrix.matrix[2][3] = 0.0f;
    matrix.matrix[3][3] = 1.0f;
}

void Model::OriginAnim(unsigned int index) {
    // AddAnim does not choose a velocity player, so both velocity getters give zero until this has
    // been called with an existing index.
    if (index < anims.size()) velocityControl = anims[index];
}

void Model::GetKeyframeVelocity(Vertex* velocity) {
    if (velocityControl)
        velocityControl->GetKeyframeVelocity(velocity);
    else
        velocity->set(0.0f, 0.0f, 0.0f);
}

void Model::GetVelocity(Vertex* velocity) {
    if (velocityControl)
        velocityControl->GetVelocity(velocity);
    else
        velocity->set(0.0f, 0.0f, 0.0f);
}

void Model::Update(float timestep) {
    // With 0.75 on the clock, 0.1 s at 15 keyframes per second adds 1.5: whole is 2 and fraction
    // 0.25. The players get the fraction first, then the 2 passed keyframes, and 0.25 stays on the
    // clock.
    timeweight += timestep * kKeyframesPerSecond;
    const float whole = std::trunc(timeweight);
    const float fraction = timeweight - whole;
    for (AnimPlayer* player : anims) player->Update(fraction);
    if (timeweight >= 1.0f) {
        // A float count beyond the range of unsigned int cannot be converted;
        // any such step is as good as the largest one.
        const unsigned int passed = whole < 4294967296.0f ? static_cast<unsigned int>(whole) : 4294967295u;
        for (AnimPlayer* player : anims) player->Update(passed);
        timeweight -= whole;
        // Infinity minus infinity is NaN, which fails both comparisons, so the negated form of the
        // range test is what catches it.
        if (!(timeweight >= 0.0f && timeweight < 1.0f)) timeweight = 0.0f;  // an infinite step
        UpdateMeshes();
    }
}

void Model::UpdateMeshes() {
    if (type != DEFORMABLE) return;
    std::swap(previousMesh, nextMesh);
    for (std::size_t i = 0; i < bindMesh.size(); ++i) SkinMesh(i);
}

// The matrices of all influence slots are looked up once per mesh; a slot
// whose bone cannot be resolved (not bound, bound to no player, not in the
// player's animation, or an animation without keyframes) gets the identity.
void Model::SkinMesh(std::size_t index) {
    const Mesh& bind = *bindMesh[index];
    Mesh& out = *(*nextMesh)[index];
    const unsigned int slots = bind.numInfluence;
    const Matrix* onStack[64];
    std::vector<const Matrix*> onHeap;
    const Matrix** slotMatrix = onStack;
    if (slots > 64) {
        onHeap.resize(slots);
        slotMatrix = onHeap.data();
    }
    for (unsigned int k = 0; k < slots; ++k) {
        const Matrix* m = TargetMatrix(bind.influences[k]);
        // SkinVertices dereferences the slot pointers without a null test, so null must be
        // replaced here.
        slotMatrix[k] = m ? m : &IdentityMatrix();
    }
    for (unsigned int s = 0; s < bind.numSurfaces && s < out.numSurfaces; ++s) {
        const Surface& from = bind.surfaces[s];
        Surface& to = out.surfaces[s];
        const unsigned int count = from.numVerts < to.numVerts ? from.numVerts : to.numVerts;
        SkinVertices(from.superVerts, to.superVerts, count, slotMatrix, slots);
    }
}

unsigned int Model::getNumBones() {
    return _currentAnim && _currentAnim->anim ? _currentAnim->anim->_numBones : 0;
}

void Model::Reset() {
    timeweight = 0.0f;
    // The pose copies keep their last skinned vertices until UpdateMeshes runs again.
    for (AnimPlayer* player : anims) player->reset();
}

bool Model::getAnimFinished() {
    // Without a current animation the answer is true, so a caller waiting for the end does not
    // wait forever.
    return _currentAnim ? _currentAnim->getAnimFinished() : true;
}

}  // namespace rv
