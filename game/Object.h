#ifndef VELMORAK_GAME_OBJECT_H
#define VELMORAK_GAME_OBJECT_H

#include <map>
#include <string>
#include <vector>

#include "math/Vector3.h"

class SuperModel;
class UserFunctionTexture;

// Everything that stands in the scene: the world and, through Actor, the
// player character and the ships.
//
// The world position is the initial position (set once by the owner) plus
// the current translation (changed by movement). An object owns its model
// and the texture callback it gave the model; a skinned model maps the
// game's action ids (Animations.h) to its animations.
//
// Every object enters a process-wide registry when constructed and leaves it
// when destroyed; ids start at 1 and are never given twice.
class Object {
public:
    Object();
    virtual ~Object();

    virtual void draw();  // the model at the object's position, rotation and scale

    void setInitialPosition(Vector3 v);
    Vector3 getInitialPosition();
    Vector3 getTranslate();
    void setTranslate(Vector3 v);
    Vector3 getAllTranslate();  // initial position + translation
    Vector3 getRotate();
    void setRotate(Vector3 v);
    void setScale(Vector3 v);
    double getCollisionRadius();

    virtual void updateAnimation();          // advance the model by one frame interval
    virtual void changeAction(int action);   // the animation registered for action drives all bones

    long getID();
    std::string getName();
    void setName(std::string name);

    static std::vector<Object*> getAllObjects();  // a copy of the registry, in construction order
    static void addObject(Object* object);        // append and advance the next id
    static void removeObject(long id);            // erase the first object with that id, if any

protected:
    virtual void loadMesh(std::string filename);  // a static model
    // A skinned model; animationNames[i] serves the action id animations[i].
    // The first animation drives every bone after loading.
    virtual void loadMesh(std::string filename, std::vector<std::string> animationNames,
                          std::vector<int> animations);
    virtual void addAnimation(std::string filename, int animation);  // one more, driving at once
    // Pushes the model-view matrix and applies the world position, then the
    // rotations about X, Y and Z, then the scale; the caller pops it.
    void pushTransform();

    std::map<int, unsigned int> _animations;  // action id -> animation index in the model
    Vector3 _initialTranslate;                // initial position, world units
    Vector3 _currentTranslate;                // translation from the initial position
    Vector3 _initialRotate;                   // unused
    Vector3 _currentRotate;                   // degrees about X, Y, Z, applied in that order
    Vector3 _initialScale;                    // scale per axis
    SuperModel* _mesh;                        // owned; null without a model
    UserFunctionTexture* _ufTexture;          // owned; made by the first loadMesh
    bool _dynamic;                            // the model is skinned and animated
    double _collisionRadius;                  // world units
    long _id;                                 // unique in the process
    std::string _name;

    static std::vector<Object*> _allObjects;  // live objects, in construction order
    static long _currentID;                   // id of the next object
};

#endif
