#include "engine/format/JpegFormat.h"

// clang-format off
// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

#include <csetjmp>

#include "engine/format/ReaderLimits.h"
#include "engine/image/Image24.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

// libjpeg's fatal errors come back to us by longjmp. The functions holding a
// recovery point (startRead, readJpegRows, encode) keep no object with a
// destructor alive and touch no local after the jump; the callers own the
// image and destroy libjpeg's structures.

// libjpeg-turbo decodes an MCU on its fast path only while a few KB of input
// are buffered, so a small buffer sends most of the file down the slow path.
constexpr std::size_t kInputBufferBytes = 64 * 1024;
constexpr std::size_t kOutputBufferBytes = 10240;
// Progressive files keep every coefficient in memory; this bounds it.
constexpr long kMaxLibraryMemory = 512L * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings are counted by libjpeg (the read is discarded when there were
// any); the text is of no use to anyone.
void onJpegMessage(j_common_ptr) {}

void installErrorManager(ErrorManager& error) {
    jpeg_std_error(&error.pub);
    error.pub.error_exit = onJpegError;
    error.pub.output_message = onJpegMessage;
}

// --- source manager over a BIStream --------------------------------------

// The stream is read ahead in blocks; once the image is read, the bytes past
// its end go back to the stream, so that whatever follows an image inside a
// larger record reads on from there.
struct StreamSource {
    jpeg_source_mgr pub;
    BIStream* stream;
    JOCTET* buffer;
    boolean startOfFile;
    /// A block ran into the stream's end, which set its end and fail bits.
    bool ranIntoEnd;
    /// The buffer holds a made-up end of image, not bytes of the stream.
    bool madeUpEnd;
};

void initSource(j_decompress_ptr cinfo) { reinterpret_cast<StreamSource*>(cinfo->src)->startOfFile = TRUE; }

boolean fillInputBuffer(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    BIStream& stream = *source->stream;
    stream.read(source->buffer, kInputBufferBytes);
    std::size_t count = static_cast<std::size_t>(stream.gcount() > 0 ? stream.gcount() : 0);
    // Only a good stream reads at all.
    if (count > 0 && stream.failed()) source->ranIntoEnd = true;
    if (count == 0) {
        if (source->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
        source->madeUpEnd = true;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = count;
    source->startOfFile = FALSE;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* source = cinfo->src;
    auto n = static_cast<std::size_t>(count);
    while (n > source->bytes_in_buffer) {
        n -= source->bytes_in_buffer;
        fillInputBuffer(cinfo);
    }
    source->next_input_byte += n;
    source->bytes_in_buffer -= n;
}

void termSource(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    // A stream that ended inside the image keeps its end: the read is
    // dropped for its warning anyway.
    if (source->madeUpEnd) return;
    BIStream& stream = *source->stream;
    if (source->ranIntoEnd) stream.clearState(0);
    const std::size_t unread = source->pub.bytes_in_buffer;
    source->pub.bytes_in_buffer = 0;
    if (unread > 0 && stream.seekRelative(-static_cast<std::int32_t>(unread)) < 0) stream.setState(Stream::kFail);
}

void installSource(j_decompress_ptr cinfo, BIStream* stream) {
    if (cinfo->src == nullptr) {
        auto* source = static_cast<StreamSource*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(StreamSource)));
        source->buffer = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_large)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kInputBufferBytes));
        cinfo->src = &source->pub;
    }
    auto* source = reinterpret_cast<StreamSource*>(cinfo->src);
    source->pub.init_source = initSource;
    source->pub.fill_input_buffer = fillInputBuffer;
    source->pub.skip_input_data = skipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = termSource;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    source->stream = stream;
    source->ranIntoEnd = false;
    source->madeUpEnd = false;
}

// --- destination manager over a BOStream ---------------------------------

struct StreamDestination {
    jpeg_destination_mgr pub;
    JOCTET* buffer;
    std::size_t flushed;
    BOStream* stream;
};

void initDestination(j_compress_ptr) {}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<StreamDestination*>(cinfo->dest);
    destination->stream->write(destination->buffer, static_cast<std::int32_t>(kOutputBufferBytes));
    if (destination->stream->failed()) ERREXIT(cinfo, JERR_FILE_WRITE);
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kOutputBufferBytes;
    destination->flushed += kOutputBufferBytes;
    return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
    auto* destination = reinterpret_cast<StreamDestination*>(cinfo->dest);
    const std::size_t count = kOutputBufferBytes - destination->pub.free_in_buffer;
    if (count > 0) destination->stream->write(destination->buffer, static_cast<std::int32_t>(count));
    if (destination->stream->failed()) ERREXIT(cinfo, JERR_FILE_WRITE);
}

