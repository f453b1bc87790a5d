#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A guard's patrol chart: one named section of "data/script/flowchart.txt", read a line at a
// time and again from its first line after its last. A section starts on a line "#NAME" and
// runs to the next "#"; "//" starts a comment.
class ZGuardChart {
  public:
    static constexpr size_t kMaxFileBytes = 256 * 1024;
    static constexpr size_t kNameBytes = 32;
    static constexpr size_t kLineBytes = 128; // a line holds at most 127 characters

    // Takes the section named name from the file's text; false when there is none.
    bool Read(const char* text, size_t size, const char* name);
    // Reads the file through the file layer; false when it or the section is missing.
    bool Load(const char* path, const char* name);

    bool Empty() const { return body.empty(); }
    const std::string& Text() const { return body; }
    // The next line that holds a command (comments and blank lines are passed over), wrapping
    // round to the first; false when the chart has no command at all.
    bool NextLine(char* out, size_t capacity);
    size_t ReadPosition() const { return position; }

  private:
    std::string body;
    size_t position = 0;
};
