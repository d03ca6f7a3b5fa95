// Decoding whole sound files to PCM WAV images: ADPCM through SDL, mp3
// through libavformat and libavcodec with libswresample.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/sound/Sound.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace platform {
namespace {

constexpr std::size_t kMaxDecodedBytes = std::size_t{256} << 20;
constexpr int kIoBufferBytes = 4096;

// Little-endian whatever the host; bits above the low 16 are dropped, which put32 relies on for
// its high half.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

/// A 16-bit PCM WAV image of interleaved samples.
std::vector<std::uint8_t> wavImage(const std::uint8_t* pcm, std::size_t bytes, int channels, int rate) {
    std::vector<std::uint8_t> out;
    // 44 is the header: 12 bytes of RIFF and WAVE, 24 of format chunk, 8 of data chunk head.
    out.reserve(44 + bytes);
    const auto block = static_cast<std::uint32_t>(channels * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF length leaves out its own 8-byte head, hence 44 - 8 = 36.
    put32(out, static_cast<std::uint32_t>(36 + bytes));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(channels));
    put32(out, static_cast<std::uint32_t>(rate));
    put32(out, static_cast<std::uint32_t>(rate) * block);
    put16(out, block);
    put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, static_cast<std::uint32_t>(bytes));
    out.insert(out.end(), pcm, pcm + bytes);
    return out;
}

/// The most bytes of 16-bit PCM that mp3 data of dataBytes can decode to: every
/// frame at the lowest bit rate of its MPEG version, two channels, one frame
/// more for the decoder's own delay.
std::size_t mp3OutputBound(const SoundFileInfo& info) {
    // A bound of 0 makes the decoder refuse its first output, so the decode comes back empty.
    if (info.sampleRate <= 0) return 0;
    // MPEG-1 (32 kHz and up): 1152 samples in 144 × 32000 / rate bytes; MPEG-2
    // and 2.5: 576 samples in 72 × 8000 / rate bytes.
    const double samplesPerByte = info.sampleRate >= 32000 ? info.sampleRate / 4000.0 : info.sampleRate / 1000.0;
    // The factors are two channels and two bytes per sample: 1000 bytes at 44100 Hz give (11025 +
    // 1152) * 4 = 48708.
    const double bound = (static_cast<double>(info.dataBytes) * samplesPerByte + 1152.0) * 2 * 2;
    // Compared as doubles, so a huge rate from a header is capped before the conversion to size_t.
    return bound >= static_cast<double>(kMaxDecodedBytes) ? kMaxDecodedBytes : static_cast<std::size_t>(bound);
}

std::vector<std::uint8_t> decodeAdpcm(const void* data, std::size_t size, int maxSeconds) {
    // The cast fits because decodeToPcmWav has already refused anything over kMaxSoundFileBytes.
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (rw == nullptr) return {};
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // The 1 makes SDL close rw on success and on failure alike, so no path here frees it.
    if (SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length) == nullptr) return {};
    std::unique_ptr<Uint8, void (*)(Uint8*)> owned(buffer, SDL_FreeWAV);
    // wavImage copies samples unchanged under a 16-bit little-endian header, so no other format
    // may pass. The channel check also protects the division below.
    if (spec.format != AUDIO_S16LSB || spec.channels == 0 || length > kMaxDecodedBytes) return {};
    // Counts frames, not bytes: with stereo at 22050 Hz and maxSeconds 10 the limit is 220500
    // frames, so 882000 bytes pass and 882004 do not.
    if (maxSeconds > 0 && length / (std::size_t{spec.channels} * 2) >
                              static_cast<std::size_t>(maxSeconds) * static_cast<std::size_t>(spec.freq)) {
        return {};
    }
    return wavImage(buffer, length, spec.channels, spec.freq);
}

// A cursor over borrowed bytes for the two callbacks below; both keep position within size, so the
// subtraction in readPacket cannot wrap.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

int readPacket(void* opaque, std::uint8_t* buffer, int count) {
    auto* reader = static_cast<MemoryReader*>(opaque);
    const std::size_t left = reader->size - reader->position;
    if (left == 0) return AVERROR_EOF;
    const std::size_t n = std::min(left, static_cast<std::size_t>(count));
    std::memcpy(buffer, reader->data + reader->position, n);
    reader->position += n;
    return static_cast<int>(n);
}

