#pragma once

class ZRenderer;

// Gives a render scene the makers of this subsystem's objects: BSP world maps for LoadWorld.
void ZInstallMapMakers(ZRenderer& scene);
