/*
 * Passes the camera's matrices and viewport to whichever screen painter is current at the moment
 * of the call. Without one the hand-off is dropped, not kept for a later painter.
 */
#include "render/ScreenCamera.h"

#include "object/ClassOrder.h"
#include "render/ScreenPainter.h"

Class* ScreenCamera::StaticClass() {
    return ClassRecordOf<ScreenCamera>("Camera", Camera::StaticClass(), &ScreenCamera::Create,
                                       &ScreenCamera::CreateCopy);
}

Object* ScreenCamera::Create() {
    return new ScreenCamera();
}

Object* ScreenCamera::CreateCopy(const Object* source) {
    return new ScreenCamera(*static_cast<const ScreenCamera*>(source));
}

// The painter keeps this matrix and combines it with the view in SetProjectionMatrix, so the
// projection has to be handed over before the view.
void ScreenCamera::HandOverProjection(const Matrix& matrix) {
    if (ScreenPainter* painter = ScreenPainter::Current()) {
        painter->SetOrientationMatrix(matrix);
    }
}

// The view goes to SetProjectionMatrix, despite that method's name.
void ScreenCamera::HandOverView(const Matrix& matrix) {
    if (ScreenPainter* painter = ScreenPainter::Current()) {
        painter->SetProjectionMatrix(matrix);
    }
}

void ScreenCamera::HandOverViewport(Viewport& viewport) {
    if (ScreenPainter* painter = ScreenPainter::Current()) {
        painter->SetViewport(&viewport);
    }
}
