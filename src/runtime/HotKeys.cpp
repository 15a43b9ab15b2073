// The engine's hot keys that belong to the runtime: the input handlers
// below it pass them here.
#include "editor/Editor.h"
#include "runtime/System.h"
#include "scene/Camera.h"
#include "ui/InputHandler.h"

namespace {

void ServeHotKey(int32_t key, int32_t value) {
    switch (key) {
        case InputHandler::kScreenshotKey:
            if (System* system = CurrentSystem()) {
                system->Screenshot();
            }
            break;
        case InputHandler::kEditorKey:
            if (Editor* editor = CurrentEditor()) {
                editor->StartEditing(key, value);
            }
            break;
        case InputHandler::kCameraKey:
            if (Camera* camera = CurrentCamera()) {
                camera->HandleInput(0);
            }
            break;
        default:
            break;
    }
}

// Only stores the function: nothing here may register a class.
const bool installed = (InputHandler::SetHotKeys(&ServeHotKey), true);

}  // namespace
