/*
 * Loading a shader file turns a shader object into a new class: LoadResource names the class after
 * the file and moves the loader's parameters to the class's prototype, and objects made by that
 * name are copies of the prototype. The copies share the prototype's parameter records until one
 * of them is written, and the tests check that such a write stays with its object. The fixture
 * registers a fresh TestShader class before each test and deletes it, with the classes made from
 * files, afterwards. Drawing is observed through the shared DrawLog, which is emptied on both
 * sides of a test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "RenderTesting.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "persist/Resource.h"
#include "render/HardwareShader.h"
#include "render/RenderCaches.h"
#include "render/RenderPass.h"
#include "PropertyTesting.h"
#include "StringTesting.h"

namespace {

// A program with a real, a colour, a texture and a parameter whose flags
// keep it from becoming a property.
class TestShader : public HardwareShader {
public:
    // Each new object starts with its own table, so it can serve as a loader. Glow, Tint and Map
    // become properties of the class a file makes; Hidden stays a parameter only.
    TestShader() {
        Array<Parameter>& records = NewParameters();
        records.Append(Make("Glow", PropertyType::kReal, 0));
        records.Append(Make("Tint", PropertyType::kColour, 0));
        records.Append(Make("Map", 0, kTextureParameter));
        records.Append(Make("Hidden", PropertyType::kReal, 0x1));
    }
    // The record lives for one test at a time: SetUp must have made it before a TestShader is
    // asked for its class, and TearDown resets it to null.
    static Class* record;
    Class* ShaderClass() const override { return record; }
    void Render(intptr_t argument) override { DrawLog().push_back("render " + std::to_string(argument)); }

private:
    static Parameter Make(const char* name, int32_t type, uint32_t flags) {
        Parameter parameter;
        parameter.name = String::Wrap(name);
        parameter.type = type;
        parameter.flags = flags;
        return parameter;
    }
};

Class* TestShader::record = nullptr;

// A pass that notes the argument it was run with.
class NotingPass : public RenderPass {
public:
    void Render(intptr_t argument) override { DrawLog().push_back("out " + std::to_string(argument)); }
};

Resource ShaderFile(const char* path) {
    Resource file(&ResourceKind::Shaders, Resource::kRead, String());
    // The resource is constructed with an empty name and given its path directly; LoadResource
    // later fills in the name.
    file.path = String::Wrap(path);
    return file;
}

class HardwareShaders : public ::testing::Test {
protected:
    void SetUp() override {
        DrawLog().clear();
        TestShader::record = new Class("TestShader", sizeof(TestShader), HardwareShader::StaticClass(),
                                       &CreateInstanceOf<TestShader>, &CopyInstanceOf<TestShader>);
    }
    void TearDown() override {
        // Newest first: a class made by a file class's object copies its list.
        for (const char* made : {"ripple", ".hidden", "glow"}) {
            Class* record = Class::Find(String::Wrap(made), true);
            // A test makes some of these classes or none, so a missing name is passed over, and a
            // class that is no shader is left alone.
            if (record && record->IsA(HardwareShader::StaticClass())) {
                delete record;
            }
        }
        // TestShader's own record goes last, after the classes that were made from its objects.
        delete TestShader::record;
        TestShader::record = nullptr;
        ResourceManager::ForgetTextures();
        DrawLog().clear();
    }

    // A copy of the prototype of the class the file made.
    static Ref<HardwareShader> Loaded(const char* path) {
        Ref<TestShader> loader = new TestShader();
        Resource file = ShaderFile(path);
        // A failed ASSERT returns without a value, which this function cannot do, so the check is
        // an EXPECT and the callers test the result for null.
        EXPECT_EQ(loader->LoadResource(file), 1);
        // LoadResource has set the name by now, which is why the class can be looked up through
        // the resource and not the path.
        return ObjectCast<HardwareShader>(Class::CreateByName(file.name));
    }
};

TEST_F(HardwareShaders, InRendersThenFiresOutAndTheMaskPassesTheRequest) {
    const Ref<TestShader> shader = new TestShader();
    EXPECT_EQ(shader->VertexFormat(0x6E), 0x6Eu);
    EXPECT_EQ(shader->VertexFormat(0xFFFFFFFFu), 0xFFFFFFFFu);

    const Ref<NotingPass> next = new NotingPass();
    Connect(At(shader, "Out"), At(next, "In"));
    const Property in = At(shader, "In");
    ASSERT_TRUE(in.info && in.info->method);
    // Invoking In runs Render first and then passes the same argument on through Out, so both log
    // entries carry the 7.
    EXPECT_EQ(in.info->method(in, 7), 1);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"render 7", "out 7"}));
    // The link is taken down while both passes still exist.
    Disconnect(At(shader, "Out"), Property());
}

TEST_F(HardwareShaders, AFileBecomesAClassNamedAfterIt) {
    Ref<TestShader> loader = new TestShader();
    Resource glow = ShaderFile("Shaders/glow.cfg");
    EXPECT_EQ(loader->LoadResource(glow), 1);
    EXPECT_EQ(Text(glow.name), "glow");
    // The loader hands its parameters to the prototype.
    EXPECT_EQ(loader->Parameters(), nullptr);

    Class* made = Class::Find(String::Wrap("glow"), false);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->GetPrototype());
    // There is a prototype but no create function, so an object of this class comes from copying
    // the prototype.
    EXPECT_EQ(made->GetCreate(), nullptr);
    const Ref<Object> object = Class::CreateByName(String::Wrap("glow"));
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetClass(), made);
    EXPECT_TRUE(object->IsA(HardwareShader::StaticClass()));
    EXPECT_EQ(Text(object->GetName()), "glow");
    // A property per parameter whose flags are none or the texture flag.
    EXPECT_FALSE(At(object, "Glow").IsEmpty());
    EXPECT_FALSE(At(object, "Map").IsEmpty());
    EXPECT_TRUE(At(object, "Hidden").IsEmpty());

    // A file name whose only '.' comes first is the whole name.
    Resource hidden = ShaderFile("Shaders/.hidden");
    // A fresh loader is needed because the first one has given its parameters away. Cutting this
    // name at its dot would leave nothing, so the name is kept whole.
    EXPECT_EQ(TestShader().LoadResource(hidden), 1);
    EXPECT_EQ(Text(hidden.name), ".hidden");
    EXPECT_TRUE(Class::Find(String::Wrap(".hidden"), false));
}

TEST_F(HardwareShaders, AFileNeverTakesOverARegisteredClass) {
    LogCapture log;
    // One name belongs to a built-in class and the other to the class the fixture registered. The
    // folder and extension are cut before the comparison, so .fx and .cfg make no difference.
    for (const char* path : {"Shaders/UberShader.cfg", "Shaders/TestShader.fx"}) {
        Resource file = ShaderFile(path);
        EXPECT_EQ(TestShader().LoadResource(file), 0) << path;
    }
    EXPECT_EQ(log.Reported(),
              (std::vector<std::string>{
                  "**ERR** HardwareShader::LoadResource refusing the class name UberShader: a class of that name exists",
                  "**ERR** HardwareShader::LoadResource refusing the class name TestShader: a class of that name "
                  "exists"}));
    // The refusal leaves the existing record untouched, without a prototype from the file.
    EXPECT_EQ(Class::Find(String::Wrap("UberShader"), true)->GetPrototype(), nullptr);
}

TEST_F(HardwareShaders, ACopyWritesItsOwnParameters) {
    Ref<HardwareShader> first = Loaded("Shaders/glow.cfg");
    Ref<HardwareShader> second = ObjectCast<HardwareShader>(Class::CreateByName(String::Wrap("glow")));
    ASSERT_TRUE(first && second);
    HardwareShader* prototype = static_cast<HardwareShader*>(first->GetClass()->GetPrototype());
    // Nothing has been written yet, so the copy still uses the prototype's records. The first
    // write below has to give it a table of its own, or the value would show up in the other copy
    // and the prototype.
    EXPECT_TRUE(first->SharesParameters());

    At(first, "Glow").SetReal(2.5f);
    const Colour tint = {0.1f, 0.2f, 0.3f, 0.4f};
    // The two copies are written through different parameters, so each check of the other copy's
    // value, such as Glow reading 0 in the second, would catch a table they still shared.
    At(second, "Tint").Store(&tint, sizeof(tint));
    EXPECT_FLOAT_EQ(At(first, "Glow").GetReal(), 2.5f);
    EXPECT_FLOAT_EQ(At(second, "Glow").GetReal(), 0.0f);
    EXPECT_FLOAT_EQ(At(prototype, "Glow").GetReal(), 0.0f);
    Colour read = {};
    At(second, "Tint").GetColour(read);
    EXPECT_FLOAT_EQ(read.b, 0.3f);
    At(first, "Tint").GetColour(read);
    EXPECT_FLOAT_EQ(read.b, 0.0f);

    // A property that is no parameter of the shader is neither stored nor
    // read.
    PropertyInfo stray("Glow", PropertyType::kReal, PropertyFlag::kGetter | PropertyFlag::kSetter, 0, nullptr);
    const Property elsewhere(first, &stray, 0);
    elsewhere.SetReal(9.0f);
    EXPECT_FLOAT_EQ(elsewhere.GetReal(), 0.0f);
    EXPECT_FLOAT_EQ(At(first, "Glow").GetReal(), 2.5f);
}

TEST_F(HardwareShaders, AFileClassTakingAnotherFileKeepsItsOwnParameters) {
    Ref<HardwareShader> glow = Loaded("Shaders/glow.cfg");
    // This loader is itself an object of a file class, so its class already lists Glow, Tint and
    // Map before it takes the second file.
    Ref<HardwareShader> loader = ObjectCast<HardwareShader>(Class::CreateByName(String::Wrap("glow")));
    ASSERT_TRUE(glow && loader);
    Resource file = ShaderFile("Shaders/ripple.cfg");
    EXPECT_EQ(loader->LoadResource(file), 1);
    const Ref<Object> ripple = Class::CreateByName(String::Wrap("ripple"));
    ASSERT_TRUE(ripple);

    At(glow, "Glow").SetReal(3.0f);
    At(ripple, "Glow").SetReal(4.0f);
    EXPECT_FLOAT_EQ(At(glow, "Glow").GetReal(), 3.0f);
    EXPECT_FLOAT_EQ(At(ripple, "Glow").GetReal(), 4.0f);
    // One property per parameter.
    int glows = 0;
    // Copying the loader's list and then adding a property for each parameter would leave two Glow
    // entries; the count must be 1.
    for (const PropertyInfo* property : ripple->GetClass()->children) {
        glows += Text(property->name) == "Glow" ? 1 : 0;
    }
    EXPECT_EQ(glows, 1);
}

TEST_F(HardwareShaders, ATextureParameterBoundToABufferKeepsItsBinding) {
    Ref<HardwareShader> shader = Loaded("Shaders/glow.cfg");
    ASSERT_TRUE(shader);
    At(shader, "Map").SetText(String::Wrap("bark.png"));
    EXPECT_EQ(Text(At(shader, "Map").GetText()), "bark");

    const Ref<RenderTarget> target = static_cast<RenderTarget*>(Class::CreateByName(String::Wrap("RenderTarget")));
    ASSERT_TRUE(target);
    ASSERT_TRUE(Connect(At(target, "DepthBuffer"), At(shader, "Map")));
    // The record is looked up after the first write, when the shader has its own table, and the
    // same pointer is read again after the next SetText.
    const HardwareShader::Parameter* map = shader->FindParameter(At(shader, "Map").info);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->texture.Get(), target.Get());
    EXPECT_TRUE(map->buffer && Text(map->buffer->name) == "DepthBuffer");
    // A bound parameter has no file name to report, so "bark" is gone.
    EXPECT_EQ(Text(At(shader, "Map").GetText()), "");

    // The binding wins over a name: the write is ignored, and the target and the empty text
    // remain.
    At(shader, "Map").SetText(String::Wrap("wood.png"));
    EXPECT_EQ(map->texture.Get(), target.Get());
    EXPECT_EQ(Text(At(shader, "Map").GetText()), "");

    // The prototype, which shared the records, stays unbound.
    HardwareShader* prototype = static_cast<HardwareShader*>(shader->GetClass()->GetPrototype());
    EXPECT_EQ(Text(At(prototype, "Map").GetText()), "");
    EXPECT_EQ(prototype->FindParameter(At(prototype, "Map").info)->buffer, nullptr);

    // A private copy of a table holding a binding starts unbound.
    Ref<HardwareShader> copy = static_cast<HardwareShader*>(shader->GetClass()->GetCopy()(shader));
    ASSERT_TRUE(copy->SharesParameters());
    copy->UnshareParameters();
    EXPECT_EQ(copy->FindParameter(At(copy, "Map").info)->texture, nullptr);
    // The target is disconnected before it and the shader go out of scope.
    Disconnect(At(target, "DepthBuffer"), Property());
}

}  // namespace
