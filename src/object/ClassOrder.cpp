#include "object/ClassOrder.h"

#include "core/Console.h"

// Both are constant-initialised, so lists constructed during dynamic
// initialisation always find them ready.
ClassOrder::State ClassOrder::state = ClassOrder::State::kIdle;
ClassList* ClassOrder::groups[static_cast<int32_t>(ClassGroup::kCount)] = {};

ClassList::ClassList(ClassGroup group_, const ClassGetter* getters_, int32_t count_)
    : group(group_), getters(getters_), count(count_) {
    const int32_t slot = static_cast<int32_t>(group);
    if (slot < 0 || slot >= static_cast<int32_t>(ClassGroup::kCount)) {
        Log() << "**ERR** " << "ClassList: unknown class group " << slot << EndLine;
        return;
    }
    // A second list of one group would register in the order of static
    // initialisers; it is appended, and reported so that it is merged.
    ClassList** link = &ClassOrder::groups[slot];
    if (*link) {
        Log() << "**ERR** " << "ClassList: more than one class list in group " << slot << EndLine;
    }
    while (*link) {
        link = &(*link)->next;
    }
    *link = this;
    if (ClassOrder::state != ClassOrder::State::kIdle) {
        Log() << "**ERR** " << "ClassList: group " << slot
              << " listed after the class order ran; its classes register last" << EndLine;
        ClassOrder::RunList(this);
    }
}

ClassList::~ClassList() {
    const int32_t slot = static_cast<int32_t>(group);
    if (slot < 0 || slot >= static_cast<int32_t>(ClassGroup::kCount)) {
        return;
    }
    for (ClassList** link = &ClassOrder::groups[slot]; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            return;
        }
    }
}

void ClassOrder::Run() {
    state = State::kRunning;
    for (const ClassList* list : groups) {
        for (; list; list = list->next) {
            RunList(list);
        }
    }
    state = State::kDone;
}

void ClassOrder::RunList(const ClassList* list) {
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->getters[i]) {
            list->getters[i]();
        }
    }
}
