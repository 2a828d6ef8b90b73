/*
 * Gives scene objects their shared parts: an entry in a process-wide registry, a transform, and an
 * owned model that is static or skinned. A loadMesh() call, made in the constructors of the
 * concrete objects, sets _mesh and _dynamic, and the animation methods do nothing unless the model
 * is skinned. Movement code then writes the translation and rotation, which draw() applies through
 * pushTransform().
 */
#include "game/Object.h"

#include <new>

#include <SDL_opengl.h>

#include "camera/Camera.h"
#include "skeletal/FileFormats.h"
#include "render/SuperModel.h"
#include "render/UserFunctionTexture.h"
#include "app/FixedOutput.h"

// Destructors search this list, so it must outlive the objects. World is a function-local static:
// if its first getInstance() call comes after static initialization, it is destroyed before the
// list.
std::vector<Object*> Object::_allObjects;
long Object::_currentID = 1;

Object::Object()
    : _mesh(nullptr), _ufTexture(nullptr), _dynamic(false), _collisionRadius(1.0), _id(_currentID) {
    // _id has already copied _currentID, and addObject() now advances the counter: the first
    // object gets 1, the next 2.
    addObject(this);
    _initialScale.set(1.0, 1.0, 1.0);
}

Object::~Object() {
    delete _ufTexture;
    delete _mesh;
    removeObject(_id);
}

// OpenGL applies the last call to a vertex first, so the model is scaled, turned about Z, Y and X,
// and only then moved.
void Object::pushTransform() {
    glPushMatrix();
    glTranslatef(static_cast<float>(_initialTranslate.getX() + _currentTranslate.getX()),
                 static_cast<float>(_initialTranslate.getY() + _currentTranslate.getY()),
                 static_cast<float>(_initialTranslate.getZ() + _currentTranslate.getZ()));
    glRotatef(static_cast<float>(_currentRotate.getX()), 1, 0, 0);
    glRotatef(static_cast<float>(_currentRotate.getY()), 0, 1, 0);
    glRotatef(static_cast<float>(_currentRotate.getZ()), 0, 0, 1);
    glScalef(static_cast<float>(_initialScale.getX()), static_cast<float>(_initialScale.getY()),
             static_cast<float>(_initialScale.getZ()));
}

void Object::draw() {
    pushTransform();
    if (_mesh) _mesh->draw();
    glPopMatrix();
}

void Object::setInitialPosition(Vector3 v) { _initialTranslate = v; }
Vector3 Object::getInitialPosition() { return _initialTranslate; }
Vector3 Object::getTranslate() { return _currentTranslate; }
void Object::setTranslate(Vector3 v) { _currentTranslate = v; }
Vector3 Object::getAllTranslate() { return _currentTranslate + _initialTranslate; }
Vector3 Object::getRotate() { return _currentRotate; }
void Object::setRotate(Vector3 v) { _currentRotate = v; }
// Replaces the scale instead of multiplying it, so Duke::beamUp() passes an absolute size each
// frame, about 0.5 after 1.5 s.
void Object::setScale(Vector3 v) { _initialScale = v; }
double Object::getCollisionRadius() { return _collisionRadius; }

void Object::updateAnimation() {
    // The value is used as a frame interval, whatever the getter's name suggests; Actor::move()
    // scales its step by it too.
    if (_mesh && _dynamic) _mesh->Update(static_cast<float>(Camera::getInstance()->getCurrentFPS()));
}

void Object::changeAction(int action) {
    // Ships come here from Actor::move() on each step and leave at once, as their model is static.
    if (!_dynamic || !_mesh) return;
    const auto found = _animations.find(action);
    if (found == _animations.end()) return;
    for (unsigned int i = 0; i < rv::kBoneSlots; ++i) _mesh->Bind(i, found->second);
}

long Object::getID() { return _id; }
std::string Object::getName() { return _name; }
void Object::setName(std::string name) { _name = name; }

std::vector<Object*> Object::getAllObjects() { return _allObjects; }

void Object::addObject(Object* object) {
    _allObjects.push_back(object);
    ++_currentID;
}

void Object::removeObject(long id) {
    for (auto it = _allObjects.begin(); it != _allObjects.end(); ++it) {
        if ((*it)->getID() == id) {
            // Erasing invalidates the iterator, so the loop must end here.
            _allObjects.erase(it);
            return;
        }
    }
}

void Object::loadMesh(std::string filename) {
    if (!_ufTexture) _ufTexture = new UserFunctionTexture();
    // A second load replaces the model (and its actions) rather than leaking it.
    delete _mesh;
    _animations.clear();
    _dynamic = false;
    _mesh = new (std::nothrow) SuperModel(rv::STATIC, _ufTexture);
    // On a failed allocation _mesh is null and _dynamic false, so draw() and the animation methods
    // skip the model.
    if (!_mesh) {
        FixedOutput::write(FixedOutput::kMeshFailed, filename);
        return;
    }
    _mesh->AddMesh(filename);
    _dynamic = false;
}

void Object::loadMesh(std::string filename, std::vector<std::string> animationNames,
                      std::vector<int> animations) {
    if (!_ufTexture) _ufTexture = new UserFunctionTexture();
    // A second load replaces the model (and its actions) rather than leaking it.
    delete _mesh;
    _animations.clear();
    _dynamic = false;
    _mesh = new (std::nothrow) SuperModel(rv::DEFORMABLE, _ufTexture);
    if (!_mesh) {
        FixedOutput::write(FixedOutput::kMeshFailed, filename);
        return;
    }
    // The two lists are parallel; an animation without an action id is not
    // loaded rather than read past the end of the ids.
    for (std::size_t i = 0; i < animationNames.size() && i < animations.size(); ++i) {
        const unsigned int a = _mesh->AddAnim(animationNames[i], 0);
        // If an action id occurs twice, the later animation replaces the earlier one in the map.
        _animations[animations[i]] = a;
        if (i == 0) {
            for (unsigned int j = 0; j < _mesh->getNumBones(); ++j) _mesh->Bind(j, a);
        }
    }
    _mesh->AddMesh(filename);
    _dynamic = true;
}

void Object::addAnimation(std::string filename, int animation) {
    if (!_mesh || !_dynamic) return;
    const unsigned int a = _mesh->AddAnim(filename, 0);
    _animations[animation] = a;
    for (unsigned int j = 0; j < _mesh->getNumBones(); ++j) _mesh->Bind(j, a);
}
