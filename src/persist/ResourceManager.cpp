#include "persist/ResourceManager.h"

#include "core/Console.h"
#include "object/Object.h"

Object* ResourceManager::CreateNode(const String& name, int32_t, bool quiet, bool) {
    if (!quiet) {
        Log() << "++LOG++ " << "ResourceManager::CreateNode() Unable to find/load resource: " << name << EndLine;
    }
    return nullptr;
}
