#pragma once

// The codec library prints its own complaints about damaged data; the film reader and writer
// say in one line of their own what went wrong, so the library is kept quiet.
void ZQuietFilmLibrary();
