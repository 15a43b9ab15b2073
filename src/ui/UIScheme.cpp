#include "ui/UIScheme.h"

#include "object/ClassOrder.h"

Class* UIScheme::StaticClass() {
    ClassOrder::Ensure();
    static Class record("UIScheme", sizeof(UIScheme), Object::StaticClass(), &CreateInstanceOf<UIScheme>, nullptr);
    record.BeginRegistration();
    return &record;
}

Ref<UIScheme>& CurrentUIScheme() {
    static Ref<UIScheme> scheme;
    return scheme;
}
