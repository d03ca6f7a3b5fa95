// The movie layer over FFmpeg: libavformat reads the container from memory
// (nothing else: no nested opens, a short list of containers), libavcodec
// decodes, libswscale converts into the buffer's layout and libswresample
// makes the sound 16-bit PCM.
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "platform/movie/Movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {
namespace {

// Plays a movie held in memory by keeping one decoded frame ahead of the one on show, so its due
// time and the end of the stream are known early. openMovie builds an FfmpegMovie, which opens the
// picture, fetches the first frame and then decodes the sound through a second demuxer. After that
// the caller loops: wait compares the clock with the due time of the frame ahead, decodeFrame
// makes that frame current and fetches another, copyToBuffer converts and clips it, and nextFrame
// allows the next step. Without nextFrame, decodeFrame does nothing after its first frame.
constexpr int kIoBufferBytes = 32 * 1024;
// A frame later than this after its predecessor is shown this late: a
// broken timestamp must not hold the screen for hours.
constexpr std::int64_t kLongestFrameGapMs = 1000;
// Rows compared at a time when finding what a frame changed.
constexpr int kChangeBandRows = 16;
// Undecodable packets tolerated in a row before the stream counts as ended.
constexpr int kBadPacketLimit = 64;

// The bytes are borrowed, not copied. position stays between 0 and size, which keeps the
// subtraction in readMovieMemory from wrapping.
struct MemoryReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};

int readMovieMemory(void* opaque, std::uint8_t* buffer, int count) {
    auto* reader = static_cast<MemoryReader*>(opaque);
    const std::size_t left = reader->size - reader->position;
    const std::size_t n = std::min(left, static_cast<std::size_t>(count));
    // The end has to be reported as AVERROR_EOF; a return of 0 is not a valid end of file for a
    // libavformat read callback.
    if (n == 0) return AVERROR_EOF;
    std::memcpy(buffer, reader->data + reader->position, n);
    reader->position += n;
    return static_cast<int>(n);
}

// Returns the new position, or -1 with the position left alone. With 100 bytes, SEEK_END and an
// offset of -10 give 90.
std::int64_t seekMovieMemory(void* opaque, std::int64_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(opaque);
    // A size query, not a move: libavformat asks how long the data is and the position must not
    // change.
    if (whence & AVSEEK_SIZE) return static_cast<std::int64_t>(reader->size);
    std::int64_t base = 0;
    // AVSEEK_FORCE may be combined with whence and is masked off, or the switch would refuse a
    // valid seek.
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = static_cast<std::int64_t>(reader->position);
            break;
        case SEEK_END:
            base = static_cast<std::int64_t>(reader->size);
            break;
        default:
            return -1;
    }
    // The offset is bounded by the size before it is added to base, so a wild value from a damaged
    // file cannot overflow the sum.
    if (offset > static_cast<std::int64_t>(reader->size) || offset < -static_cast<std::int64_t>(reader->size))
        return -1;
    const std::int64_t target = base + offset;
    // A target equal to the size is allowed; the next read then answers end of file.
    if (target < 0 || target > static_cast<std::int64_t>(reader->size)) return -1;
    reader->position = static_cast<std::size_t>(target);
    return target;
}

// A movie file names no other file: references to others are refused.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

bool sideFits(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxMovieSide && height <= kMaxMovieSide;
}

