#include "ui/UIScheme.h"

#include "object/ClassOrder.h"

Class* UIScheme::StaticClass() {
    return ClassRecordOf<UIScheme>("UIScheme", Object::StaticClass(), &CreateInstanceOf<UIScheme>, nullptr);
}

Ref<UIScheme>& CurrentUIScheme() {
    static Ref<UIScheme> scheme;
    return scheme;
}