std::int64_t seekReader(void* opaque, std::int64_t offset, int whence) {
    auto* reader = static_cast<MemoryReader*>(opaque);
    const auto size = static_cast<std::int64_t>(reader->size);
    // libavformat may combine this flag with whence, which would defeat the comparisons below.
    whence &= ~AVSEEK_FORCE;
    // A size query must leave the read position alone.
    if (whence == AVSEEK_SIZE) return size;
    std::int64_t target = offset;
    if (whence == SEEK_CUR)
        target += static_cast<std::int64_t>(reader->position);
    else if (whence == SEEK_END)
        target += size;
    else if (whence != SEEK_SET)
        return -1;
    // The end itself is a valid target; a refused seek leaves the position as it was.
    if (target < 0 || target > size) return -1;
    reader->position = static_cast<std::size_t>(target);
    return target;
}

struct IoDeleter {
    void operator()(AVIOContext* io) const {
        // Freed through the context because libavformat may have replaced the buffer it was given,
        // and avio_context_free does not free it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatDeleter {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};

// Decodes one mp3 sound, in the order open, run, image, each only after the one before succeeded.
// The input bytes must outlive run, and the object must stay where it is after open, since io_
// holds the address of reader_.
class Mp3Decoder {
public:
    Mp3Decoder(std::size_t limit, int maxSeconds) : limit_(limit), maxSeconds_(maxSeconds) {}

    bool open(const void* data, std::size_t size, bool inWav) {
        reader_ = MemoryReader{static_cast<const std::uint8_t*>(data), size, 0};
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
        if (buffer == nullptr) return false;
        io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 0, &reader_, readPacket, nullptr, seekReader));
        // Until the context exists the buffer has no other owner; afterwards IoDeleter frees it.
        if (!io_) {
            av_free(buffer);
            return false;
        }
        AVFormatContext* format = avformat_alloc_context();
        if (format == nullptr) return false;
        format->pb = io_.get();
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // The demuxer is named, never guessed: the sniffing already chose it.
        const AVInputFormat* input = av_find_input_format(inWav ? "wav" : "mp3");
        // On failure avformat_open_input frees the context itself, so format_ takes it over only
        // after success; earlier would free it twice.
        if (avformat_open_input(&format, nullptr, input, nullptr) < 0) return false;
        format_.reset(format);
        if (avformat_find_stream_info(format, nullptr) < 0) return false;
        const AVCodec* codec = nullptr;
        stream_ = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        // A container may hold some other codec whatever its header says.
        if (stream_ < 0 || codec == nullptr || codec->id != AV_CODEC_ID_MP3) return false;
        codec_.reset(avcodec_alloc_context3(codec));
        if (!codec_ || avcodec_parameters_to_context(codec_.get(), format->streams[stream_]->codecpar) < 0)
            return false;
        return avcodec_open2(codec_.get(), codec, nullptr) == 0;
    }

    bool run() {
        std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
        frame_.reset(av_frame_alloc());
        if (!packet || !frame_) return false;
        while (av_read_frame(format_.get(), packet.get()) >= 0) {
            const bool ours = packet->stream_index == stream_;
            // A damaged packet is skipped as a player would; the rest still decodes.
            if (ours && avcodec_send_packet(codec_.get(), packet.get()) == 0 && !drain()) return false;
            av_packet_unref(packet.get());
        }
        // The null packet switches the decoder to flushing, so frames it still holds come out in
        // the last drain. A run that yields no samples counts as a failure.
        avcodec_send_packet(codec_.get(), nullptr);
        return drain() && !pcm_.empty();
    }

    std::vector<std::uint8_t> image() const { return wavImage(pcm_.data(), pcm_.size(), channels_, rate_); }

private:
    // Any nonzero answer ends the loop, whether the decoder wants more input or met an error, so
    // false comes only from convert.
    bool drain() {
        while (avcodec_receive_frame(codec_.get(), frame_.get()) == 0) {
            if (!convert()) return false;
        }
        return true;
    }