/// A demuxer over a block of memory.
class MemoryDemuxer {
public:
    ~MemoryDemuxer() {
        // The format context goes first because it still refers to io_ through pb. With custom
        // I/O, closing it leaves io_ to be freed here.
        if (format_ != nullptr) avformat_close_input(&format_);
        if (io_ != nullptr) {
            // libavformat may have replaced the buffer given at open, so the one io_ holds now is
            // freed, not the original pointer.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    bool open(const std::uint8_t* data, std::size_t size) {
        reader_ = MemoryReader{data, size, 0};
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
        if (buffer == nullptr) return false;
        // The context keeps the address of reader_, so a demuxer must not be moved or copied once
        // open. The 0 makes it read-only, hence no write callback.
        io_ = avio_alloc_context(buffer, kIoBufferBytes, 0, &reader_, readMovieMemory, nullptr, seekMovieMemory);
        if (io_ == nullptr) {
            // The buffer belongs to io_ only once the context exists, so it is freed by hand here.
            // Later failures leave io_ and format_ to the destructor.
            av_free(buffer);
            return false;
        }
        AVFormatContext* format = avformat_alloc_context();
        if (format == nullptr) return false;
        format->pb = io_;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->io_open = refuseNestedOpen;
        // The context frees this string itself, so it must come from libavutil's allocator and not
        // be a literal.
        format->format_whitelist = av_strdup("avi,mov,mp4,m4a,3gp,3g2,mj2,matroska,webm");
        format->probesize = 1 << 20;
        // On failure the context is freed and the pointer cleared.
        if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) return false;
        format_ = format;
        // Refuse outsize pictures before anything decodes a frame.
        for (unsigned i = 0; i < format_->nb_streams; ++i) {
            const AVCodecParameters* parameters = format_->streams[i]->codecpar;
            // A stream whose size is not known yet shows 0 and passes; sideFits and the decoder's
            // max_pixels catch it later.
            if (parameters->codec_type == AVMEDIA_TYPE_VIDEO &&
                (parameters->width > kMaxMovieSide || parameters->height > kMaxMovieSide))
                return false;
        }
        return avformat_find_stream_info(format_, nullptr) >= 0;
    }

    AVFormatContext* format() const { return format_; }

private:
    MemoryReader reader_;
    AVIOContext* io_ = nullptr;
    AVFormatContext* format_ = nullptr;
};

// The FFmpeg free functions take the address of a pointer and clear it. Here that is the deleter's
// own parameter, which is fine because unique_ptr has already let go of it.
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResampleDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Null on any failure; a half-built context is released by its smart pointer. The stream's
// parameters must be copied in before avcodec_open2, since they hold the setup data many codecs
// need.
CodecContextPtr openDecoder(const AVStream* stream, const AVCodec* decoder) {
    if (decoder == nullptr) return nullptr;
    CodecContextPtr codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) return nullptr;
    codec->thread_count = 1;
    // 4096 x 4096 gives 16777216 pixels. This holds for sizes the coded stream itself announces,
    // which can differ from the container's.
    codec->max_pixels = static_cast<std::int64_t>(kMaxMovieSide) * kMaxMovieSide;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return nullptr;
    return codec;
}

/// Reads packets of one stream into the decoder until it gives a frame;
/// false at the end or on a failure.
class StreamDecoder {
public:
    StreamDecoder(AVFormatContext* format, int streamIndex, CodecContextPtr codec)
        : format_(format), streamIndex_(streamIndex), codec_(std::move(codec)), packet_(av_packet_alloc()) {}

    // Asks the decoder for a frame first and feeds it a packet only when it wants more, because
    // one packet may yield several frames or none.
    bool next(AVFrame* frame) {
        if (!packet_) return false;
        // Counts from zero on each call, so it measures bad packets since the last frame given
        // out.
        int badPackets = 0;
        for (;;) {
            const int received = avcodec_receive_frame(codec_.get(), frame);
            if (received == 0) return true;
            // EAGAIN means more input is needed. After draining there is none to give, so any
            // result but a frame ends the stream.
            if (received != AVERROR(EAGAIN) || drained_) return false;
            if (av_read_frame(format_, packet_.get()) < 0) {
                // A null packet puts the decoder into draining, which brings out frames it still
                // holds back, such as those delayed for reordering.
                avcodec_send_packet(codec_.get(), nullptr);
                drained_ = true;
                continue;
            }
            // Packets of other streams are read and dropped, so a demuxer serves one StreamDecoder
            // at a time.
            if (packet_->stream_index == streamIndex_) {
                const int sent = avcodec_send_packet(codec_.get(), packet_.get());
                // A single bad packet is skipped; the 65th without a frame between gives up.
                if (sent < 0 && sent != AVERROR(EAGAIN) && ++badPackets > kBadPacketLimit) {
                    av_packet_unref(packet_.get());
                    return false;
                }
            }
            // av_read_frame hands over a new reference each time, so the packet is released before
            // it is used again.
            av_packet_unref(packet_.get());
        }
    }

