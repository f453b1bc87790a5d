/*
 * Turns raw pictures and sound samples into an AVI file through the codec library, writing to a
 * temporary file that takes the final name only on success. Create checks the settings, opens the
 * encoders and writes the header; AddPicture and AddSound then feed one encoder each, and Drain
 * moves the finished packets into the file. Finish empties the encoders, writes the trailer and
 * renames. All of them share one State, whose destructor cleans up wherever the work stopped. Once
 * an error text is recorded, Finish discards the film instead of completing it.
 */
#include "platform/ZFilmWriter.h"

#include <algorithm>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/ZFilmLibrary.h"

namespace {

constexpr int kSoundBlock = 1024; // samples a sound frame
// At most twelve pictures from one key picture to the next: at 15 pictures a second, that is a
// seek point every 0.8 seconds or sooner.
constexpr int kKeyInterval = 12;

// av_strerror fills the buffer with a generic text even for a code it does not know, so its result
// needs no check.
std::string LibraryText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Owns every library object of one film. Pointers stay null until Create fills them, and the
// library's free functions accept null, so Create can return at any step and leave the release to
// the destructor.
struct ZFilmWriter::State {
    std::string path, temporary;
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder[2] = {nullptr, nullptr}; // pictures, sound
    AVStream* stream[2] = {nullptr, nullptr};
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    Settings settings;
    // Both counters are also the next timestamps, counted in pictures and in samples, so they must
    // advance exactly with what is sent to the encoders.
    int64_t pictures = 0, samples = 0;
    // Samples not yet sent; after a successful AddSound fewer than kSoundBlock remain.
    std::vector<int16_t> pending;
    bool opened = false, finished = false;

    // An unfinished film is closed before its temporary file is removed. After a successful Finish
    // both steps are skipped, because the file is already closed and renamed.
    ~State() {
        if (format && opened && !finished)
            avio_closep(&format->pb);
        if (!finished && !temporary.empty())
            std::remove(temporary.c_str());
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&picture);
        av_frame_free(&sound);
        avcodec_free_context(&encoder[0]);
        avcodec_free_context(&encoder[1]);
        avformat_free_context(format);
    }
};

ZFilmWriter::ZFilmWriter(std::unique_ptr<State> state) : s(std::move(state)) {}
ZFilmWriter::~ZFilmWriter() = default;

