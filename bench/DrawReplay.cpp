/*
 * Clears the system's recorded calls, then walks the given ones in order, picks the draw by its
 * operation name and issues it again with the recorded arguments. Calls with another name are
 * passed over.
 */
#include "DrawReplay.h"

#include <cstring>

#include "render/Font.h"
#include "render/Texture.h"

void ReplayCalls(HeadlessSystem& system, const Array<HeadlessSystem::DrawCall>& calls) {
    system.ClearDrawCalls();
    for (const HeadlessSystem::DrawCall& call : calls) {
        if (std::strcmp(call.operation, "DrawImage") == 0) {
            // The four reals from index 4 on are the second float argument.
            system.DrawImage(static_cast<Texture*>(const_cast<void*>(call.subject)), call.reals, call.reals + 4,
                             call.words[0]);
        } else if (std::strcmp(call.operation, "FillGradientRect") == 0) {
            system.FillGradientRect(call.values[0], call.values[1], call.values[2], call.values[3], call.words);
        } else if (std::strcmp(call.operation, "DrawText") == 0) {
            static_cast<Font*>(const_cast<void*>(call.subject))
                ->DrawText(call.text, call.values[0], call.values[1], call.words[0]);
        }
    }
}
