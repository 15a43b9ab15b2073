/*
 * Compares an object's reference count at two moments, so balanced adds and releases in between go
 * unnoticed; a null object counts as 0 both times and reports nothing.
 */
#include "object/RefGuard.h"

#include "core/Console.h"

RefGuard::RefGuard(const char* label_, const RefCounter* object_)
    : label(label_), object(object_), before(object_ ? object_->GetRefCount() : 0) {}

RefGuard::~RefGuard() {
    const int32_t after = object ? object->GetRefCount() : 0;
    if (after != before) {
        Report(label, before, after);
    }
}

void RefGuard::Report(const char* label_, int32_t before_, int32_t after_) {
    Log() << "**ERR** " << "RefGuard on " << (label_ ? label_ : "") << " has detected an error: RefCount changed from "
          << before_ << " to " << after_ << EndLine;
}
