#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Saved-game files: a 64-byte description ("unknown", zero-filled), then the command text that
// recreates the game with its terminator.
constexpr size_t kSaveDescriptionSize = 64;
constexpr size_t kSaveTextCapacity = 1048576; // the text and its terminator

// Writes a save file, each line ended by a carriage return and a line feed, so that an old file of
// the name survives any failure: the whole content goes to a temporary file beside it, is flushed
// to disk and only then renamed over it. Creates the file's folder when it is missing. False with
// the reason when anything failed.
bool ZWriteSaveFile(const char* path, const char* text, size_t length, std::string& reason);

// Reads a save file (disk or pack) into text, NUL-terminated. Files too short to hold a
// description and a text, and files whose text would not fit the text buffer, are refused.
bool ZReadSaveFile(const char* path, std::vector<char>& text, std::string& reason);
