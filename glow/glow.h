#pragma once
// Our small widget toolkit over GLUT and OpenGL 1.x: top-level windows with
// virtual hooks, palette windows that stack widgets, and typed messages.

#include "glow/checkbox.h"
#include "glow/geometry.h"
#include "glow/input_tap.h"
#include "glow/label.h"
#include "glow/messages.h"
#include "glow/palette.h"
#include "glow/panel.h"
#include "glow/popup.h"
#include "glow/pushbutton.h"
#include "glow/receiver.h"
#include "glow/slider.h"
#include "glow/toolkit.h"
#include "glow/widget.h"
#include "glow/window.h"
