#pragma once

#include <gtest/gtest.h>

#include "NodeTesting.h"
#include "core/CosineTable.h"
#include "object/Property.h"
#include "physics/PhysicsWorld.h"
#include "physics/RigidBody.h"
#include "scene/Component.h"
#include "scene/MassProperties.h"

// A solid box part standing in for the shapes: its mass record is a box of
// the given size moved to the given centre.
class TestBox : public Component {
public:
    TestBox(const Vector& size_, const Vector& centre_) : size(size_), centre(centre_) {
        flags |= ComponentFlag::kSolid;
    }
    bool ComputeMassProperties(MassProperties& record, Node*) override {
        record.SetBox(size.x, size.y, size.z, 1.0f);
        record.Offset(centre);
        return true;
    }
    Vector size;
    Vector centre;
};

// Counts the wakes it is given.
class WakingBody : public RigidBody {
public:
    void Wake() override { ++wakes; }
    int wakes = 0;
};

// Every test ends without a current world.
class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCosineTable();
        PhysicsWorld::ReleaseCurrent();
        ClearConstraintListsChanged();
    }
    void TearDown() override {
        PhysicsWorld::ReleaseCurrent();
        ClearConstraintListsChanged();
    }

    static Property Prop(Object* object, const char* name) {
        return Property::ForObject(object).Find(String::Wrap(name));
    }
};
