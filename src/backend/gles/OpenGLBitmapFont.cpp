#include "backend/gles/OpenGLBitmapFont.h"

void OpenGLBitmapFont::DrawTextLines(const char*, int32_t, int32_t, uint32_t, const int32_t*, int32_t) {}

void OpenGLBitmapFont::DrawString(const String&, int32_t, int32_t, uint32_t) {}

void OpenGLBitmapFont::QueueTextTransformed(const char*, const Matrix3&, uint32_t) {}
