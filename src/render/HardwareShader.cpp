#include "render/HardwareShader.h"

#include <cstring>

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Connection.h"
#include "object/Property.h"
#include "object/PropertyInfo.h"
#include "persist/Resource.h"
#include "persist/ShaderFileTaker.h"
#include "render/RenderCaches.h"

namespace {

PropertyInfo* outInfo = nullptr;

int32_t CallIn(const Property& handle, intptr_t argument) {
    static_cast<HardwareShader*>(handle.object)->In(argument);
    return 1;
}

// How many reals a numeric parameter holds; 0 for any other type.
int32_t RealsOf(int32_t type) {
    switch (type) {
        case PropertyType::kReal:
            return 1;
        case PropertyType::kVector2:
            return 2;
        case PropertyType::kVector:
            return 3;
        case PropertyType::kColour:
            return 4;
        default:
            return 0;
    }
}

// Hands module "Shaders" files to hardware shader instances.
class HardwareShaderFiles : public ShaderFileTaker {
public:
    int32_t Offer(Object* instance, Resource& record) override {
        HardwareShader* shader = ObjectCast<HardwareShader>(instance);
        return shader ? shader->LoadResource(record) : 0;
    }
};

}  // namespace

HardwareShader::HardwareShader() : parameters(new ParameterTable()) {}

HardwareShader::HardwareShader(const HardwareShader& other)
    : Material(other),
      instanceClass(other.instanceClass),
      parameters(other.parameters),
      secondText(other.secondText),
      vertexFormatMask(other.vertexFormatMask) {}

Class* HardwareShader::StaticClass() {
    ClassOrder::Ensure();
    static Class record("HardwareShader", sizeof(HardwareShader), Material::StaticClass(), nullptr,
                        &CopyInstanceOf<HardwareShader>);
    if (record.BeginRegistration()) {
        PropertyInfo::DeclareMethod("In", PropertyFlag::kMethod, &CallIn, &record);
        outInfo = PropertyInfo::DeclareSignal("Out", &record);
        new PropertyInfo("Target", PropertyType::kObject, 0, MemberOffset(&HardwareShader::Target), &record,
                         RenderTarget::StaticClass());
        static HardwareShaderFiles files;
        ShaderFileTaker::Install(&files);
    }
    return &record;
}

Class* HardwareShader::GetClass() const {
    return instanceClass ? instanceClass : ShaderClass();
}

HardwareShader::Parameter* HardwareShader::FindParameter(const PropertyInfo* info) {
    if (!parameters || !info) {
        return nullptr;
    }
    Array<Parameter>& records = parameters->records;
    for (int32_t i = records.Count() - 1; i >= 0; --i) {
        if (info->SameAs(records[i].info)) {
            return &records[i];
        }
    }
    return nullptr;
}

Array<HardwareShader::Parameter>& HardwareShader::NewParameters() {
    parameters = new ParameterTable();
    return parameters->records;
}

void HardwareShader::UnshareParameters() {
    if (!SharesParameters()) {
        return;
    }
    const Ref<ParameterTable> shared = parameters;
    Array<Parameter>& own = NewParameters();
    for (const Parameter& source : shared->records) {
        Parameter copy = source;
        // The binding belongs to the connection on the object it was made
        // on: a private copy starts unbound.
        if (copy.IsTexture() && copy.buffer) {
            copy.buffer = nullptr;
            copy.texture = nullptr;
        }
        own.Append(copy);
    }
}

void HardwareShader::SetProperty(const Property& handle, const void* value) {
    if (!FindParameter(handle.info)) {
        Material::SetProperty(handle, value);
        return;
    }
    UnshareParameters();
    if (Parameter* record = FindParameter(handle.info)) {
        SetParameter(*record, value);
    }
}

intptr_t HardwareShader::GetProperty(const Property& handle, intptr_t* word) {
    if (Parameter* record = FindParameter(handle.info)) {
        return GetParameter(*record, word);
    }
    return Material::GetProperty(handle, word);
}

void HardwareShader::SetParameter(Parameter& record, const void* value) {
    if (!value) {
        return;
    }
    if (record.IsTexture()) {
        // A record bound to a buffer keeps its binding: the name waits until
        // the binding goes.
        if (record.texture && record.buffer) {
            return;
        }
        const String& name = *static_cast<const String*>(value);
        record.buffer = nullptr;
        record.texture = name.IsEmpty() ? nullptr : ResourceManager::GetTexture(name);
        return;
    }
    const int32_t reals = RealsOf(record.type);
    std::memcpy(record.value, value, sizeof(float) * static_cast<size_t>(reals));
}

