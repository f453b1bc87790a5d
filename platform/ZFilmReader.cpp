/*
 * Decodes a film from a ZFile with FFmpeg into BGR pictures and 16-bit stereo sound. Open probes
 * the data, opens one video and at most one audio decoder and sizes the picture buffer; after that
 * the caller repeats Next, which reports a picture or a block of sound as each becomes ready. Next
 * asks both decoders for finished frames, reads another packet when neither has one, and flushes
 * them at the end of the data. The decoders share one packet and one frame in State, so each is
 * released before its next use.
 */
#include "platform/ZFilmReader.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "foundation/ZFile.h"
#include "platform/ZFilmLibrary.h"

namespace {

constexpr int kIoBlock = 32768;
constexpr int64_t kProbeBytes = 1 << 20;

// FFmpeg wants AVERROR_EOF at the end, not 0. A negative result is folded into the same answer, so
// a failed read looks like the end of the file.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
    auto* file = static_cast<ZFile*>(opaque);
    const int32_t n = file->Read(buffer, size);
    return n > 0 ? n : AVERROR_EOF;
}

int64_t SeekStream(void* opaque, int64_t offset, int whence) {
    auto* file = static_cast<ZFile*>(opaque);
    whence &= ~AVSEEK_FORCE;
    // A size query must not move the stream, so the position is put back afterwards.
    if (whence == AVSEEK_SIZE) {
        const int32_t here = file->Tell();
        file->Seek(0, 2);
        const int32_t size = file->Tell();
        file->Seek(here, 0);
        return size;
    }
    // ZFile is given 32-bit offsets; a larger one would be cut short and land in the wrong place.
    if (offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    const int origin = whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : 0;
    file->Seek(static_cast<int32_t>(offset), origin);
    return file->Tell();
}

std::string LibraryText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A null context means that this stream is not used. flushed comes before drained: the first says
// that no more packets will be sent, the second that no more frames will come.
struct Decoder {
    AVCodecContext* context = nullptr;
    int stream = -1;
    bool flushed = false; // the end of the data was handed to it
    bool drained = false; // and everything has come out
    ~Decoder() { avcodec_free_context(&context); }

    // Opens the decoder of a stream; an empty text on success.
    std::string Open(AVFormatContext* format, int index) {
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec)
            return "no decoder for its " + std::string(avcodec_get_name(parameters->codec_id)) +
                   " stream";
        context = avcodec_alloc_context3(codec);
        if (!context)
            return "out of memory";
        int r = avcodec_parameters_to_context(context, parameters);
        // One thread: the pictures come out in the same order and time on every machine.
        context->thread_count = 1;
        if (r >= 0)
            r = avcodec_open2(context, codec, nullptr);
        if (r < 0) {
            avcodec_free_context(&context);
            return "its " + std::string(codec->name) + " stream does not open: " + LibraryText(r);
        }
        stream = index;
        return {};
    }

    // The next decoded frame, if one is ready; notes when the decoder has given its last.
    bool Receive(AVFrame* frame) {
        if (!context || drained)
            return false;
        // EAGAIN also ends up as false: the decoder just needs more packets, and drained stays
        // unset.
        const int r = avcodec_receive_frame(context, frame);
        if (r == AVERROR_EOF)
            drained = true;
        return r >= 0;
    }
};

} // namespace

// Owns the library objects of one film. The destructor body closes the format before the I/O
// context it reads through, and file, the first member, is destroyed last because the callbacks
// hold a bare pointer to it.
struct ZFilmReader::State {
    std::unique_ptr<ZFile> file;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    Decoder video, audio;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    // The input layout, format and rate the current resampler was built for; TakeAudioFrame
    // compares them with each frame.
    AVChannelLayout resamplerLayout{};
    int resamplerFormat = -1, resamplerRate = 0;
    std::vector<uint8_t> picture;
    std::vector<int16_t> sound;
    double timeBase = 0.0, startTime = 0.0;
    bool endOfData = false;

