/*
 * Default hooks that answer a read with the caller's word and ignore everything else.
 */
#include "object/Configurable.h"

void Configurable::SetProperty(const Property&, const void*) {}

intptr_t Configurable::GetProperty(const Property&, intptr_t* word) {
    return *word;
}

void Configurable::ConnectionChanged(Connection*) {}

void Configurable::ConnectionUpdated(Connection*) {}