intptr_t HardwareShader::GetParameter(const Parameter& record, intptr_t* word) {
    if (record.IsTexture()) {
        if (word && *word) {
            String& out = *reinterpret_cast<String*>(*word);
            out = record.texture && !record.buffer ? record.texture->GetName() : String();
        }
        return word ? *word : 0;
    }
    const int32_t reals = RealsOf(record.type);
    if (reals == 1) {
        intptr_t bits = 0;
        std::memcpy(&bits, record.value, sizeof(float));
        return bits;
    }
    if (reals > 1 && word && *word) {
        std::memcpy(reinterpret_cast<void*>(*word), record.value, sizeof(float) * static_cast<size_t>(reals));
        return *word;
    }
    return 0;
}

void HardwareShader::ConnectionChanged(Connection* connection) {
    // Only a connection being made binds: one being removed may come from
    // a target that is being destroyed.
    Object* source = connection->sourceObject;
    if (connection->targetObject == this && !connection->IsDetached() && source && source != this &&
        source->IsA(Texture::StaticClass()) && FindParameter(connection->targetInfo)) {
        UnshareParameters();
        Parameter* record = FindParameter(connection->targetInfo);
        if (record && record->IsTexture()) {
            record->texture = static_cast<Texture*>(source);
            record->buffer = connection->sourceInfo;
        }
    }
    Material::ConnectionChanged(connection);
}

int32_t HardwareShader::LoadResource(Resource& record) {
    const String className = record.Name();
    if (className.IsEmpty()) {
        return 0;
    }
    if (Class::Find(className, true)) {
        Log() << "**ERR** " << "HardwareShader::LoadResource refusing the class name " << className
              << ": a class of that name exists" << EndLine;
        return 0;
    }
    Class* own = GetClass();
    CopyFunction copy = own->GetCopy();
    if (!copy) {
        return 0;
    }
    const Ref<Object> copied = copy(this);
    HardwareShader* prototype = ObjectCast<HardwareShader>(copied.Get());
    if (!prototype) {
        return 0;
    }
    // The records get the new class's properties: a table still shared
    // with another class's objects (this shader may be one) must keep its
    // own.
    prototype->UnshareParameters();
    Array<Parameter>* records = prototype->Parameters();

    // Registered for the rest of the run, like every class record: the
    // shader class's parent, properties, category and copy function, and no
    // create function, so that it makes objects by copying its prototype.
    Class* made = new Class(className, own->InstanceSize(), own->GetParent(), nullptr, copy);
    made->BeginRegistration();
    made->SetCategory(own->Category());
    // A list of its own (arrays share their storage), without the
    // properties the parameters had in a class made from another file: the
    // new class makes its own.
    made->children = Array<PropertyInfo*>();
    for (PropertyInfo* property : own->children) {
        bool parameter = false;
        for (int32_t i = 0; records && i < records->Count() && !parameter; ++i) {
            parameter = (*records)[i].info == property;
        }
        if (!parameter) {
            made->children.Append(property);
        }
    }
    prototype->instanceClass = made;
    made->SetPrototype(prototype);
    if (prototype->name.IsEmpty()) {
        prototype->name = className;
    }
    // The class record holds the parameters' properties, so the prototype
    // and every copy of it find them.
    if (records) {
        for (Parameter& parameter : *records) {
            if (parameter.flags != 0 && !parameter.IsTexture()) {
                continue;
            }
            const int32_t type = parameter.IsTexture() ? PropertyType::kString : parameter.type;
            parameter.info = new PropertyInfo(parameter.name, type, PropertyFlag::kGetter | PropertyFlag::kSetter,
                                              0, made);
        }
    }
    parameters = nullptr;
    return 1;
}

void HardwareShader::Render(intptr_t) {}

uint32_t HardwareShader::VertexFormat(uint32_t requested) {
    return requested & vertexFormatMask;
}

void HardwareShader::In(intptr_t argument) {
    // A shader may be let go by what it fires; it stays for the call.
    KeepAlive held(this);
    Render(argument);
    Property::ForInfo(this, outInfo).Invoke(argument);
}
