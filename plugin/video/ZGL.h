#pragma once

// The GL entry points of the hardware devices: the core profile, prototypes resolved by the
// system's GL library.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
