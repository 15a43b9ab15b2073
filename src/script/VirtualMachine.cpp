#include "script/VirtualMachine.h"

#include <cstring>

#include "core/Console.h"
#include "object/ClassOrder.h"

Class* VirtualMachine::StaticClass() {
    return ClassRecordOf<VirtualMachine>("VirtualMachine", Object::StaticClass(), nullptr, nullptr);
}

// The script language is not built yet: a text is reported as not run.
Ref<VirtualMachine> VirtualMachine::RunText(const char* text, int32_t length, Object*, intptr_t) {
    if (!text) {
        return nullptr;
    }
    const int32_t n = length > 0 ? length : static_cast<int32_t>(std::strlen(text));
    Log() << "**ERR** " << "VirtualMachine::RunText: no script compiler to run \"" << String::WrapData(text, n)
          << "\"" << EndLine;
    return nullptr;
}
