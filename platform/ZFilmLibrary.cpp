/*
 * Sets FFmpeg's log level, which is global to the whole process.
 */
#include "platform/ZFilmLibrary.h"

extern "C" {
#include <libavutil/log.h>
}

void ZQuietFilmLibrary() {
    av_log_set_level(AV_LOG_QUIET);
}
