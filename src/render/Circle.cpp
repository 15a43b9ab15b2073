/*
 * Registers the class record under Object, without create or copy functions.
 */
#include "render/Circle.h"

#include "object/Class.h"

Class* Circle::StaticClass() {
    return ClassRecordOf<Circle>("Circle", Object::StaticClass(), nullptr, nullptr);
}
