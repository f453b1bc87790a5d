#pragma once

// An optional record of the files a run reads and writes: a build checks with it that its pack
// holds everything the game opens, and a test that the game writes only where a player's files
// go. Off unless a sink is set; the sink may be called from any thread.
enum class ZFileEvent {
    Disk,    // read from a file on disk (the path as opened)
    Pack,    // read from a mounted pack (the member's name)
    Missing, // asked for and found nowhere
    Write,   // about to be written (the path as written)
};

using ZFileLogSink = void (*)(ZFileEvent event, const char* path, void* context);

void ZSetFileLog(ZFileLogSink sink, void* context);
void ZLogFileEvent(ZFileEvent event, const char* path);

// The word a log line starts with: "disk", "pack", "missing", "write".
const char* ZFileEventWord(ZFileEvent event);