    ~State() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        sws_freeContext(scaler);
        swr_free(&resampler);
        av_channel_layout_uninit(&resamplerLayout);
        avformat_close_input(&format);
        if (io) {
            // With custom I/O the format does not free this. The buffer is taken from io, since
            // FFmpeg may have replaced the one Open allocated.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

ZFilmReader::ZFilmReader(std::unique_ptr<State> state) : s(std::move(state)) {}
ZFilmReader::~ZFilmReader() = default;

bool ZFilmReader::HasSound() const {
    return s->audio.context != nullptr;
}
// Rows of stride bytes in BGR order. The memory is reused, so the next decoded picture overwrites
// it.
const uint8_t* ZFilmReader::Picture() const {
    return s->picture.data();
}
// Interleaved stereo. The vector may be longer than the sound in it; soundFrames tells how much is
// valid.
const int16_t* ZFilmReader::Sound() const {
    return s->sound.data();
}

// Takes ownership of the file. On an early return State's destructor releases whatever was built
// so far, and reason says why; on success reason is empty.
std::unique_ptr<ZFilmReader> ZFilmReader::Open(std::unique_ptr<ZFile> file, std::string& reason) {
    ZQuietFilmLibrary();
    if (!file) {
        reason = "not found";
        return nullptr;
    }
    auto s = std::make_unique<State>();
    s->file = std::move(file);
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBlock));
    if (buffer)
        s->io = avio_alloc_context(buffer, kIoBlock, 0, s->file.get(), &ReadPacket, nullptr,
                                   &SeekStream);
    if (!s->io) {
        av_free(buffer);
        reason = "out of memory";
        return nullptr;
    }
    s->format = avformat_alloc_context();
    if (!s->format) {
        reason = "out of memory";
        return nullptr;
    }
    s->format->pb = s->io;
    s->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    s->format->probesize = kProbeBytes;
    int r = avformat_open_input(&s->format, nullptr, nullptr, nullptr);
    if (r < 0) { // the library has freed the context
        reason = "not a film: " + LibraryText(r);
        return nullptr;
    }
    r = avformat_find_stream_info(s->format, nullptr);
    if (r < 0) {
        reason = "its streams cannot be read: " + LibraryText(r);
        return nullptr;
    }
    const int videoIndex = av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) {
        reason = "it holds no pictures";
        return nullptr;
    }
    reason = s->video.Open(s->format, videoIndex);
    if (!reason.empty())
        return nullptr;
    const AVCodecContext* v = s->video.context;
    if (v->width < 1 || v->height < 1 || v->width > kMaxSide || v->height > kMaxSide) {
        reason = "its pictures are " + std::to_string(v->width) + " x " +
                 std::to_string(v->height) + " pixels";
        return nullptr;
    }
    const int audioIndex =
        av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, videoIndex, nullptr, 0);
    // A sound track that does not open leaves a silent film, not a refused one.
    if (audioIndex >= 0 && !s->audio.Open(s->format, audioIndex).empty())
        s->audio.context = nullptr;
    s->packet = av_packet_alloc();
    s->frame = av_frame_alloc();
    if (!s->packet || !s->frame) {
        reason = "out of memory";
        return nullptr;
    }
    const AVStream* stream = s->format->streams[videoIndex];
    s->timeBase = av_q2d(stream->time_base);
    // Times are counted from the stream's start: with a time base of 1/1000 and a start of 500, a
    // stamp of 540 becomes 0.04 seconds.
    if (stream->start_time != AV_NOPTS_VALUE && std::isfinite(s->timeBase))
        s->startTime = static_cast<double>(stream->start_time) * s->timeBase;
    AVRational rate =
        stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
    // Rates outside 1 to 240 fall back to 25, which matters because pictures without a usable
    // stamp are timed by this rate.
    if (!(fps >= 1.0 && fps <= 240.0))
        fps = 25.0;

    auto reader = std::unique_ptr<ZFilmReader>(new ZFilmReader(std::move(s)));
    // v stays valid after the move: only the pointer to State changed hands, not State itself.
    reader->width = v->width;
    reader->height = v->height;
    // Rows are padded to a multiple of 4 bytes: 321 pixels need 963, which becomes 964.
    reader->stride = (v->width * 3 + 3) & ~3;
    reader->frameRate = fps;
    reader->s->picture.assign(static_cast<size_t>(reader->stride) * v->height, 0);
    reason.clear();
    return reader;
}

