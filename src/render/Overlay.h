#pragma once

#include <cstdint>

class Renderer;

// Something drawn over the scene in screen space. Shown overlays form one
// process-wide list in ascending priority (equal priorities in the order
// shown); the list holds no references, so an overlay is hidden, or
// destroyed, before its memory goes.
class Overlay {
public:
    explicit Overlay(int16_t priority_) : priority(priority_) {}
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;
    // Leaves the shown list.
    virtual ~Overlay();

    virtual void Draw(Renderer& renderer) = 0;
    // Places the overlay for the current screen size.
    virtual void Layout();
    // Told when the game drops its world.
    virtual void WorldUnloaded();

    // Lays the overlay out, then links it in after the last overlay of a
    // priority not above its own; nothing when it is shown already.
    static void Show(Overlay* overlay);
    static void Hide(Overlay* overlay);
    static bool IsShown(const Overlay* overlay);
    // Layout of every shown overlay, head first (after a screen size change).
    static void LayoutAll();
    // WorldUnloaded of every shown overlay, head first.
    static void WorldUnloadedAll();
    // The first shown overlay.
    static Overlay* First();
    Overlay* Next() const { return next; }

    int16_t priority;

private:
    Overlay* next = nullptr;
};