    AVCodecContext* codec() const { return codec_.get(); }

private:
    AVFormatContext* format_;
    int streamIndex_;
    CodecContextPtr codec_;
    PacketPtr packet_;
    bool drained_ = false;
};

// Writes the lowest byte first whatever the machine's byte order: 44100 is 0xAC44, so in two bytes
// it becomes 0x44, 0xAC.
void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Makes the 44 bytes before the samples. For stereo at 44100 the byte rate is 44100 * 2 * 2 =
// 176400 and the block size is 4.
std::vector<std::uint8_t> wavHeader(int channels, int rate, std::uint32_t dataBytes) {
    std::vector<std::uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples. The sound cap
    // keeps the sum well inside 32 bits.
    putLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLe(out, 16, 4);
    putLe(out, 1, 2);
    putLe(out, static_cast<std::uint32_t>(channels), 2);
    putLe(out, static_cast<std::uint32_t>(rate), 4);
    putLe(out, static_cast<std::uint32_t>(rate * channels * 2), 4);
    putLe(out, static_cast<std::uint32_t>(channels * 2), 2);
    putLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLe(out, dataBytes, 4);
    return out;
}

/// The movie's first sound stream as a PCM WAV image: empty when there is
/// none; false when it cannot be decoded or would pass the cap.
bool decodeMovieSound(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& wav) {
    // A demuxer of its own: reading the sound to its end must not move the position the picture is
    // read from.
    MemoryDemuxer demuxer;
    if (!demuxer.open(data, size)) return false;
    AVFormatContext* format = demuxer.format();
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    // Having no sound is not a failure: wav stays empty and the movie still opens.
    if (index < 0) return true;
    const AVStream* stream = format->streams[index];
    CodecContextPtr codec = openDecoder(stream, decoder);
    if (!codec) return false;
    const int rate = codec->sample_rate;
    const int inChannels = codec->ch_layout.nb_channels;
    // These bounds keep the byte rate at or below 192000 * 2 * 2 = 768000, so the header's 32-bit
    // fields cannot overflow.
    if (rate < 1000 || rate > 192000 || inChannels < 1) return false;
    // Mono stays mono; anything with more channels is mixed to stereo.
    const int channels = inChannels == 1 ? 1 : 2;
    const std::size_t bytesPerSecond = static_cast<std::size_t>(rate) * channels * 2;
    // An early refusal from the stated length, before decoding. At 176400 bytes a second the 64
    // MiB cap is about 380 seconds. A missing or understated length passes and meets the cap in
    // convert.
    if (format->duration > 0 &&
        static_cast<double>(format->duration) / AV_TIME_BASE * static_cast<double>(bytesPerSecond) >
            static_cast<double>(kMaxMovieSoundBytes))
        return false;

    AVChannelLayout inLayout{};
    // Only the channel count is known here, and the resampler needs real positions to mix from, so
    // the usual layout for that count is assumed.
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, inChannels);
    else if (av_channel_layout_copy(&inLayout, &codec->ch_layout) < 0)
        return false;
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    SwrContext* rawResampler = nullptr;
    // The rate is the same on both sides, so only the sample format and the channels change.
    const int made = swr_alloc_set_opts2(&rawResampler, &outLayout, AV_SAMPLE_FMT_S16, rate, &inLayout,
                                         codec->sample_fmt, rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Taken over before the result is checked, so the early returns below release it as well.
    std::unique_ptr<SwrContext, ResampleDeleter> resampler(rawResampler);
    if (made < 0 || !resampler || swr_init(resampler.get()) < 0) return false;

    std::vector<std::uint8_t> pcm;
    const std::size_t frameBytes = static_cast<std::size_t>(channels) * 2;
    // Appends one frame's samples to pcm. A null frame flushes what the resampler still holds.
    auto convert = [&](const AVFrame* frame) {
        const int inSamples = frame != nullptr ? frame->nb_samples : 0;
        // This is an upper bound, so pcm grows by that much first and is cut back to the samples
        // really written.
        const int outSamples = swr_get_out_samples(resampler.get(), inSamples);
        if (outSamples < 0) return false;
        const std::size_t room = static_cast<std::size_t>(outSamples) * frameBytes;
        // Checked before growing, so pcm never passes the cap even for a moment.
        if (pcm.size() + room > kMaxMovieSoundBytes) return false;
        const std::size_t before = pcm.size();
        pcm.resize(before + room);
        std::uint8_t* out = pcm.data() + before;
        const int got =
            swr_convert(resampler.get(), &out, outSamples,
                        frame != nullptr ? const_cast<const std::uint8_t**>(frame->extended_data) : nullptr, inSamples);
        if (got < 0) return false;
        pcm.resize(before + static_cast<std::size_t>(got) * frameBytes);
        return true;
    };
    StreamDecoder sound(format, index, std::move(codec));
    FramePtr frame(av_frame_alloc());
    if (!frame) return false;
    while (sound.next(frame.get())) {
        // The resampler was set up for one rate, format and channel count; a frame of another
        // shape would be misread.
        const bool sameShape = frame->sample_rate == rate && frame->format == sound.codec()->sample_fmt &&
                               frame->ch_layout.nb_channels == inChannels;
        // A stream that changes shape part way ends there.
        if (!sameShape) break;
        if (!convert(frame.get())) return false;
        av_frame_unref(frame.get());
    }
    if (!convert(nullptr)) return false;
    if (pcm.empty()) return true;
    wav = wavHeader(channels, rate, static_cast<std::uint32_t>(pcm.size()));
    wav.insert(wav.end(), pcm.begin(), pcm.end());
    return true;
}

