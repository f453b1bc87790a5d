#pragma once

class ZRenderer;

// The game's one render scene, for objects that load resources (a level loads its map through
// it). Set by the game application once its devices exist; null in tools and most tests.
ZRenderer* ZCurrentRenderer();
void ZSetCurrentRenderer(ZRenderer* renderer);
