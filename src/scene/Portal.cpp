#include "scene/Portal.h"

void ApplyPortalCrossings() {}
