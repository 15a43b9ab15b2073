#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "object/Object.h"
#include "scene/RoomView.h"

class Container;

// An object that prepares views each frame (the camera mixes it in). Each
// time it updates it lists, in the oldest update context, the containers
// where its views start, so that the next frame update serves them.
class Client {
public:
    Client() = default;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    // Leaves the client list: the last client takes its place.
    virtual ~Client();

    // Rebuilds the views.
    virtual void Prepare() = 0;

    // Clears the listed containers' marks, prepares the views, and lists
    // each room where a view starts once, last view first.
    void UpdateContext();
    // Enters the client list unless listed already (an activated camera
    // does).
    void Activate();

    Array<RoomView> views;
};

// The process-wide client list; plain pointers. Nothing reads it but the
// clients themselves.
Array<Client*>& Clients();

// A list of containers to update in the next frame update. A container
// listed carries the context in its context field, which keeps it from
// being listed twice; a container that goes away takes itself off.
class Context : public Object {
public:
    Context() = default;
    // Clears the context field of every container still listed.
    ~Context() override;

    // Lists the container unless it is listed already.
    void Enter(Container* container);
    // Takes the container off the list and clears its field.
    void Leave(Container* container);
    // Clears every listed container's field and empties the list.
    void Clear();
    // Updates the listed containers, last to first, each kept alive while it
    // updates; the count is taken before the walk.
    void Serve();

    // Serves every context, newest first: the scene's part of the frame
    // update, which the runtime runs between due messages and timers and the
    // portal crossings of the frame.
    static void ServeAll();
    // The context stack, newest last.
    static Array<Ref<Context>>& Stack();
    // Releases every context (the game's unload): the next client update
    // makes a new one.
    static void ReleaseAll();

    // Not counted; an entry of a container that left during a walk is null
    // until the walk ends.
    Array<Container*> updates;

private:
    void Compact();

    int32_t walking = 0;
};