// The 32-bit layout has red at 0xff0000, so in little-endian memory its bytes run blue, green,
// red, alpha: BGRA.
AVPixelFormat layoutOf(int surfaceType) {
    switch (surfaceType) {
        case kMovieSurface32:
            return AV_PIX_FMT_BGRA;
        case kMovieSurface555:
            return AV_PIX_FMT_RGB555LE;
        case kMovieSurface565:
            return AV_PIX_FMT_RGB565LE;
        default:
            return AV_PIX_FMT_NONE;
    }
}

// current_ is the frame on show and ahead_ the one after it. Due times count in milliseconds from
// the first frame, and startMs_ ties them to the caller's clock.
class FfmpegMovie : public Movie {
public:
    // The size, time base and frame length must be set before fetchAhead, which uses them. Failure
    // to get a first frame, or to decode sound that is there, fails the whole open.
    bool open(const std::uint8_t* data, std::size_t size) {
        if (data == nullptr || size == 0) return false;
        if (!demuxer_.open(data, size)) return false;
        AVFormatContext* format = demuxer_.format();
        const AVCodec* decoder = nullptr;
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        if (index < 0) return false;
        const AVStream* stream = format->streams[index];
        if (!sideFits(stream->codecpar->width, stream->codecpar->height)) return false;
        CodecContextPtr codec = openDecoder(stream, decoder);
        if (!codec) return false;
        width_ = stream->codecpar->width;
        height_ = stream->codecpar->height;
        timeBase_ = stream->time_base;
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        // Milliseconds per frame, used for frames without a timestamp. 30000/1001 gives 1001000 /
        // 30000 = 33; with no usable rate it is 100.
        frameMs_ = rate.num > 0 && rate.den > 0 ? std::clamp<std::int64_t>(1000LL * rate.den / rate.num, 1, 1000) : 100;
        if (stream->nb_frames > 0 && stream->nb_frames < std::numeric_limits<int>::max())
            frameCount_ = static_cast<int>(stream->nb_frames);
        video_ = std::make_unique<StreamDecoder>(format, index, std::move(codec));
        current_.reset(av_frame_alloc());
        ahead_.reset(av_frame_alloc());
        if (!current_ || !ahead_ || !fetchAhead()) return false;
        return decodeMovieSound(data, size, sound_);
    }