std::unique_ptr<ZFilmWriter> ZFilmWriter::Create(const std::string& path, const Settings& settings,
                                                 std::string& reason) {
    ZQuietFilmLibrary();
    // Sides must be even because the encoder's YUV 4:2:0 pictures store colour at half the width
    // and height.
    if (settings.width < 16 || settings.height < 16 || settings.width > 4096 ||
        settings.height > 4096 || settings.width % 2 || settings.height % 2 ||
        settings.frameRate < 1 || settings.frameRate > 60 || settings.soundRate < 0 ||
        settings.soundRate > 96000 || settings.quality < 2 || settings.quality > 31) {
        reason = "the film's size, rate or quality is out of range";
        return nullptr;
    }
    auto s = std::make_unique<State>();
    s->settings = settings;
    s->path = path;
    s->temporary = path + ".tmp";
    if (avformat_alloc_output_context2(&s->format, nullptr, "avi", s->temporary.c_str()) < 0) {
        reason = "the library writes no AVI files";
        return nullptr;
    }
    // Some containers want the codec headers once in the file header instead of in the packets.
    // The encoders must be told before they are opened.
    const bool globalHeader = (s->format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    const AVCodec* video = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!video || !(s->encoder[0] = avcodec_alloc_context3(video))) {
        reason = "the library has no MPEG-4 encoder";
        return nullptr;
    }
    AVCodecContext* v = s->encoder[0];
    v->width = settings.width;
    v->height = settings.height;
    // One tick is one picture, so a plain picture count serves as the timestamp: at 15 pictures a
    // second, picture 30 is shown at 2 seconds.
    v->time_base = AVRational{1, settings.frameRate};
    v->framerate = AVRational{settings.frameRate, 1};
    v->pix_fmt = AV_PIX_FMT_YUV420P;
    v->gop_size = kKeyInterval;
    v->thread_count = 1;
    // Selects a fixed quantiser instead of a bit rate, so file size follows the content. The
    // library wants the value in its lambda units, hence the factor on the next line.
    v->flags |= AV_CODEC_FLAG_QSCALE;
    v->global_quality = FF_QP2LAMBDA * settings.quality;
    if (globalHeader)
        v->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(v, video, nullptr);
    if (r < 0) {
        reason = "the picture encoder does not open: " + LibraryText(r);
        return nullptr;
    }
    if (settings.soundRate > 0) {
        const AVCodec* audio = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        if (!audio || !(s->encoder[1] = avcodec_alloc_context3(audio))) {
            reason = "the library has no PCM encoder";
            return nullptr;
        }
        AVCodecContext* a = s->encoder[1];
        a->sample_fmt = AV_SAMPLE_FMT_S16;
        a->sample_rate = settings.soundRate;
        a->time_base = AVRational{1, settings.soundRate};
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        av_channel_layout_copy(&a->ch_layout, &mono);
        if (globalHeader)
            a->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        r = avcodec_open2(a, audio, nullptr);
        if (r < 0) {
            reason = "the sound encoder does not open: " + LibraryText(r);
            return nullptr;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!s->encoder[i])
            continue;
        // Streams are made after the encoders are opened, since opening fills in parameters such
        // as the codec headers that are copied here. A film without sound has no second encoder
        // and gets no second stream.
        s->stream[i] = avformat_new_stream(s->format, nullptr);
        if (!s->stream[i] ||
            avcodec_parameters_from_context(s->stream[i]->codecpar, s->encoder[i]) < 0) {
            reason = "out of memory";
            return nullptr;
        }
        s->stream[i]->time_base = s->encoder[i]->time_base;
    }
    s->packet = av_packet_alloc();
    s->picture = av_frame_alloc();
    s->sound = av_frame_alloc();
    if (!s->packet || !s->picture || !s->sound) {
        reason = "out of memory";
        return nullptr;
    }
    s->picture->format = v->pix_fmt;
    s->picture->width = v->width;
    s->picture->height = v->height;
    if (av_frame_get_buffer(s->picture, 0) < 0) {
        reason = "out of memory";
        return nullptr;
    }
    // Source and target have the same size, so this converts only the pixel layout, from packed
    // blue, green, red to planar YUV.
    s->scaler = sws_getContext(v->width, v->height, AV_PIX_FMT_BGR24, v->width, v->height,
                               v->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!s->scaler) {
        reason = "no colour conversion to the encoder's pictures";
        return nullptr;
    }
    // The file is opened only after every encoder and buffer is ready, so most failures never
    // create it.
    r = avio_open(&s->format->pb, s->temporary.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
        reason = s->temporary + ": " + LibraryText(r);
        return nullptr;
    }
    // Set before the header is written, so that a failure there still closes the file in the
    // destructor.
    s->opened = true;
    r = avformat_write_header(s->format, nullptr);
    if (r < 0) {
        reason = "the film's header cannot be written: " + LibraryText(r);
        return nullptr;
    }
    return std::unique_ptr<ZFilmWriter>(new ZFilmWriter(std::move(s)));
}

