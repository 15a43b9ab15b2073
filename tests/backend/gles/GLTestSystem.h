#pragma once

#include "backend/gles/OpenGLES.h"

// The System part the drawing interface needs; nothing else of a platform.
// The GL tests and the frame benchmark draw with it.
class GLTestSystem : public OpenGLES {
public:
    GLTestSystem() : OpenGLES(String(), String::Wrap("logs/")) {}
    void MainLoop() override {}
    void RequestExit() override {}
    void SetViewport(Viewport*) override {}
    DisplayMode* DisplayModes() override { return nullptr; }
    void SetDisplayMode(DisplayMode*) override {}
    DisplayMode* CurrentDisplayMode() override { return nullptr; }
    uint32_t Microseconds() override { return 0; }
    void SetModuleFolders(Module*) override {}
    void ResetModule(Module*) override {}
    bool ResolveResource(Resource&, int32_t) override { return false; }
    void ListResources(Resource&, Array<Resource>&, bool) override {}
    bool CopyResource(Resource&, Resource&) override { return false; }
    bool RenameResource(Resource&, const String&) override { return false; }
    bool DeleteResource(Resource&, int32_t) override { return false; }
};