    int width() const override { return width_; }
    int height() const override { return height_; }
    int frameNumber() const override { return frameNumber_; }
    int frameCount() const override { return frameCount_; }

    // While paused it returns before starting the clock, so a movie opened and paused at once
    // still begins at its first unpaused call.
    bool wait(std::int64_t nowMs) override {
        if (paused_) return true;
        if (!clockStarted_) {
            clockStarted_ = true;
            startMs_ = nowMs;
        }
        // Nothing to wait for: either nextFrame has not been called since the last decode or the
        // end is reached.
        if (!advance_ || !haveAhead_) return false;
        return nowMs - startMs_ < aheadDueMs_;
    }

    void decodeFrame() override {
        if (!advance_ || !haveAhead_) return;
        advance_ = false;
        // Swapping avoids copying a picture; the old current frame lands in ahead_, where
        // fetchAhead releases it.
        std::swap(current_, ahead_);
        haveCurrent_ = true;
        ++frameNumber_;
        currentDueMs_ = aheadDueMs_;
        frameChanged_ = true;
        // Nothing follows, so this frame is the last. A header claiming 10 frames with 4 decodable
        // ends with a count of 4.
        if (!fetchAhead()) frameCount_ = frameNumber_;
    }

    bool copyToBuffer(std::uint8_t* pixels, std::ptrdiff_t pitch, int bufferWidth, int bufferHeight, int x, int y,
                      int surfaceType) override {
        const AVPixelFormat layout = layoutOf(surfaceType);
        if (layout == AV_PIX_FMT_NONE) return false;
        if (!haveCurrent_ || pixels == nullptr) return true;
        const int bytes = surfaceType == kMovieSurface32 ? 4 : 2;
        const std::size_t rowBytes = static_cast<std::size_t>(width_) * bytes;
        // Copying the same frame again in the same layout reuses converted_ and leaves the changed
        // rectangles as they were.
        if (frameChanged_ || surfaceType != convertedType_) {
            // On failure frameChanged_ stays set, so the next copy tries the conversion again.
            if (!convert(layout, rowBytes)) return true;
            noteChanges(surfaceType, rowBytes);
            frameChanged_ = false;
        }
        // The visible part: a movie larger than the buffer is cut at its edges.
        const int sourceLeft = std::max(0, -x);
        const int sourceTop = std::max(0, -y);
        const int left = std::max(0, x);
        const int top = std::max(0, y);
        // A 320-wide movie at x = -110 in a 100-wide buffer skips 110 source columns and copies
        // min(320 - 110, 100 - 0) = 100.
        const int columns = std::min(width_ - sourceLeft, bufferWidth - left);
        const int rows = std::min(height_ - sourceTop, bufferHeight - top);
        // Zero or negative means the movie lies wholly outside; without this a negative width
        // would become a huge size in memcpy.
        if (columns <= 0 || rows <= 0) return true;
        for (int row = 0; row < rows; ++row) {
            const std::uint8_t* from = converted_.data() + static_cast<std::size_t>(sourceTop + row) * stride_ +
                                       static_cast<std::size_t>(sourceLeft) * bytes;
            std::uint8_t* to =
                pixels + static_cast<std::ptrdiff_t>(top + row) * pitch + static_cast<std::ptrdiff_t>(left) * bytes;
            std::memcpy(to, from, static_cast<std::size_t>(columns) * bytes);
        }
        return true;
    }

    std::vector<MovieRect> changedRects() override { return changes_; }

    void nextFrame() override { advance_ = true; }

    void pause(bool paused, std::int64_t nowMs) override {
        // A repeated call must not change anything: a second pause would overwrite pausedAtMs_ and
        // lose the time already spent paused.
        if (paused == paused_) return;
        paused_ = paused;
        if (paused)
            pausedAtMs_ = nowMs;
        else if (clockStarted_)
            startMs_ += nowMs - pausedAtMs_;
    }

