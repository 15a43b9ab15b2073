#pragma once

#include <cstdint>

class Class;

// A class's static getter: registers the class on its first call.
using ClassGetter = Class* (*)();

// The groups of class lists, in the order they register: a subsystem's
// classes after those of every subsystem below it, so that a back end that
// registers a class under a generic class's name comes later and takes over
// creation by that name. Every list has a group of its own, the two back
// ends each theirs: two lists in one group would register in the order of
// static initialisers.
enum class ClassGroup : int32_t {
    kObject,
    kScene,
    kPersist,
    kRuntime,
    kGeometry,
    kPhysics,
    kRender,
    kScript,
    kInput,
    kParticles,
    kAnimation,
    kSkeleton,
    kAudio,
    kGame,
    kGameObjects,
    kGameInterface,
    kGLES,
    kPlatform,
    kEditor,
    kGameEditor,
    kTests,
    kCount
};

// One subsystem's classes in the order they register. Each subsystem keeps one
// list, a static object in one file of its own:
//
//     const ClassGetter kClasses[] = {
//         &Component::StaticClass,
//         &Compound::StaticClass,
//     };
//     const ClassList kList(ClassGroup::kScene, kClasses);
//
// Adding a class is adding its getter to that list, at the place where it
// must register. A parent always registers before its child (the child's
// getter calls the parent's), so a list need only name a parent first when
// the order of names matters: of the classes that share a name, the one
// listed last creates by it (the scene lists the voxel and octree containers
// before the list container, so "Container" in data makes a list container).
class ClassList {
public:
    template <int32_t N>
    ClassList(ClassGroup group, const ClassGetter (&getters)[N]) : ClassList(group, getters, N) {}
    ClassList(ClassGroup group, const ClassGetter* getters, int32_t count);
    ClassList(const ClassList&) = delete;
    ClassList& operator=(const ClassList&) = delete;
    // A list that goes (a test's own) leaves its group; its classes stay
    // registered.
    ~ClassList();

private:
    friend class ClassOrder;

    ClassGroup group;
    const ClassGetter* getters;
    int32_t count;
    ClassList* next = nullptr;
};

// Runs every class list, group by group and each list in its written order,
// before any class is registered or looked up, so that which class takes
// over a name never depends on the order of static initialisers (and so on
// how the linker lays out the source files). Every class getter and every
// registry look-up calls Ensure first; nothing may call a getter from a static
// initialiser, since a list constructed after the run would register late.
class ClassOrder {
public:
    static void Ensure() {
        if (state == State::kIdle) {
            Run();
        }
    }
    static bool HasRun() { return state == State::kDone; }
    // True before the lists have started: a class registering then was
    // reached by a getter that did not call Ensure first.
    static bool IsIdle() { return state == State::kIdle; }

private:
    friend class ClassList;
    enum class State { kIdle, kRunning, kDone };

    static void Run();
    static void RunList(const ClassList* list);

    static State state;
    static ClassList* groups[static_cast<int32_t>(ClassGroup::kCount)];
};
