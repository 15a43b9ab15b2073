#pragma once

#include "object/RefCounter.h"

// The record of which library item an object was made from (its document and
// item). Objects hold and pass histories; an object made from no item answers
// the one process-wide empty record (Object::GetHistory).
class History : public RefCounter {
public:
    History() = default;
    ~History() override = default;
};
