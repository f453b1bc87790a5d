#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ZSaveText;

// The recent lines of the console and the chat box: a ring of lines of up to 79 bytes. A line
// of 40 bytes or more is cut to fit and ends with "..." so that the cut shows.
class ZTextRing {
  public:
    static constexpr int32_t LineCapacity = 80;
    static constexpr int32_t StoredLimit = 40; // stored lines hold fewer bytes than this
    static constexpr const char* CutMark = "...";

    explicit ZTextRing(int32_t slots) : lines(static_cast<size_t>(slots)) {}

    // Returns whether the text had to be cut.
    bool Add(const char* text);
    // Lines added since creation.
    int32_t Counter() const { return counter; }
    int32_t Held() const;
    // The k-th newest line (0 the newest), or null past the lines held.
    const char* Newest(int32_t k) const;
    // The k-th line held, oldest first.
    const char* Oldest(int32_t k) const { return Newest(Held() - 1 - k); }
    // Writes the lines held, oldest first, as "문자출력" messages to the named object. The first
    // line is the welcome its owner prints when made: while the ring still holds it, it is left
    // out, so that loading and saving again gives the same text.
    void Save(ZSaveText& out, const char* name) const;

  private:
    std::vector<std::array<char, LineCapacity>> lines;
    int32_t counter = 0;
};

// The command history of a text field: 10 entries of up to 79 bytes and a browse position
// counting back from the newest (0: the field holds a new line).
class ZCommandHistory {
  public:
    static constexpr int32_t Entries = 10;
    static constexpr int32_t EntryCapacity = 80;

    void Store(const char* command);
    // One entry older, or null when there is none.
    const char* Back();
    // One entry newer, or null when the field is back at a new line.
    const char* Forward();
    int32_t Position() const { return browse; }

  private:
    const char* EntryBack(int32_t steps) const;

    std::array<std::array<char, EntryCapacity>, Entries> entries = {};
    int32_t counter = 0;
    int32_t browse = 0;
};

// Sets a text field to its prompt followed by a text, cut to the field on a character boundary.
void ZSetPromptLine(char* line, size_t capacity, const char* prompt, const char* text);

// A text as it can stand between the double quotes of a command text: a quote would end it
// early, so quotes become apostrophes.
std::string ZQuotable(const char* text);
