/*
 * Rolls a display buffer toward a title, one letter step per call of Step, and keeps its state in
 * the buffer between calls.
 */
#include "ui/ZTitleLetters.h"

#include <cstring>

#include "foundation/ZRandom.h"

namespace {

char RandomLetter(ZRandom& random) {
    const int32_t n = random.NextInt(52);
    return static_cast<char>(n < 26 ? 'A' + n : 'a' + (n - 26));
}

} // namespace

void ZTitleLetters::Reset() {
    std::memset(buffer, 'a', Capacity - 1);
    buffer[Capacity - 1] = 0;
}

void ZTitleLetters::Step(const char* target, ZRandom& random) {
    const char* t = target ? target : "";
    int32_t i = 0;
    for (; i < Capacity - 1 && t[i]; ++i) {
        char& c = buffer[i];
        // This also catches the terminator left by a shorter target, so the text can grow again.
        if (static_cast<unsigned char>(c) < 'A')
            c = RandomLetter(random);
        // A letter that matches stays put; 'Y' reaches 'b' in three calls, through 'Z' and 'a'.
        if (c < t[i])
            ++c;
        else if (c > t[i])
            --c;
        // Between the two halves of the alphabet the letters wrap round.
        if (c == '[')
            c = 'a';
        else if (c == '`')
            c = 'Z';
    }
    buffer[i] = 0;
    for (int32_t k = i + 1; k < Capacity - 1; ++k)
        buffer[k] = RandomLetter(random);
    buffer[Capacity - 1] = 0;
}
