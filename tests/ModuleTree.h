#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "backend/platform/files/FileResources.h"
#include "core/Ref.h"
#include "object/Class.h"
#include "persist/Module.h"
#include "persist/ResourceKind.h"
#include "ScratchFolder.h"

// A module tree of the test's own, in a folder named after the test in the
// program's scratch folder: the read-only root module under "app/native/Resources/" and
// the writable "User" module under "data/". The engine's kinds are registered
// (in no fixed order: tests never rely on an index), files are served by
// FileResources over the test's folder, and no module is loaded until a test
// asks.
class ModuleTree : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = ScratchFolder() + "tree_" + info->test_suite_name() + "_" + info->name() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (ResourceKind* kind : {&ResourceKind::Games, &ResourceKind::Objects, &ResourceKind::Maps,
                                   &ResourceKind::Textures, &ResourceKind::Fonts, &ResourceKind::Screenshots,
                                   &ResourceKind::Scripts, &ResourceKind::Sounds, &ResourceKind::Shaders}) {
            ResourceKind::Register(kind);
        }
        files = new FileResources(String::Copy(folder.c_str()));
        ResourceServices::SetCurrent(files);
        UnloadAll();
    }

    void TearDown() override {
        UnloadAll();
        ForgetMaterialNames();
        delete files;
        std::filesystem::remove_all(folder);
    }

    // The material names a module with shaders bound to the general shader
    // class are taken back, so the next test binds them afresh.
    static void ForgetMaterialNames() {
        const Class* uber = Class::Find(String::Wrap("UberShader"), false);
        for (const char* material : {"Lambert", "Phong"}) {
            Class* bound = Class::Find(String::Wrap(material), true);
            if (uber && bound && bound != uber && bound->GetCreate() == uber->GetCreate()) {
                delete bound;
            }
        }
    }

    static void UnloadAll() {
        while (!Module::Loaded().IsEmpty()) {
            Module::Unload(Module::Loaded()[0]);
        }
    }

    // A file below the test's folder, with its folders made.
    void Write(const std::string& path, const std::string& contents) {
        const std::filesystem::path full = folder + path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << contents;
    }
    // The contents, or "<missing>".
    std::string Read(const std::string& path) const {
        std::ifstream in(folder + path, std::ios::binary);
        if (!in) {
            return "<missing>";
        }
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& path) const { return std::filesystem::exists(folder + path); }
    // The paths a record resolves to are below the test's folder.
    String Path(const std::string& path) const { return String::Copy((folder + path).c_str()); }

    // The root module (nothing writable) and "User" (every kind but the
    // default one writable), loaded in the game's order: root, then User in
    // front of it.
    void LoadRootAndUser() {
        root = new Module();
        Module::Load(root, 0);
        user = new Module(String::Wrap("User"), ~1u, true);
        Module::Load(user, 0);
    }

    std::string folder;
    FileResources* files = nullptr;
    Ref<Module> root;
    Ref<Module> user;
};

// The resource folders of the two modules, for building trees.
inline const char* const kRootObjects = "app/native/Resources/Objects/";
inline const char* const kUserObjects = "data/User/Objects/";
