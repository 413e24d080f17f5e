#include "app/cloth_window.h"

namespace {

// GLUT mouse button numbers as the main window's hooks receive them.
constexpr int kLeftButton = 0;
constexpr int kMiddleButton = 1;

// Scene units of pan per pixel of a middle drag; the screen's y grows
// downwards, the scene's upwards.
constexpr double kPanPerPixel = 0.3;
// Degrees of rotation per pixel of a left drag.
constexpr double kDegreesPerPixel = 0.1;

} // namespace

// Only the most recent press or release counts: pressing a second button
// switches the mode, releasing any button ends it.
void ClothWindow::handleButtonPress(int button, int, int, int) {
    buttonDown = true;
    lastButton = button;
}

void ClothWindow::handleButtonRelease(int button, int, int, int) {
    buttonDown = false;
    lastButton = button;
}

// Pan moves in whole scene units (the products are truncated towards zero,
// so a step below 4 pixels pans nothing); yaw turns in whole degrees (below
// 10 pixels nothing); pitch is continuous. Passive motion updates the last
// position too, so a drag measures from wherever the pointer last was.
void ClothWindow::handlePointerMotion(int x, int y) {
    const int dx = x - lastPointerX;
    const int dy = y - lastPointerY;
    if (lastButton == kMiddleButton && buttonDown) {
        const int panX = static_cast<int>(dx * kPanPerPixel);
        const int panY = static_cast<int>(dy * -kPanPerPixel);
        camera->eye.x -= static_cast<float>(panX);
        camera->target.x -= static_cast<float>(panX);
        camera->eye.y -= static_cast<float>(panY);
        camera->target.y -= static_cast<float>(panY);
    } else if (lastButton == kLeftButton && buttonDown) {
        camera->pitch = static_cast<float>(camera->pitch + dy * kDegreesPerPixel);
        camera->yaw += static_cast<float>(static_cast<int>(dx * kDegreesPerPixel));
    }
    lastPointerX = x;
    lastPointerY = y;
}

void ClothWindow::handlePointerDrag(int x, int y) {
    handlePointerMotion(x, y);
}
