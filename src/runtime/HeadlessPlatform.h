#pragma once

#include "backend/platform/files/FileResources.h"
#include "core/String.h"
#include "runtime/HeadlessSystem.h"

// The platform without a window, for tests and tools: a headless System whose
// module folders and resource files are the file services', below its
// runtime folder (the working folder when that is empty).
class HeadlessPlatform : public HeadlessSystem {
public:
    explicit HeadlessPlatform(const String& runtimeDirectory = String(),
                              const String& logDirectory = String::Wrap("logs/"))
        : HeadlessSystem(runtimeDirectory, logDirectory, &platformFiles), platformFiles(runtimeDirectory) {}

private:
    // Built after the base, which only keeps its address until it is used.
    FileResources platformFiles;
};
