#pragma once

#include <cstdint>

#include "foundation/ZByteReader.h"

// Reader of the level editor's object file: every placed model and event area becomes a create
// command, every named point a point. The file is read from a bounded byte span; a file that
// ends early, or an element of a type whose size is unknown, ends the reading there.
class ZLevelFileReader {
  public:
    // Where the elements go.
    class Sink {
      public:
        virtual void Command(const char* text) = 0;
        virtual void Point(const char* name, float x, float y, float z) = 0;

      protected:
        ~Sink() = default;
    };

    // Reads every element of the file; path only names it in diagnostics. Returns how many
    // elements were refused (texts holding a double quote, which would end the argument text of
    // the command they go into).
    static int32_t Read(ZByteReader file, const char* path, Sink& sink);
};
