#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "ui/Widget.h"

class Node;

// A widget that shows a scene node in a square: it clears the depth inside
// the square at once and submits the node to the renderer placed in front of
// the camera at its position, turned by its three angles. After being turned
// its second angle swings back to rest a tenth of the way per frame.
class Icon3d : public Widget {
public:
    // The second angle's resting turn.
    static constexpr int32_t kRestingTurn = 30036;
    static constexpr Angle kFirstTurn = static_cast<Angle>(63717 - 65536);

    Icon3d();
    // Holds the node; half the side is drawn at half the size.
    Icon3d(Node* node, const WidgetAction& action, int32_t size);
    Icon3d(const Icon3d& other);
    ~Icon3d() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "Size" as a fraction of the screen's width, "Orientation" as a
    // rotation.
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    int32_t Width() const override { return size; }
    int32_t Height() const override { return size; }
    void GetExtents(int32_t min[2], int32_t max[2]) const override;
    // Flags the icon off-screen when its square lies wholly outside.
    void SetPosition(const int32_t point[2]) override;
    // The square of the constructed size, widened by the margin.
    bool HitTest(const int32_t point[2], int32_t margin) const override;
    // Queues nothing: clears the depth under its square and submits the node.
    void Draw(WidgetRenderer* renderer) override;

    Node* GetNode() const { return node.Get(); }
    int32_t Size() const { return size; }
    float HalfSize() const { return halfSize; }
    const Angle* Orientation() const { return angles; }
    void SetOrientation(Angle x, Angle y, Angle z);
    // The node's placement computed by the last Draw.
    const Matrix& Transform() const { return transform; }

private:
    Ref<Node> node;
    Matrix transform = IdentityMatrix;
    int32_t size = 0;
    float halfSize = 0.0f;
    Angle angles[3] = {kFirstTurn, static_cast<Angle>(kRestingTurn), 0};
};