    bool convert() {
        AVFrame& frame = *frame_;
        const int channels = frame.ch_layout.nb_channels;
        if (channels < 1 || channels > 2 || frame.sample_rate <= 0) return false;
        // Set up from the first decoded frame, which fixes the shape of the whole sound. Rate and
        // layout are the same on both sides; only the sample format changes, to interleaved
        // 16-bit.
        if (!resampler_) {
            SwrContext* resampler = nullptr;
            if (swr_alloc_set_opts2(&resampler, &frame.ch_layout, AV_SAMPLE_FMT_S16, frame.sample_rate,
                                    &frame.ch_layout, static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0,
                                    nullptr) < 0) {
                return false;
            }
            // Handed over before swr_init so that a failure there still frees it.
            resampler_.reset(resampler);
            if (swr_init(resampler) < 0) return false;
            channels_ = channels;
            rate_ = frame.sample_rate;
            if (maxSeconds_ > 0) {
                // Ten seconds of stereo at 44100 Hz lower the limit to 10 * 44100 * 2 * 2 =
                // 1764000 bytes.
                limit_ = std::min(limit_, static_cast<std::size_t>(maxSeconds_) * static_cast<std::size_t>(rate_) *
                                              static_cast<std::size_t>(channels_) * 2);
            }
        }
        // A stream that changes shape midway is not one sound.
        if (channels != channels_ || frame.sample_rate != rate_) return false;
        // An upper estimate: the buffer grows by this much and is trimmed to the samples really
        // made after the conversion.
        const int room = swr_get_out_samples(resampler_.get(), frame.nb_samples);
        if (room < 0) return false;
        const std::size_t bytes = static_cast<std::size_t>(room) * static_cast<std::size_t>(channels) * 2;
        // Checked before growing, and against the estimate, so pcm_ never exceeds limit_.
        if (pcm_.size() + bytes > limit_) return false;
        const std::size_t at = pcm_.size();
        pcm_.resize(at + bytes);
        // Interleaved output has a single plane, so one pointer is enough.
        std::uint8_t* out = pcm_.data() + at;
        const int made = swr_convert(resampler_.get(), &out, room,
                                     const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
        if (made < 0) return false;
        pcm_.resize(at + static_cast<std::size_t>(made) * static_cast<std::size_t>(channels) * 2);
        return true;
    }

    std::size_t limit_;
    int maxSeconds_;
    // Declaration order matters: members are destroyed in reverse, so format_ closes while io_ is
    // alive, and io_ goes before the reader_ it points to.
    MemoryReader reader_{};
    std::unique_ptr<AVIOContext, IoDeleter> io_;
    std::unique_ptr<AVFormatContext, FormatDeleter> format_;
    std::unique_ptr<AVCodecContext, CodecDeleter> codec_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler_;
    int stream_ = -1;
    // Both stay 0 until the first frame sets them; image writes them into the header.
    int channels_ = 0;
    int rate_ = 0;
    std::vector<std::uint8_t> pcm_;
};

std::vector<std::uint8_t> decodeMp3(const void* data, std::size_t size, const SoundFileInfo& info, int maxSeconds) {
    static std::once_flag quiet;
    // Damaged input is expected; its messages belong to no log of ours.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    Mp3Decoder decoder(mp3OutputBound(info), maxSeconds);
    const bool inWav = info.wav;
    if (!decoder.open(data, size, inWav) || !decoder.run()) return {};
    return decoder.image();
}

}  // namespace

std::vector<std::uint8_t> decodeToPcmWav(const void* data, std::size_t size, int maxSeconds) {
    if (data == nullptr || size == 0 || size > kMaxSoundFileBytes) return {};
    const SoundFileInfo info = sniffSoundFile(data, size);
    // SDL's reader allocates what the data chunk claims, up to 4 GiB.
    if (info.dataCut) return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    switch (info.type) {
        case 1:
            // A blockAlign of 0 skips the length check instead of dividing by it. The product is
            // taken in 64 bits so that a large rate cannot wrap it.
            if (maxSeconds > 0 && info.blockAlign > 0 &&
                info.dataBytes / static_cast<std::uint32_t>(info.blockAlign) >
                    static_cast<std::uint64_t>(maxSeconds) * static_cast<std::uint64_t>(info.sampleRate)) {
                return {};
            }
            return std::vector<std::uint8_t>(bytes, bytes + size);
        case 2:
            return decodeAdpcm(data, size, maxSeconds);
        case 13:
            return decodeMp3(data, size, info, maxSeconds);
        default:
            return {};
    }
}

}  // namespace platform