    const std::vector<std::uint8_t>& soundWav() const override { return sound_; }

private:
    // Fills ahead_ and works out when it is due. After a failure haveAhead_ is false, which turns
    // decodeFrame into a no-op.
    bool fetchAhead() {
        av_frame_unref(ahead_.get());
        haveAhead_ = video_->next(ahead_.get());
        // A picture that changes size part way ends the movie there.
        if (haveAhead_ && (ahead_->width != width_ || ahead_->height != height_)) haveAhead_ = false;
        if (!haveAhead_) return false;
        const std::int64_t stamp = ahead_->best_effort_timestamp;
        std::int64_t dueMs = fetched_ * frameMs_;
        if (stamp != AV_NOPTS_VALUE) {
            if (firstStamp_ == AV_NOPTS_VALUE) firstStamp_ = stamp;
            // Counted from the first stamp, so a stream that starts at 5 seconds still shows its
            // first frame at 0.
            dueMs = av_rescale_q(stamp - firstStamp_, timeBase_, AVRational{1, 1000});
        }
        const std::int64_t earliest = fetched_ == 0 ? 0 : lastDueMs_;
        // Due times never run backwards or jump over a second. After a frame due at 200, a stamp
        // of 50 becomes 200 and one of 9000 becomes 1200.
        aheadDueMs_ = std::clamp(dueMs, earliest, earliest + kLongestFrameGapMs);
        lastDueMs_ = aheadDueMs_;
        ++fetched_;
        return true;
    }

    bool convert(AVPixelFormat layout, std::size_t rowBytes) {
        const auto sourceLayout = static_cast<AVPixelFormat>(current_->format);
        if (sourceLayout == AV_PIX_FMT_NONE) return false;
        // Rows padded for the converter's wide stores.
        stride_ = (rowBytes + 63) & ~std::size_t{63};
        if (previous_.size() != converted_.size()) previous_.clear();
        // The last picture becomes previous_ for noteChanges to compare with, and the older buffer
        // is reused for the new one.
        std::swap(previous_, converted_);
        const std::size_t needed = stride_ * static_cast<std::size_t>(height_) + 64;
        if (converted_.size() != needed) converted_.assign(needed, 0);
        if (sourceLayout == AV_PIX_FMT_PAL8 && current_->data[1] != nullptr) {
            convertPaletted(layout);
            return true;
        }
        // sws_getCachedContext either returns the same context or frees it and makes another, so
        // ownership is released to it and taken back.
        scaler_.reset(sws_getCachedContext(scaler_.release(), width_, height_, sourceLayout, width_, height_, layout,
                                           SWS_POINT, nullptr, nullptr, nullptr));
        if (!scaler_) return false;
        std::uint8_t* planes[4] = {converted_.data(), nullptr, nullptr, nullptr};
        int strides[4] = {static_cast<int>(stride_), 0, 0, 0};
        return sws_scale(scaler_.get(), current_->data, current_->linesize, 0, height_, planes, strides) > 0;
    }

