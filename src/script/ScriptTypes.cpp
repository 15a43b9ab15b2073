/*
 * Gives each script value type its stack size in bytes.
 */
#include "script/ScriptTypes.h"

namespace ScriptType {

const int16_t kSizes[kLast + 1] = {4, 12, 4, 4, 4, 4, 4, 12, 12, 16, 16, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};

}  // namespace ScriptType
