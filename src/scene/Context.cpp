#include "scene/Context.h"

#include "object/Clock.h"
#include "scene/Container.h"
#include "scene/DelayedMessage.h"
#include "scene/Portal.h"

Array<Client*>& Clients() {
    static Array<Client*> clients;
    return clients;
}

Client::~Client() {
    Array<Client*>& clients = Clients();
    const int32_t place = clients.Find(this);
    if (place >= 0) {
        const int32_t last = clients.Count() - 1;
        clients[place] = clients[last];
        clients.SetCount(last);
        if (clients.IsEmpty()) {
            clients.Clear();
        }
    }
}

void Client::Activate() {
    // However often a client is activated, it is listed once.
    if (Clients().Find(this) < 0) {
        Clients().Append(this);
    }
}

void Client::UpdateContext() {
    Array<Ref<Context>>& stack = Context::Stack();
    if (stack.IsEmpty()) {
        stack.Append(Ref<Context>(new Context()));
    }
    // Held: a client's Prepare may release the contexts.
    const Ref<Context> context = stack[0];
    context->Clear();
    Prepare();
    for (int32_t i = views.Count() - 1; i >= 0; --i) {
        if (Container* room = views[i].room) {
            context->Enter(room);
        }
    }
}

Context::~Context() {
    for (Container* container : updates) {
        if (container && container->context == this) {
            container->context = nullptr;
        }
    }
}

void Context::Enter(Container* container) {
    if (!container || container->context) {
        return;
    }
    container->context = this;
    updates.Append(container);
}

void Context::Leave(Container* container) {
    if (!container || container->context != this) {
        return;
    }
    container->context = nullptr;
    const int32_t place = updates.Find(container);
    if (place < 0) {
        return;
    }
    if (walking > 0) {
        // The walk goes by position: the place stays, empty.
        updates[place] = nullptr;
    } else {
        updates.RemoveAt(place);
    }
}

void Context::Clear() {
    for (Container* container : updates) {
        if (container && container->context == this) {
            container->context = nullptr;
        }
    }
    if (walking > 0) {
        for (Container*& container : updates) {
            container = nullptr;
        }
    } else {
        // Keeps the buffer: the list is rebuilt in place every frame.
        updates.SetCount(0);
    }
}

void Context::Compact() {
    int32_t kept = 0;
    for (int32_t i = 0; i < updates.Count(); ++i) {
        if (updates[i]) {
            updates[kept++] = updates[i];
        }
    }
    updates.SetCount(kept);
}

void Context::Serve() {
    // Held: an update may release the context stack.
    const Ref<Context> self(this);
    ++walking;
    const int32_t count = updates.Count();
    for (int32_t i = count - 1; i >= 0; --i) {
        if (i >= updates.Count() || !updates[i]) {
            continue;
        }
        // An update may unload the scene: the container outlives its own.
        Container* container = updates[i];
        KeepAlive held(container);
        container->Update();
    }
    if (--walking == 0) {
        Compact();
    }
}

void Context::ServeAll() {
    Array<Ref<Context>>& stack = Stack();
    const int32_t count = stack.Count();
    for (int32_t c = count - 1; c >= 0; --c) {
        if (c < stack.Count()) {
            const Ref<Context> context = stack[c];
            context->Serve();
        }
    }
}

Array<Ref<Context>>& Context::Stack() {
    static Array<Ref<Context>> stack;
    return stack;
}

void Context::ReleaseAll() {
    Array<Ref<Context>>& stack = Stack();
    // Emptied before the contexts go, so none is found while it dies.
    Array<Ref<Context>> released = stack;
    stack = Array<Ref<Context>>();
    released.Clear();
}
