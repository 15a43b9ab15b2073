#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/RefCounter.h"
#include "core/String.h"
#include "render/Material.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"

struct Resource;

// A material drawn by a program the graphics hardware runs. The program's
// parameters are properties of their own, so data, scripts and connections
// set them like any other; a texture parameter can be bound to a buffer of a
// render target by connecting that buffer to it. Each program file of a
// module's "Shaders" folder becomes a class of its own, whose prototype
// carries the parameters; its objects are copies of the prototype. Its "In"
// runs the render step and fires "Out", like a pass of the chain.
//
// Compiling a program, filling the parameter table and the render step are
// a deriving class's; the generic class only keeps the records. A deriving
// class answers its own record from ShaderClass, not GetClass, so that the
// objects of a class made from a file answer that class.
class HardwareShader : public Material {
public:
    // Flag of a texture parameter.
    static constexpr uint32_t kTextureParameter = 0x80;

    struct Parameter {
        String name;
        // A property type code: kReal, kVector2, kVector, kColour for
        // numbers; a texture parameter is read and written as text.
        int32_t type = 0;
        uint32_t flags = 0;
        // For the deriving class; copied with the record.
        uint32_t words[3] = {0, 0, 0};
        // The property made for the parameter by LoadResource.
        PropertyInfo* info = nullptr;
        float value[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // The render-target buffer a texture parameter is bound to (its
        // property description), or null.
        const PropertyInfo* buffer = nullptr;
        // A texture parameter's texture, or the target whose buffer it is
        // bound to.
        Ref<Texture> texture;

        bool IsTexture() const { return (flags & kTextureParameter) != 0; }
    };

    // The records, shared between a prototype and its copies until one of
    // them writes.
    struct ParameterTable : public RefCounter {
        Array<Parameter> records;
    };

    HardwareShader();
    // Shares the parameters, the instance class and the second text; the
    // first text and the Target stay behind.
    HardwareShader(const HardwareShader& other);
    ~HardwareShader() override = default;

    static Class* StaticClass();
    // The instance class once the object belongs to a class made from a
    // file, else the shader's own class.
    Class* GetClass() const final;
    // The record of the shader's own class; a deriving class answers its own.
    virtual Class* ShaderClass() const { return StaticClass(); }

    // A property of a parameter is written into its record (the table made
    // private first when it is shared); any other takes the default.
    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // A connection from a texture (a render target's buffer) into a texture
    // parameter binds the parameter to it.
    void ConnectionChanged(Connection* connection) override;

    // The value out of the record, as GetProperty answers it.
    virtual intptr_t GetParameter(const Parameter& record, intptr_t* word);
    // The value into the record.
    virtual void SetParameter(Parameter& record, const void* value);
    // Makes a class of the file (named after the record, or its file name
    // without extension) whose prototype is a copy of this shader with a
    // property per parameter; 1 when taken. A name that a class has already
    // is refused (0), so a file never takes over a class.
    virtual int32_t LoadResource(Resource& record);
    // The program's drawing; nothing here.
    virtual void Render(intptr_t argument);
    // What the program can take of the request.
    uint32_t VertexFormat(uint32_t requested) override;

    // Renders, then fires "Out" with the same argument.
    void In(intptr_t argument);

    // The record a property names (the last one matching), or null.
    Parameter* FindParameter(const PropertyInfo* info);
    // The records; empty after LoadResource has handed them to the
    // prototype.
    Array<Parameter>* Parameters() { return parameters ? &parameters->records : nullptr; }
    // Gives the shader a table of its own, a copy of the shared one: a bound
    // texture parameter loses its binding and texture.
    void UnshareParameters();
    // Starts a table of the shader's own (the deriving class fills it).
    Array<Parameter>& NewParameters();
    bool SharesParameters() const { return parameters && parameters->GetRefCount() > 1; }

    Class* instanceClass = nullptr;
    Ref<ParameterTable> parameters;
    String firstText;
    Ref<RenderTarget> Target;
    String secondText;
    uint32_t vertexFormatMask = 0xFFFFFFFFu;
};