// Writes out every packet the encoder has ready; which is 0 for pictures and 1 for sound. Needing
// more input and having reached the end both count as success, so the same loop serves after each
// frame and after the final flush.
bool ZFilmWriter::Drain(int which) {
    AVCodecContext* c = s->encoder[which];
    for (;;) {
        int r = avcodec_receive_packet(c, s->packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return true;
        if (r < 0) {
            failure = "encoding failed: " + LibraryText(r);
            return false;
        }
        // Writing the header may have given the stream another time base than the encoder's, so
        // timestamps are converted for each packet.
        av_packet_rescale_ts(s->packet, c->time_base, s->stream[which]->time_base);
        s->packet->stream_index = s->stream[which]->index;
        // The interleaving writer orders packets of both streams by time and takes over the
        // packet's data, leaving the packet empty for the next round.
        r = av_interleaved_write_frame(s->format, s->packet);
        if (r < 0) {
            failure = "writing failed: " + LibraryText(r);
            return false;
        }
    }
}

bool ZFilmWriter::AddPicture(const uint8_t* rows, int32_t stride) {
    // The encoder may still hold the previous picture's buffer. Making the frame writable gives it
    // a new buffer in that case, so the conversion below cannot alter a picture being encoded.
    // Refusals here leave Failure() as it was.
    if (!rows || s->finished || av_frame_make_writable(s->picture) < 0)
        return false;
    const uint8_t* planes[4] = {rows, nullptr, nullptr, nullptr};
    const int strides[4] = {stride, 0, 0, 0};
    sws_scale(s->scaler, planes, strides, 0, s->settings.height, s->picture->data,
              s->picture->linesize);
    s->picture->pts = s->pictures++;
    if (avcodec_send_frame(s->encoder[0], s->picture) < 0) {
        failure = "the picture encoder refused a picture";
        return false;
    }
    return Drain(0);
}

// Collects samples and sends them in blocks of kSoundBlock. With 1000 samples pending, a call with
// 1100 makes 2100: two blocks go out and 52 stay for the next call.
bool ZFilmWriter::AddSound(const int16_t* samples, int32_t count) {
    // A film without a sound track accepts and ignores samples, so callers need not ask first; a
    // finished film or a negative count gives false.
    if (!s->encoder[1] || s->finished || count < 0)
        return s->encoder[1] == nullptr;
    s->pending.insert(s->pending.end(), samples, samples + count);
    size_t at = 0;
    while (s->pending.size() - at >= static_cast<size_t>(kSoundBlock)) {
        AVFrame* f = s->sound;
        // Unreferencing drops the old buffer, which the encoder may still hold, and resets the
        // frame's fields, so format, rate, layout and length are set again for every block.
        av_frame_unref(f);
        f->format = AV_SAMPLE_FMT_S16;
        f->sample_rate = s->settings.soundRate;
        av_channel_layout_copy(&f->ch_layout, &s->encoder[1]->ch_layout);
        f->nb_samples = kSoundBlock;
        if (av_frame_get_buffer(f, 0) < 0) {
            failure = "out of memory";
            return false;
        }
        std::copy_n(s->pending.data() + at, kSoundBlock, reinterpret_cast<int16_t*>(f->data[0]));
        // Time is counted in samples: at 22050 a second the second block has timestamp 1024, about
        // 46 milliseconds.
        f->pts = s->samples;
        s->samples += kSoundBlock;
        at += kSoundBlock;
        if (avcodec_send_frame(s->encoder[1], f) < 0 || !Drain(1)) {
            failure = "the sound encoder refused its samples";
            return false;
        }
    }
    // Sent samples are removed once after the loop, which avoids shifting the rest for every
    // block.
    s->pending.erase(s->pending.begin(), s->pending.begin() + static_cast<ptrdiff_t>(at));
    return true;
}

bool ZFilmWriter::Finish(std::string& reason) {
    bool ok = failure.empty() && !s->finished;
    // A null frame tells an encoder that no more input comes, and Drain then collects what it held
    // back. Both encoders must be emptied before the trailer is written.
    for (int i = 0; ok && i < 2; ++i)
        if (s->encoder[i])
            ok = avcodec_send_frame(s->encoder[i], nullptr) >= 0 && Drain(i);
    int r = ok ? av_write_trailer(s->format) : 0;
    if (r < 0) {
        failure = "the film's index cannot be written: " + LibraryText(r);
        ok = false;
    }
    // Closing flushes buffered output, so it has to come before the rename. It also runs after a
    // failure, before the file is removed.
    avio_closep(&s->format->pb);
    s->opened = false;
    if (ok && std::rename(s->temporary.c_str(), s->path.c_str()) != 0) {
        failure = s->path + ": cannot be replaced";
        ok = false;
    }
    s->finished = ok;
    if (!ok) {
        std::remove(s->temporary.c_str());
        reason = failure.empty() ? "the film was finished twice" : failure;
    }
    return ok;
}
