/*
 * Loads a module tree holding shader files and checks which HardwareShader instances are offered
 * each file, in what order, and which classes come out of it. Two test subclasses append their
 * offers to one shared list, which the fixture empties before and after a test. Both classes have
 * to be registered before Module::Load runs, because the offers happen during the load, and they
 * are deleted only after the modules are unloaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "ModuleTree.h"
#include "PersistTesting.h"
#include "persist/Module.h"
#include "persist/Resource.h"
#include "persist/ResourceServices.h"
#include "render/HardwareShader.h"

namespace {

// What the shader instances were offered, as "<label> <file name>", in
// order; a label of "first" takes every file but "UberShader.cfg".
std::vector<std::string>& Offers() {
    // Instances are made through class records and know nothing of the fixture, so the list is
    // static. It outlives a test, and SetUp has to empty it.
    static std::vector<std::string> offers;
    return offers;
}

std::string FileName(const String& path) {
    const String last = Resource::LastComponent(path);
    // The length is passed along, so the copy does not depend on a terminator after the text.
    return std::string(last.Text(), static_cast<size_t>(last.Length()));
}

// Two program classes: the older takes files, the newer only looks.
class TakingShader : public HardwareShader {
public:
    static Class* record;
    Class* ShaderClass() const override { return record; }
    int32_t LoadResource(Resource& file) override {
        Offers().push_back("taking " + FileName(file.path));
        // The base class decides. It takes blur.fx and ripple.fx, which ends the offers for them,
        // and refuses UberShader.cfg, so that the next instance is asked.
        return HardwareShader::LoadResource(file);
    }
};

class LookingShader : public HardwareShader {
public:
    static Class* record;
    Class* ShaderClass() const override { return record; }
    int32_t LoadResource(Resource& file) override {
        Offers().push_back("looking " + FileName(file.path));
        return 0;
    }
};

Class* TakingShader::record = nullptr;
Class* LookingShader::record = nullptr;

class ShaderFilesTest : public ModuleTree {
protected:
    void SetUp() override {
        ModuleTree::SetUp();
        Offers().clear();
        // The order of these two registrations fixes the order of the offers: made first,
        // TakingShader is the older class and is asked first. Swapped, LookingShader would hear of
        // each file before it was taken.
        TakingShader::record = new Class("TakingShader", sizeof(TakingShader), HardwareShader::StaticClass(),
                                         &CreateInstanceOf<TakingShader>, &CopyInstanceOf<TakingShader>);
        LookingShader::record = new Class("LookingShader", sizeof(LookingShader), HardwareShader::StaticClass(),
                                          &CreateInstanceOf<LookingShader>, &CopyInstanceOf<LookingShader>);
    }
    void TearDown() override {
        UnloadAll();
        // Loading ripple.fx and blur.fx leaves classes named after the files, which would still be
        // registered for the next test. A test without shaders has neither, so the lookup may give
        // null, and the IsA check spares an unrelated class of the same name.
        for (const char* made : {"ripple", "blur"}) {
            Class* record = Class::Find(String::Wrap(made), true);
            if (record && record->IsA(HardwareShader::StaticClass())) {
                delete record;
            }
        }
        delete LookingShader::record;
        delete TakingShader::record;
        Offers().clear();
        ModuleTree::TearDown();
    }
};

TEST_F(ShaderFilesTest, EachFileGoesOnceToTheLastInstanceThatTakesIt) {
    for (const char* name : {"blur.fx", "UberShader.cfg", "ripple.fx"}) {
        Write(std::string("app/native/Resources/Shaders/") + name, "program");
    }
    LogCapture log;
    root = new Module();
    Module::Load(root, 0);

    // The files as the module lists them; they are offered the last first,
    // to the instance of the older class first (the registry lists the
    // newest first, and the instances are asked the last first).
    Resource request(&ResourceKind::Shaders, Resource::kRead, String(), root);
    Array<Resource> listed;
    ResourceServices::Current()->ListResources(request, listed, false);
    ASSERT_EQ(listed.Count(), 3);
    std::vector<std::string> expected;
    for (int32_t i = listed.Count() - 1; i >= 0; --i) {
        const std::string name = FileName(listed[i].path);
        expected.push_back("taking " + name);
        // The refused file goes on to the second instance while the other two stop at the first,
        // so three files make four offers.
        if (name == "UberShader.cfg") {
            expected.push_back("looking " + name);
        }
    }
    EXPECT_EQ(Offers(), expected);
    EXPECT_EQ(log.Count("**ERR** HardwareShader::LoadResource refusing the class name UberShader: a class of that "
                        "name exists"),
              1);

    for (const char* made : {"blur", "ripple"}) {
        const Ref<Object> object = Class::CreateByName(String::Wrap(made));
        ASSERT_TRUE(object) << made;
        EXPECT_TRUE(object->IsA(HardwareShader::StaticClass()));
    }
    // The name still belongs to the class that had it before the load, which is no shader class.
    EXPECT_FALSE(Class::Find(String::Wrap("UberShader"), true)->IsA(HardwareShader::StaticClass()));
}

TEST_F(ShaderFilesTest, AModuleWithoutShadersOffersNothing) {
    // The object file gives the module something to load, so the empty list is due to the missing
    // shaders and not to an empty folder.
    Write("app/native/Resources/Objects/a.txo", "object Item\nend\n");
    root = new Module();
    Module::Load(root, 0);
    EXPECT_TRUE(Offers().empty());
}

}  // namespace