void installDestination(j_compress_ptr cinfo, BOStream* stream) {
    auto* destination = static_cast<StreamDestination*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(StreamDestination)));
    destination->buffer = static_cast<JOCTET*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kOutputBufferBytes));
    destination->pub.init_destination = initDestination;
    destination->pub.empty_output_buffer = emptyOutputBuffer;
    destination->pub.term_destination = termDestination;
    destination->pub.next_output_byte = destination->buffer;
    destination->pub.free_in_buffer = kOutputBufferBytes;
    destination->flushed = 0;
    destination->stream = stream;
    cinfo->dest = &destination->pub;
}

// --- reading --------------------------------------------------------------

/// libjpeg's decompressor; destroyed with the object (a zeroed struct that
/// was never created is safe to destroy).
struct ReadSession {
    jpeg_decompress_struct cinfo{};
    ErrorManager error{};

    ReadSession() = default;
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;
    ~ReadSession() { jpeg_destroy_decompress(&cinfo); }
};

bool startRead(ReadSession* session, BIStream* stream) {
    session->cinfo.err = &session->error.pub;
    if (setjmp(session->error.jump)) return false;
    jpeg_create_decompress(&session->cinfo);
    session->cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    installSource(&session->cinfo, stream);
    jpeg_read_header(&session->cinfo, TRUE);
    return true;
}

bool readJpegRows(ReadSession* session, Image* image) {
    jpeg_decompress_struct* cinfo = &session->cinfo;
    if (setjmp(session->error.jump)) return false;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_width != static_cast<JDIMENSION>(image->width()) ||
        cinfo->output_height != static_cast<JDIMENSION>(image->height()) || cinfo->output_components != 3) {
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = image->row(static_cast<std::int32_t>(cinfo->output_scanline));
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// --- writing --------------------------------------------------------------

struct WriteSession {
    jpeg_compress_struct cinfo{};
    ErrorManager error{};

    WriteSession() = default;
    WriteSession(const WriteSession&) = delete;
    WriteSession& operator=(const WriteSession&) = delete;
    ~WriteSession() { jpeg_destroy_compress(&cinfo); }
};

bool encode(WriteSession* session, Image* image, BOStream* stream, int quality, Status* status) {
    jpeg_compress_struct* cinfo = &session->cinfo;
    cinfo->err = &session->error.pub;
    if (setjmp(session->error.jump)) return false;
    jpeg_create_compress(cinfo);
    installDestination(cinfo, stream);
    cinfo->image_width = static_cast<JDIMENSION>(image->width());
    cinfo->image_height = static_cast<JDIMENSION>(image->height());
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    JSAMPARRAY line =
        (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, cinfo->image_width * 3, 1);
    while (cinfo->next_scanline < cinfo->image_height) {
        const auto y = static_cast<std::int32_t>(cinfo->next_scanline);
        JSAMPLE* out = line[0];
        for (std::int32_t x = 0; x < image->width(); ++x, out += 3) {
            const Color c = image->getPixel(Point(x, y));
            out[0] = c.b;
            out[1] = c.g;
            out[2] = c.r;
        }
        jpeg_write_scanlines(cinfo, line, 1);
        if (status != nullptr) {
            status->setProgress(static_cast<std::int32_t>(cinfo->next_scanline), image->height());
        }
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

Ref<JpegFormat> JpegFormat::create() { return makeRef<JpegFormat>(); }

String JpegFormat::className() const { return String("JpegFormat"); }

String JpegFormat::extension() const { return String("jpeg"); }

bool JpegFormat::matchesHeader(const std::uint8_t* header) const {
    return header[0] == 0xFF && header[1] == 0xD8 && header[2] == 0xFF && header[3] == 0xE0 && header[6] == 'J' &&
           header[7] == 'F' && header[8] == 'I' && header[9] == 'F';
}

Ref<Image> JpegFormat::read(BIStream& in) {
    ReadSession session;
    installErrorManager(session.error);
    if (!startRead(&session, &in)) return nullptr;
    // Greyscale (and four-component) files are not read.
    if (session.cinfo.num_components != 3) return nullptr;
    if (!formatlimits::sizeAllowed(session.cinfo.image_width, session.cinfo.image_height)) return nullptr;
    session.cinfo.out_color_space = JCS_EXT_BGR;
    // Every row is written before the image is answered; a failed read drops it.
    auto image = makeRef<Image24>(Point(static_cast<std::int32_t>(session.cinfo.image_width),
                                        static_cast<std::int32_t>(session.cinfo.image_height)),
                                  PixelStart::unset);
    if (image->pixels() == nullptr) return nullptr;
    {
        ImageLock lock(*image);
        if (!lock || !readJpegRows(&session, image.get())) return nullptr;
    }
    if (session.error.pub.num_warnings > 0) return nullptr;
    return image;
}

std::int32_t writeJpegImage(Image& image, BOStream& out, int quality, Status* status) {
    const std::int32_t before = out.tell();
    ImageLock lock(image);
    if (!lock || before < 0) return 0;
    WriteSession session;
    installErrorManager(session.error);
    if (!encode(&session, &image, &out, quality, status)) return 0;
    const std::int32_t after = out.tell();
    if (out.failed() || after < before) return 0;
    return after - before;
}
