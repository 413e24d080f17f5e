#pragma once
// A frame's pixels read back from the GL.

#include "record/frame_writer.h"

// The lower-left width x height pixels of the buffer bound for reading, as
// BGRA (how the buffers hold them: read without converting, made RGB by the
// writer's workers), rows bottom first and packed tight.
void readBackPixels(FramePixels& pixels, int width, int height);
