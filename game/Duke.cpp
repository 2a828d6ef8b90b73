#include "game/Duke.h"

#include <SDL_opengl.h>

#include "game/Animations.h"
#include "render/SuperModel.h"
#include "app/AssetFiles.h"

namespace {
// The share of the beam-up done in a second: the character shrinks by it
// and rises kBeamUpHeight times it, so it is nearly gone after 3 s. Six
// threes (the ships' crash uses a third of five).
const double kBeamUpRate = 0.333333;
const double kBeamUpHeight = 4.0;  // world units risen in 1 / kBeamUpRate seconds
}  // namespace

Duke::Duke() {
    // The standing animation comes first: it drives the model after loading.
    const std::vector<std::string> names = {AssetFiles::kDukeStill, AssetFiles::kDukeWalk,
                                            AssetFiles::kDukeDance, AssetFiles::kDukeCry};
    const std::vector<int> ids = {ANIMATION_STILL, ANIMATION_WALK, ANIMATION_DANCE, ANIMATION_CRY};
    loadMesh(AssetFiles::kDukeMesh, names, ids);
    _collisionRadius = 1.0;
    _speedFactor = 1.3;
    _beamFirstRun = true;
}

Duke::~Duke() {}

void Duke::draw() {
    pushTransform();
    glPushMatrix();
    glScalef(1.5f, 1.5f, 1.5f);
    if (_mesh) _mesh->draw();
    glPopMatrix();
    glPopMatrix();
}

void Duke::handleInput() { Actor::handleInput(); }

void Duke::beamUp() {
    if (_beamFirstRun) {
        _beamTimer.reset();
        changeAction(ANIMATION_CRY);
        _beamFirstRun = false;
    }
    const double t = _beamTimer.update();
    Vector3 translate = getTranslate();
    translate.setY(t * kBeamUpRate * kBeamUpHeight);
    setTranslate(translate);
    const double s = 1.0 - t * kBeamUpRate;
    setScale(Vector3(s, s, s));
}

void Duke::runAI() {}