    /// 8-bit frames through a table of the palette in the buffer's layout:
    /// a lookup a pixel instead of the converter's general path.
    void convertPaletted(AVPixelFormat layout) {
        // Each palette colour is packed once. 0xFF8040 becomes 0xFC08 in 565 and 0x7E08 in 555.
        std::uint32_t table[256];
        for (int i = 0; i < 256; ++i) {
            std::uint32_t argb = 0;
            std::memcpy(&argb, current_->data[1] + 4 * i, 4);
            const std::uint32_t r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
            if (layout == AV_PIX_FMT_BGRA)
                table[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
            else if (layout == AV_PIX_FMT_RGB565LE)
                table[i] = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
            else
                table[i] = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
        }
        const bool wide = layout == AV_PIX_FMT_BGRA;
        for (int y = 0; y < height_; ++y) {
            // linesize can be negative for pictures stored bottom up, so the offset is computed
            // signed.
            const std::uint8_t* from = current_->data[0] + static_cast<std::ptrdiff_t>(y) * current_->linesize[0];
            std::uint8_t* to = converted_.data() + static_cast<std::size_t>(y) * stride_;
            if (wide) {
                for (int x = 0; x < width_; ++x) std::memcpy(to + 4 * x, &table[from[x]], 4);
            } else {
                for (int x = 0; x < width_; ++x) {
                    const auto pixel = static_cast<std::uint16_t>(table[from[x]]);
                    std::memcpy(to + 2 * x, &pixel, 2);
                }
            }
        }
    }

    /// Bands of rows that differ from the last converted frame (all of it
    /// after a change of layout or for the first frame).
    void noteChanges(int surfaceType, std::size_t rowBytes) {
        changes_.clear();
        // The two 16-bit layouts have buffers of equal size, so comparing sizes alone would miss a
        // switch between them.
        if (surfaceType != convertedType_ || previous_.size() != converted_.size()) {
            changes_.push_back(MovieRect{0, 0, width_, height_});
            convertedType_ = surfaceType;
            return;
        }
        for (int top = 0; top < height_; top += kChangeBandRows) {
            const int rows = std::min(kChangeBandRows, height_ - top);
            bool differs = false;
            for (int row = top; row < top + rows && !differs; ++row) {
                const std::size_t at = static_cast<std::size_t>(row) * stride_;
                // Compares rowBytes, not the stride, so padding never counts as a change.
                differs = std::memcmp(converted_.data() + at, previous_.data() + at, rowBytes) != 0;
            }
            if (!differs) continue;
            // Touching bands join: changes at rows 16 to 31 and 32 to 47 give one rectangle with
            // top 16 and height 32.
            if (!changes_.empty() && changes_.back().top + changes_.back().height == top)
                changes_.back().height += rows;
            else
                changes_.push_back(MovieRect{0, top, width_, rows});
        }
    }

    // Declared before video_, so it is destroyed after it: video_ holds a plain pointer to this
    // demuxer's format context.
    MemoryDemuxer demuxer_;
    std::unique_ptr<StreamDecoder> video_;
    FramePtr current_;
    FramePtr ahead_;
    std::unique_ptr<SwsContext, ScaleDeleter> scaler_;
    std::vector<std::uint8_t> converted_;
    std::vector<std::uint8_t> previous_;
    std::size_t stride_ = 0;
    int convertedType_ = 0;
    std::vector<MovieRect> changes_;
    std::vector<std::uint8_t> sound_;
    AVRational timeBase_{1, 1000};
    int width_ = 0;
    int height_ = 0;
    int frameNumber_ = 0;
    // Until the header or the end gives a count, frameNumber stays below it and a loop up to
    // frameCount keeps going.
    int frameCount_ = std::numeric_limits<int>::max();
    std::int64_t frameMs_ = 100;
    std::int64_t fetched_ = 0;
    std::int64_t firstStamp_ = AV_NOPTS_VALUE;
    std::int64_t lastDueMs_ = 0;
    std::int64_t aheadDueMs_ = 0;
    std::int64_t currentDueMs_ = 0;
    std::int64_t startMs_ = 0;
    std::int64_t pausedAtMs_ = 0;
    bool haveAhead_ = false;
    bool haveCurrent_ = false;
    // Starts true so the first decodeFrame needs no nextFrame before it.
    bool advance_ = true;
    bool frameChanged_ = false;
    bool clockStarted_ = false;
    bool paused_ = false;
};

}  // namespace

// The log level is global to the process, so this also silences FFmpeg for other users of it.
std::unique_ptr<Movie> openMovie(const std::uint8_t* data, std::size_t size) {
    // Bad movies are answered with null; the libraries' own notes would only
    // fill the terminal.
    av_log_set_level(AV_LOG_QUIET);
    auto movie = std::make_unique<FfmpegMovie>();
    if (!movie->open(data, size)) return nullptr;
    return movie;
}

}  // namespace platform
