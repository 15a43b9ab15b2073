#pragma once

class Camera;
class Compound;
class Component;

// The camera a director sits on, as the director remembers it: not counted
// (the camera holds the director), learned when a camera takes the director
// and forgotten when that camera lets it go, so it never outlives the camera.
class DirectorCamera {
public:
    // When the owner is a camera other than the one held, the director leaves
    // the old camera and the owner becomes its camera; other owners change
    // nothing.
    void Attach(Component* director, Compound* owner);
    // The camera letting the director go is forgotten.
    void Detach(const Compound* owner);
    // The director leaves its camera, which is forgotten.
    void Leave(Component* director);

    Camera* Get() const { return camera; }

private:
    Camera* camera = nullptr;
};