// Decodes into the one picture buffer and sets its time. False covers both no frame yet and a
// frame that could not be converted; the picture count then stays as it was.
bool ZFilmReader::TakeVideoFrame() {
    if (!s->video.Receive(s->frame))
        return false;
    const AVFrame* f = s->frame;
    bool ok = f->width > 0 && f->height > 0 && f->width <= kMaxSide && f->height <= kMaxSide;
    if (ok) {
        // A damaged stream may change its picture size: every picture comes out at the film's.
        s->scaler = sws_getCachedContext(s->scaler, f->width, f->height,
                                         static_cast<AVPixelFormat>(f->format), width, height,
                                         AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        ok = s->scaler != nullptr;
    }
    if (ok) {
        uint8_t* planes[4] = {s->picture.data(), nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        ok = sws_scale(s->scaler, f->data, f->linesize, 0, f->height, planes, strides) == height;
    }
    if (ok) {
        const int64_t stamp = f->best_effort_timestamp;
        // Without a stamp the time follows from the count: at 25 a second, the fourth picture has
        // pictures == 3 and gets 0.12.
        double t = stamp != AV_NOPTS_VALUE && std::isfinite(s->timeBase)
                       ? static_cast<double>(stamp) * s->timeBase - s->startTime
                       : static_cast<double>(pictures) / frameRate;
        if (!std::isfinite(t) || t < 0.0)
            t = static_cast<double>(pictures) / frameRate;
        pictureTime = t;
        ++pictures;
    }
    av_frame_unref(s->frame);
    return ok;
}

bool ZFilmReader::TakeAudioFrame() {
    if (!s->audio.Receive(s->frame))
        return false;
    AVFrame* f = s->frame;
    bool ok = f->nb_samples > 0 && f->sample_rate > 0 && f->ch_layout.nb_channels > 0;
    // A track may change its sample format, rate or channels midway. The resampler's settings are
    // fixed by swr_init, so a new one is built then.
    if (ok &&
        (!s->resampler || s->resamplerFormat != f->format || s->resamplerRate != f->sample_rate ||
         av_channel_layout_compare(&s->resamplerLayout, &f->ch_layout) != 0)) {
        swr_free(&s->resampler);
        av_channel_layout_uninit(&s->resamplerLayout);
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        ok = swr_alloc_set_opts2(&s->resampler, &stereo, AV_SAMPLE_FMT_S16, kSoundRate,
                                 &f->ch_layout, static_cast<AVSampleFormat>(f->format),
                                 f->sample_rate, 0, nullptr) >= 0;
        // A mono track is heard at its own loudness on both sides, not 3 dB down.
        static const double kMonoToBoth[2] = {1.0, 1.0};
        // The matrix must be in place before swr_init, which settles the mixing.
        if (ok && f->ch_layout.nb_channels == 1)
            ok = swr_set_matrix(s->resampler, kMonoToBoth, 1) >= 0;
        ok = ok && swr_init(s->resampler) >= 0 &&
             av_channel_layout_copy(&s->resamplerLayout, &f->ch_layout) >= 0;
        s->resamplerFormat = ok ? f->format : -1;
        s->resamplerRate = f->sample_rate;
    }
    soundFrames = 0;
    if (ok) {
        // An upper bound that includes samples still held in the resampler; swr_convert returns
        // the real number, which may be 0.
        const int capacity = swr_get_out_samples(s->resampler, f->nb_samples);
        ok = capacity > 0;
        if (ok) {
            s->sound.resize(static_cast<size_t>(capacity) * kSoundChannels);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(s->sound.data())};
            const int n = swr_convert(s->resampler, out, capacity,
                                      const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
            ok = n > 0;
            soundFrames = ok ? n : 0;
        }
    }
    av_frame_unref(s->frame);
    return ok;
}

ZFilmReader::Item ZFilmReader::Next() {
    // The bound keeps data that yields nothing from holding the caller here for ever. It starts
    // afresh with each call.
    for (int idle = 0; idle < kMaxIdlePackets; ++idle) {
        // One packet may give several frames, so the decoders are asked before more is read.
        if (TakeVideoFrame())
            return Item::Picture;
        if (TakeAudioFrame())
            return Item::Sound;
        if (s->endOfData) {
            bool more = false;
            for (Decoder* d : {&s->video, &s->audio}) {
                if (!d->context || d->drained)
                    continue;
                if (!d->flushed) {
                    // A null packet tells the decoder that the data is over, and it then releases
                    // the frames it was holding back. The loop goes round again to collect them.
                    avcodec_send_packet(d->context, nullptr);
                    d->flushed = true;
                    more = true;
                } else {
                    // Flushed and nothing came out: a decoder that has nothing left.
                    d->drained = true;
                }
            }
            if (more)
                continue;
            // With at least one picture decoded the film simply ends, even if failure holds a
            // text.
            if (pictures == 0) {
                if (failure.empty())
                    failure = "no picture could be decoded";
                return Item::Failed;
            }
            return Item::End;
        }
        const int r = av_read_frame(s->format, s->packet);
        if (r < 0) {
            // A read error after the first pictures is a film cut short; it ends there.
            if (r != AVERROR_EOF)
                failure = "the data breaks off: " + LibraryText(r);
            s->endOfData = true;
            continue;
        }
        // Packets of other streams, such as subtitles, find no decoder and are dropped.
        Decoder* d = s->packet->stream_index == s->video.stream   ? &s->video
                     : s->packet->stream_index == s->audio.stream ? &s->audio
                                                                  : nullptr;
        if (d && d->context) {
            // A damaged packet is skipped; the next one may decode again.
            const int sent = avcodec_send_packet(d->context, s->packet);
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
                failure = LibraryText(sent);
        }
        av_packet_unref(s->packet);
    }
    failure = "no picture or sound in " + std::to_string(kMaxIdlePackets) + " packets";
    return pictures == 0 ? Item::Failed : Item::End;
}
