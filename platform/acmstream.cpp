// The codec layer's conversion streams on libavcodec and libswresample: PCM to PCM through the
// resampler, PCM to a codec through an encoder, a codec to PCM through a decoder.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/acm.h"
#include "platform/acmcodecs.h"
#include "platform/lebytes.h"
#include "platform/mmresult.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace corvane::platform::acm {

namespace {

// Drives libavcodec and libswresample to turn one audio format into another, block by block. Open
// parses both formats, picks one of three ways (resample, encode, decode) and sets up the matching
// library objects in an Impl. Convert then feeds whole source blocks, whose output gathers in
// pending, and copies as much of it as fits into the caller's buffer. Finish pushes the remainder
// and drains what codec and resampler still hold, after which the stream takes nothing more. A
// header has to be prepared before Convert. Size estimates buffer lengths without changing this
// state.
void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

AVSampleFormat PcmSampleFormat(uint16_t bits) {
    return bits == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_S16;
}

AVChannelLayout DefaultLayout(int channels) {
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

// Looks the encoders up by name, so that one particular implementation is used where the library
// has several for a codec. nullptr means that the tag has no encoder or that the library in use
// was built without it.
const AVCodec* FindEncoder(uint16_t tag) {
    const char* name = nullptr;
    switch (tag) {
        case wavetag::ImaAdpcm:
            name = "adpcm_ima_wav";
            break;
        case wavetag::MsAdpcm:
            name = "adpcm_ms";
            break;
        case wavetag::ALaw:
            name = "pcm_alaw";
            break;
        case wavetag::MuLaw:
            name = "pcm_mulaw";
            break;
        case wavetag::Gsm610:
            name = "libgsm_ms";
            break;
        case wavetag::MpegLayer2:
            name = "mp2";
            break;
        case wavetag::MpegLayer3:
            name = "libmp3lame";
            break;
        default:
            return nullptr;
    }
    return avcodec_find_encoder_by_name(name);
}

const AVCodec* FindDecoder(uint16_t tag) {
    switch (tag) {
        case wavetag::ImaAdpcm:
            return avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_WAV);
        case wavetag::MsAdpcm:
            return avcodec_find_decoder(AV_CODEC_ID_ADPCM_MS);
        case wavetag::ALaw:
            return avcodec_find_decoder(AV_CODEC_ID_PCM_ALAW);
        case wavetag::MuLaw:
            return avcodec_find_decoder(AV_CODEC_ID_PCM_MULAW);
        case wavetag::Gsm610:
            return avcodec_find_decoder(AV_CODEC_ID_GSM_MS);
        case wavetag::MpegLayer2:
            return avcodec_find_decoder(AV_CODEC_ID_MP2);
        case wavetag::MpegLayer3:
            return avcodec_find_decoder(AV_CODEC_ID_MP3);
        default:
            return nullptr;
    }
}

// The encoder's input format: 16-bit when it takes it, else its first.
AVSampleFormat EncoderSampleFormat(const AVCodec* codec) {
    // A null list means the codec states no formats; otherwise the list ends with
    // AV_SAMPLE_FMT_NONE. The planar 16-bit format is accepted too, since the resampler can write
    // it.
    const AVSampleFormat* formats = codec->sample_fmts;
    if (formats == nullptr) {
        return AV_SAMPLE_FMT_S16;
    }
    for (const AVSampleFormat* f = formats; *f != AV_SAMPLE_FMT_NONE; ++f) {
        if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) {
            return *f;
        }
    }
    return formats[0];
}

// A resampler; two channels to one are averaged and one to two copied, never mixed otherwise.
SwrContext* MakeResampler(AVChannelLayout inLayout, AVSampleFormat inFormat, int inRate,
                          AVChannelLayout outLayout, AVSampleFormat outFormat, int outRate) {
    SwrContext* swr = nullptr;
    // The layouts are plain masks here (no allocation), so copies need no clean-up.
    if (swr_alloc_set_opts2(&swr, &outLayout, outFormat, outRate, &inLayout, inFormat, inRate, 0,
                            nullptr) < 0) {
        return nullptr;
    }
    const int in = inLayout.nb_channels;
    const int out = outLayout.nb_channels;
    // The matrix must be set between allocation and swr_init. Its last argument is the distance
    // between output rows: two inputs to one output make one row of two weights, one input to two
    // outputs makes two rows of one. Samples 100 and 50 thus give 75, and a mono 100 gives 100
    // twice.
    int rc = 0;
    if (in == 2 && out == 1) {
        const double matrix[2] = {0.5, 0.5};
        rc = swr_set_matrix(swr, matrix, 2);
    } else if (in == 1 && out == 2) {
        const double matrix[2] = {1.0, 1.0};
        rc = swr_set_matrix(swr, matrix, 1);
    }
    if (rc < 0 || swr_init(swr) < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return swr;
}

constexpr int kChunkFrames = 4096;  // frames per encoder call for codecs of any frame length

}  // namespace

// State of one conversion. Open sets the formats, the alignments and kind, the matching Open
// method makes the library objects, and the rest changes as data flows. swr serves the three kinds
// but may be null: for equal PCM formats, and in decoding until the first frame arrives.
struct Stream::Impl {
    enum class Kind { Resample, Encode, Decode };

    Kind kind = Kind::Resample;
    detail::ParsedFormat src;
    detail::ParsedFormat dst;
    // Bytes of source that Convert takes at a time; a shorter rest is left to the caller.
    uint32_t srcBlock = 1;
    uint32_t srcAlign = 1;
    uint32_t dstAlign = 1;

    SwrContext* swr = nullptr;
    AVCodecContext* codec = nullptr;
    AVCodecParserContext* parser = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Sample frames sent to the encoder so far, used as the next frame's timestamp.
    int64_t samplesIn = 0;
    // Decode: the format the resampler was built for.
    int swrRate = 0;
    int swrChannels = 0;
    int swrFormat = -1;

    std::vector<uint8_t> pending;  // output not yet handed out, from pendingStart on
    size_t pendingStart = 0;
    std::vector<uint8_t> scratch;
    bool finished = false;
    // Set when a conversion fails; Convert then refuses further data, and Finish hands out just
    // the output already made.
    bool failed = false;

    bool prepared = false;
    uint8_t* prepSrc = nullptr;
    uint32_t prepSrcLength = 0;
    uint8_t* prepDst = nullptr;
    uint32_t prepDstLength = 0;

    // Also cleans up a half-opened Impl, as the pointers start as null and these free functions
    // accept that. avcodec_free_context releases the extradata allocated by OpenDecode as well.
    ~Impl() {
        swr_free(&swr);
        avcodec_free_context(&codec);
        if (parser != nullptr) {
            av_parser_close(parser);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    int32_t OpenResample();
    int32_t OpenEncode();
    int32_t OpenDecode();

    // Converts whole source blocks, appending the output to `pending`.
    int32_t ConvertBlocks(const uint8_t* data, size_t bytes);
    int32_t End(std::span<const uint8_t> remainder);

    int32_t Resample(const uint8_t* data, int frames);
    int32_t EncodeFrames(const uint8_t* data, int frames);
    int32_t DrainPackets();
    int32_t DecodePacket(const uint8_t* data, size_t bytes);
    int32_t DrainFrames();
    int32_t AppendDecoded(const AVFrame* decoded);
    int32_t FlushResampler();

    void Append(const uint8_t* data, size_t bytes) {
        pending.insert(pending.end(), data, data + bytes);
    }
    size_t PendingBytes() const { return pending.size() - pendingStart; }
};

int32_t Stream::Impl::OpenResample() {
    const WaveFormatEx& s = src.header;
    const WaveFormatEx& d = dst.header;
    if (s.nChannels == d.nChannels && s.nSamplesPerSec == d.nSamplesPerSec &&
        s.wBitsPerSample == d.wBitsPerSample) {
        return mmr::NoError;  // the same PCM: handed on as it comes, without a resampler
    }
    swr = MakeResampler(DefaultLayout(s.nChannels), PcmSampleFormat(s.wBitsPerSample),
                        static_cast<int>(s.nSamplesPerSec), DefaultLayout(d.nChannels),
                        PcmSampleFormat(d.wBitsPerSample), static_cast<int>(d.nSamplesPerSec));
    return swr != nullptr ? mmr::NoError : mmr::NotPossible;
}

// Rate, layout, sample format and options must be set before avcodec_open2, which derives
// frame_size and block_align from them. Those results are then checked against the target format
// before the resampler and the frame are made.
int32_t Stream::Impl::OpenEncode() {
    const WaveFormatEx& s = src.header;
    const WaveFormatEx& d = dst.header;
    const AVCodec* encoder = FindEncoder(d.wFormatTag);
    if (encoder == nullptr) {
        return mmr::NotPossible;
    }
    codec = avcodec_alloc_context3(encoder);
    if (codec == nullptr) {
        return mmr::NoMem;
    }
    codec->sample_rate = static_cast<int>(d.nSamplesPerSec);
    av_channel_layout_default(&codec->ch_layout, d.nChannels);
    codec->sample_fmt = EncoderSampleFormat(encoder);
    AVDictionary* options = nullptr;
    if (d.wFormatTag == wavetag::ImaAdpcm || d.wFormatTag == wavetag::MsAdpcm) {
        av_dict_set_int(&options, "block_size", d.nBlockAlign, 0);
    }
    if (wavetag::IsMpeg(d.wFormatTag)) {
        codec->bit_rate = dst.bitrate;
    }
    if (d.wFormatTag == wavetag::MpegLayer3) {
        // Every frame stands alone (no bit reservoir), so a file cut between two frames decodes.
        av_dict_set(&options, "reservoir", "0", 0);
    }
    if (d.wFormatTag == wavetag::Gsm610) {
        codec->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;  // rates other than 8000 Hz
    }
    const int rc = avcodec_open2(codec, encoder, &options);
    av_dict_free(&options);
    if (rc < 0) {
        return mmr::NotPossible;
    }
    // The encoder must give the block geometry of the format, else its files would lie.
    switch (d.wFormatTag) {
        case wavetag::ImaAdpcm:
        case wavetag::MsAdpcm:
        case wavetag::Gsm610:
            if (codec->block_align != d.nBlockAlign ||
                static_cast<uint32_t>(codec->frame_size) != dst.samplesPerBlock) {
                return mmr::NotPossible;
            }
            // The encoder's extradata holds the samples per block and the coefficients. If the
            // target block said otherwise, a decoder reading that block would work with the wrong
            // values.
            if (d.wFormatTag == wavetag::MsAdpcm && codec->extradata_size >= 32 &&
                (dst.extra.size() < 32 ||
                 std::memcmp(codec->extradata, dst.extra.data(), 32) != 0)) {
                return mmr::NotPossible;
            }
            break;
        case wavetag::MpegLayer2:
        case wavetag::MpegLayer3:
            if (static_cast<uint32_t>(codec->frame_size) != dst.samplesPerBlock) {
                return mmr::NotPossible;
            }
            break;
        default:
            break;
    }
    // Open demands equal rate and channels here, so this resampler changes just the sample format,
    // for example from packed to planar, and holds nothing back.
    swr = MakeResampler(DefaultLayout(s.nChannels), PcmSampleFormat(s.wBitsPerSample),
                        static_cast<int>(s.nSamplesPerSec), codec->ch_layout, codec->sample_fmt,
                        codec->sample_rate);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (swr == nullptr || frame == nullptr || packet == nullptr) {
        return mmr::NoMem;
    }
    // One encoder frame in source bytes: 1152 samples of 16-bit stereo are 4608 bytes. Codecs
    // without a frame length, such as A-law, take single sample frames.
    srcBlock =
        codec->frame_size > 0 ? static_cast<uint32_t>(codec->frame_size) * srcAlign : srcAlign;
    return mmr::NoError;
}

int32_t Stream::Impl::OpenDecode() {
    const WaveFormatEx& s = src.header;
    const AVCodec* decoder = FindDecoder(s.wFormatTag);
    if (decoder == nullptr) {
        return mmr::NotPossible;
    }
    codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr) {
        return mmr::NoMem;
    }
    codec->sample_rate = static_cast<int>(s.nSamplesPerSec);
    av_channel_layout_default(&codec->ch_layout, s.nChannels);
    codec->block_align = s.nBlockAlign;
    codec->bits_per_coded_sample = s.wBitsPerSample;
    // The copy must come from the library's allocator, since the codec context frees it later, and
    // it needs the zeroed padding because decoders may read past the end.
    if (!src.extra.empty()) {
        codec->extradata =
            static_cast<uint8_t*>(av_mallocz(src.extra.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (codec->extradata == nullptr) {
            return mmr::NoMem;
        }
        std::memcpy(codec->extradata, src.extra.data(), src.extra.size());
        codec->extradata_size = static_cast<int>(src.extra.size());
    }
    if (avcodec_open2(codec, decoder, nullptr) < 0) {
        return mmr::NotPossible;
    }
    if (wavetag::IsMpeg(s.wFormatTag)) {
        parser = av_parser_init(decoder->id);
        if (parser == nullptr) {
            return mmr::NotPossible;
        }
        srcBlock = 1;  // frames may start anywhere; the parser keeps a partial one
    } else {
        srcBlock = s.nBlockAlign;
    }
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    return (frame != nullptr && packet != nullptr) ? mmr::NoError : mmr::NoMem;
}

// Appends its output to pending. swr_get_out_samples gives an upper bound that includes samples
// held inside, so one call has enough room. With frames 0 a null input is passed, which tells
// swr_convert to flush.
int32_t Stream::Impl::Resample(const uint8_t* data, int frames) {
    if (swr == nullptr) {
        Append(data, static_cast<size_t>(frames) * srcAlign);
        return mmr::NoError;
    }
    const int room = swr_get_out_samples(swr, frames);
    if (room < 0) {
        return mmr::Error;
    }
    // The extra frame keeps the buffer non-empty, and its pointer valid, when room is 0.
    scratch.resize(static_cast<size_t>(room) * dstAlign + dstAlign);
    uint8_t* out = scratch.data();
    const uint8_t* in = data;
    const int made = swr_convert(swr, &out, room, frames > 0 ? &in : nullptr, frames);
    if (made < 0) {
        return mmr::Error;
    }
    Append(scratch.data(), static_cast<size_t>(made) * dstAlign);
    return mmr::NoError;
}

int32_t Stream::Impl::DrainPackets() {
    for (;;) {
        // EAGAIN means that the encoder wants more input, and AVERROR_EOF that it is fully
        // drained; both end the loop normally. Emptying the encoder after a send keeps the next
        // avcodec_send_frame from being refused.
        const int rc = avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return mmr::NoError;
        }
        if (rc < 0) {
            return mmr::Error;
        }
        Append(packet->data, static_cast<size_t>(packet->size));
        av_packet_unref(packet);
    }
}

// Cuts the data into encoder frames, converts each to the encoder's sample format and sends it.
// Only the last frame of a stream may be shorter than frame_size, so calls before End need whole
// multiples of it, which srcBlock ensures.
int32_t Stream::Impl::EncodeFrames(const uint8_t* data, int frames) {
    const int unit = codec->frame_size > 0 ? codec->frame_size : kChunkFrames;
    while (frames > 0) {
        const int n = std::min(frames, unit);
        // The encoder may still refer to the previous buffer, so a fresh one is allocated in each
        // round. av_frame_unref also resets the fields, which is why they are set again.
        av_frame_unref(frame);
        frame->nb_samples = n;
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 ||
            av_frame_get_buffer(frame, 0) < 0) {
            return mmr::NoMem;
        }
        const uint8_t* in = data;
        // Without a change of rate, n frames in give n frames out; a smaller count would leave
        // part of the frame unset.
        if (swr_convert(swr, frame->extended_data, n, &in, n) != n) {
            return mmr::Error;
        }
        frame->pts = samplesIn;
        samplesIn += n;
        if (avcodec_send_frame(codec, frame) < 0) {
            return mmr::Error;
        }
        const int32_t rc = DrainPackets();
        if (rc != mmr::NoError) {
            return rc;
        }
        data += static_cast<size_t>(n) * srcAlign;
        frames -= n;
    }
    return mmr::NoError;
}

// One call may not empty the resampler, so the flush repeats until pending stops growing.
int32_t Stream::Impl::FlushResampler() {
    if (swr == nullptr) {
        return mmr::NoError;
    }
    for (;;) {
        const size_t before = PendingBytes();
        const int32_t rc = Resample(nullptr, 0);
        if (rc != mmr::NoError || PendingBytes() == before) {
            return rc;
        }
    }
}

// The resampler is built from the first decoded frame, because the decoder's actual sample format,
// rate and channels are known only then. A later frame with other values rebuilds it, while the
// output stays in the target format.
int32_t Stream::Impl::AppendDecoded(const AVFrame* decoded) {
    const int channels = decoded->ch_layout.nb_channels;
    if (swr == nullptr || swrRate != decoded->sample_rate || swrChannels != channels ||
        swrFormat != decoded->format) {
        // A stream whose frames change their layout: hand out what the old resampler holds.
        const int32_t rc = FlushResampler();
        if (rc != mmr::NoError) {
            return rc;
        }
        swr_free(&swr);
        const WaveFormatEx& d = dst.header;
        AVChannelLayout inLayout = DefaultLayout(channels);
        swr = MakeResampler(inLayout, static_cast<AVSampleFormat>(decoded->format),
                            decoded->sample_rate, DefaultLayout(d.nChannels),
                            PcmSampleFormat(d.wBitsPerSample), static_cast<int>(d.nSamplesPerSec));
        if (swr == nullptr) {
            return mmr::Error;
        }
        swrRate = decoded->sample_rate;
        swrChannels = channels;
        swrFormat = decoded->format;
    }
    const int room = swr_get_out_samples(swr, decoded->nb_samples);
    if (room < 0) {
        return mmr::Error;
    }
    scratch.resize(static_cast<size_t>(room) * dstAlign + dstAlign);
    uint8_t* out = scratch.data();
    const int made = swr_convert(
        swr, &out, room, const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
    if (made < 0) {
        return mmr::Error;
    }
    Append(scratch.data(), static_cast<size_t>(made) * dstAlign);
    return mmr::NoError;
}

int32_t Stream::Impl::DrainFrames() {
    for (;;) {
        const int rc = avcodec_receive_frame(codec, frame);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
            return mmr::NoError;
        }
        if (rc < 0) {
            return mmr::NoError;  // a damaged block gives no audio; the next one decodes again
        }
        const int32_t appended = AppendDecoded(frame);
        av_frame_unref(frame);
        if (appended != mmr::NoError) {
            return appended;
        }
    }
}

// Copies the data into a packet of its own, as av_new_packet adds the padding that decoders need
// and the input may have none behind it. The decoder keeps its own reference after the send, so
// the packet can be released at once.
int32_t Stream::Impl::DecodePacket(const uint8_t* data, size_t bytes) {
    if (av_new_packet(packet, static_cast<int>(bytes)) < 0) {
        return mmr::NoMem;
    }
    std::memcpy(packet->data, data, bytes);
    const int sent = avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    const size_t before = PendingBytes();
    const int32_t rc = DrainFrames();
    // Silence is added when the decoder refused the packet and no output came; for a GSM block at
    // 16 bits that is 320 * 2 = 640 zero bytes. 8-bit PCM is unsigned, so its silence is 0x80.
    // EAGAIN does not count as damage, and A-law and u-law have no block length to fill.
    if (rc == mmr::NoError && sent < 0 && sent != AVERROR(EAGAIN) && PendingBytes() == before &&
        src.samplesPerBlock > 0) {
        // A damaged block or frame: its time is kept as silence, so that the audio behind it
        // stays in its place and the file keeps its length.
        const uint8_t zero = dst.header.wBitsPerSample == 8 ? 0x80 : 0x00;
        pending.insert(pending.end(), size_t{src.samplesPerBlock} * dstAlign, zero);
    }
    return rc;
}

int32_t Stream::Impl::ConvertBlocks(const uint8_t* data, size_t bytes) {
    // Needed because Resample with no frames would flush the resampler in the middle of the
    // stream.
    if (bytes == 0) {
        return mmr::NoError;
    }
    switch (kind) {
        case Kind::Resample:
            return Resample(data, static_cast<int>(bytes / srcAlign));
        case Kind::Encode:
            return EncodeFrames(data, static_cast<int>(bytes / srcAlign));
        case Kind::Decode:
            break;
    }
    if (parser != nullptr) {
        // The parser wants padded input.
        std::vector<uint8_t> padded(data, data + bytes);
        padded.resize(bytes + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const uint8_t* in = padded.data();
        int left = static_cast<int>(bytes);
        // The parser takes the input in pieces and gives out a frame when it has a complete one; a
        // partial frame stays inside it for the next call. An outSize of 0 therefore just means to
        // go on.
        while (left > 0) {
            uint8_t* out = nullptr;
            int outSize = 0;
            const int used = av_parser_parse2(parser, codec, &out, &outSize, in, left,
                                              AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0) {
                return mmr::Error;
            }
            in += used;
            left -= used;
            if (outSize > 0) {
                const int32_t rc = DecodePacket(out, static_cast<size_t>(outSize));
                if (rc != mmr::NoError) {
                    return rc;
                }
            }
        }
        return mmr::NoError;
    }
    // A-law and u-law decode any whole number of samples; block codecs one block a packet.
    const size_t unit = (src.samplesPerBlock == 0) ? size_t{kChunkFrames} * srcBlock : srcBlock;
    for (size_t at = 0; at < bytes; at += unit) {
        const int32_t rc = DecodePacket(data + at, std::min(unit, bytes - at));
        if (rc != mmr::NoError) {
            return rc;
        }
    }
    return mmr::NoError;
}

// Pushes out what is still held, in the order of the flow; for decoding that is remainder, parser,
// decoder, resampler. Draining a later stage first would lose the tail of the earlier ones.
// remainder is the source that Convert did not take.
int32_t Stream::Impl::End(std::span<const uint8_t> remainder) {
    if (kind == Kind::Resample) {
        return FlushResampler();  // less than one sample frame can be left: nothing to convert
    }
    if (kind == Kind::Encode) {
        const int frames = static_cast<int>(remainder.size() / srcAlign);
        if (frames > 0) {
            // A short last frame: the encoder pads it with silence to a whole block.
            const int unit = codec->frame_size > 0 ? codec->frame_size : kChunkFrames;
            const int whole = frames / unit * unit;
            int32_t rc = EncodeFrames(remainder.data(), whole);
            if (rc == mmr::NoError && frames > whole) {
                rc = EncodeFrames(remainder.data() + static_cast<size_t>(whole) * srcAlign,
                                  frames - whole);
            }
            if (rc != mmr::NoError) {
                return rc;
            }
        }
        if (avcodec_send_frame(codec, nullptr) < 0) {
            return mmr::Error;
        }
        return DrainPackets();
    }
    // Decode: an incomplete block cannot be decoded and is dropped.
    const size_t whole = remainder.size() / srcBlock * srcBlock;
    int32_t rc = ConvertBlocks(remainder.data(), whole);
    if (rc != mmr::NoError) {
        return rc;
    }
    if (parser != nullptr) {
        uint8_t* out = nullptr;
        int outSize = 0;
        // Empty input makes the parser release the frame it held while waiting for the start of
        // the next one.
        av_parser_parse2(parser, codec, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE,
                         0);
        if (outSize > 0) {
            rc = DecodePacket(out, static_cast<size_t>(outSize));
            if (rc != mmr::NoError) {
                return rc;
            }
        }
    }
    avcodec_send_packet(codec, nullptr);
    rc = DrainFrames();
    if (rc != mmr::NoError) {
        return rc;
    }
    return FlushResampler();
}

Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
Stream::~Stream() = default;

// out stays empty unless the whole set-up succeeds, and a failed Impl is released on return. Both
// formats are parsed first, the source's error coming before the target's. Rate or channels may
// change from PCM to PCM only; encoding and decoding need them equal, and codec to codec ends in
// NotPossible.
int32_t Stream::Open(std::span<const uint8_t> source, std::span<const uint8_t> dest,
                     std::unique_ptr<Stream>& out) {
    out.reset();
    QuietLibraries();
    auto impl = std::make_unique<Impl>();
    int32_t rc = detail::ParseFormat(source, impl->src);
    if (rc == mmr::NoError) {
        rc = detail::ParseFormat(dest, impl->dst);
    }
    if (rc != mmr::NoError) {
        return rc;
    }
    const WaveFormatEx& s = impl->src.header;
    const WaveFormatEx& d = impl->dst.header;
    const bool srcPcm = s.wFormatTag == wavetag::PCM;
    const bool dstPcm = d.wFormatTag == wavetag::PCM;
    const bool sameShape = s.nSamplesPerSec == d.nSamplesPerSec && s.nChannels == d.nChannels;
    auto inRange = [](uint32_t rate) {
        return rate >= detail::kMinStreamRate && rate <= detail::kMaxStreamRate;
    };
    impl->srcAlign = s.nBlockAlign;
    impl->dstAlign = d.nBlockAlign;
    if (srcPcm && dstPcm && inRange(s.nSamplesPerSec) && inRange(d.nSamplesPerSec)) {
        impl->kind = Impl::Kind::Resample;
        impl->srcBlock = s.nBlockAlign;
        rc = impl->OpenResample();
    } else if (srcPcm && !dstPcm && sameShape && inRange(s.nSamplesPerSec)) {
        impl->kind = Impl::Kind::Encode;
        rc = impl->OpenEncode();
    } else if (!srcPcm && dstPcm && sameShape) {
        impl->kind = Impl::Kind::Decode;
        rc = impl->OpenDecode();
    } else {
        rc = mmr::NotPossible;
    }
    if (rc != mmr::NoError) {
        return rc;
    }
    out.reset(new Stream(std::move(impl)));
    return mmr::NoError;
}

uint32_t Stream::SourceBlockBytes() const {
    return impl_->srcBlock;
}

// Estimates the other side's length. With kSizeSource, bytes is source data and result the room to
// allow for its output, rounded up; with kSizeDestination, bytes is the output room and result the
// source to feed, rounded down to whole units. result is written only on success.
int32_t Stream::Size(uint32_t bytes, uint32_t& result, uint32_t flags) const {
    if (flags != kSizeSource && flags != kSizeDestination) {
        return mmr::InvalidFlag;
    }
    const Impl& m = *impl_;
    const WaveFormatEx& s = m.src.header;
    const WaveFormatEx& d = m.dst.header;
    const bool toDest = flags == kSizeSource;
    uint64_t size = 0;
    switch (m.kind) {
        // 17640 bytes of 44100 Hz 16-bit stereo are 4410 frames. To 8000 Hz 16-bit mono, 4474
        // frames with the 64 added give 812 after rounding up, and 16 more make 828 * 2 = 1656
        // bytes, where the plain ratio gives 800 frames.
        case Impl::Kind::Resample: {
            if (toDest) {
                // The resampler's filter may hand out some frames held from earlier calls.
                const uint64_t frames = bytes / m.srcAlign + 64;
                size =
                    ((frames * d.nSamplesPerSec + s.nSamplesPerSec - 1) / s.nSamplesPerSec + 16) *
                    m.dstAlign;
            } else {
                size =
                    uint64_t{bytes} / m.dstAlign * s.nSamplesPerSec / d.nSamplesPerSec * m.srcAlign;
            }
            break;
        }
        case Impl::Kind::Encode: {
            const uint64_t unit = m.codec->frame_size > 0 ? m.codec->frame_size : 1;
            uint64_t packetBytes = unit * m.dstAlign;  // A-law, u-law: a byte a sample
            if (d.wFormatTag == wavetag::ImaAdpcm || d.wFormatTag == wavetag::MsAdpcm ||
                d.wFormatTag == wavetag::Gsm610) {
                packetBytes = d.nBlockAlign;
            } else if (wavetag::IsMpeg(d.wFormatTag)) {
                packetBytes =
                    detail::MpegFrameBytes(d.wFormatTag, d.nSamplesPerSec, m.dst.bitrate) + 4;
            }
            // An encoder with a delay may give out frames it still held.
            const uint64_t held = (m.codec->codec->capabilities & AV_CODEC_CAP_DELAY) ? 3 : 0;
            if (toDest) {
                const uint64_t frames = bytes / m.srcAlign;
                size = ((frames + unit - 1) / unit + held) * packetBytes;
            } else {
                size = uint64_t{bytes} / packetBytes * unit * m.srcAlign;
            }
            break;
        }
        case Impl::Kind::Decode: {
            uint64_t blockBytes = m.srcBlock;
            uint64_t blockFrames = m.src.samplesPerBlock > 0 ? m.src.samplesPerBlock : 1;
            uint64_t extra = 0;
            if (m.parser != nullptr) {
                // Frames at the lowest length of this bit rate, and the one the parser holds.
                blockBytes = std::max<uint64_t>(
                    1, detail::MpegFrameBytes(s.wFormatTag, s.nSamplesPerSec, m.src.bitrate) / 2);
                extra = 2;
            }
            if (toDest) {
                // 130 bytes of GSM are 2 blocks of 320 samples, so 1280 bytes at 16 bits. For MPEG
                // with 417-byte frames blockBytes is 208, so 4170 bytes count as 21 frames plus 2,
                // where 10 frames of full length would fit.
                size = ((bytes + blockBytes - 1) / blockBytes + extra) * blockFrames * m.dstAlign;
            } else {
                size = uint64_t{bytes} / m.dstAlign / blockFrames * blockBytes;
            }
            break;
        }
    }
    // The sums run in 64 bits, so that a result too large for the caller's 32-bit count is caught
    // here and not wrapped.
    if (size > UINT32_MAX) {
        return mmr::InvalidParam;
    }
    result = static_cast<uint32_t>(size);
    return mmr::NoError;
}

// Remembers one set of buffers; preparing another header replaces it. The Done bit is cleared so
// that it tells of the next Convert.
int32_t Stream::PrepareHeader(StreamHeader& header) {
    if (header.cbStruct < kStreamHeaderSize || header.pbSrc == nullptr || header.cbSrcLength == 0 ||
        header.pbDst == nullptr || header.cbDstLength == 0) {
        return mmr::InvalidParam;
    }
    Impl& m = *impl_;
    m.prepared = true;
    m.prepSrc = header.pbSrc;
    m.prepSrcLength = header.cbSrcLength;
    m.prepDst = header.pbDst;
    m.prepDstLength = header.cbDstLength;
    header.fdwStatus = (header.fdwStatus & ~kHeaderStatusDone) | kHeaderStatusPrepared;
    return mmr::NoError;
}

// Pointers and lengths must be exactly as prepared, so a caller that shortened a length for
// Convert has to restore it first. The buffers stay the caller's.
int32_t Stream::UnprepareHeader(StreamHeader& header) {
    Impl& m = *impl_;
    if (!m.prepared || !(header.fdwStatus & kHeaderStatusPrepared)) {
        return mmr::Unprepared;
    }
    if (header.pbSrc != m.prepSrc || header.cbSrcLength != m.prepSrcLength ||
        header.pbDst != m.prepDst || header.cbDstLength != m.prepDstLength) {
        return mmr::InvalidParam;
    }
    m.prepared = false;
    header.fdwStatus &= ~kHeaderStatusPrepared;
    return mmr::NoError;
}

// Converts the whole blocks of the source, then copies out what fits. flags are checked but change
// nothing else. On an error the used lengths are not written. Output that finds no room stays in
// pending for the next call or for Finish.
int32_t Stream::Convert(StreamHeader& header, uint32_t flags) {
    if (flags & ~(kConvertBlockAlign | kConvertStart | kConvertEnd)) {
        return mmr::InvalidFlag;
    }
    Impl& m = *impl_;
    if (m.finished) {
        return mmr::InvalidHandle;
    }
    if (!m.prepared || !(header.fdwStatus & kHeaderStatusPrepared)) {
        return mmr::Unprepared;
    }
    // Shorter lengths than prepared are accepted; longer ones would reach beyond the prepared
    // buffers.
    if (header.pbSrc != m.prepSrc || header.cbSrcLength > m.prepSrcLength ||
        header.pbDst != m.prepDst || header.cbDstLength > m.prepDstLength) {
        return mmr::InvalidParam;
    }
    if (m.failed) {
        return mmr::Error;
    }
    // With a srcBlock of 4608, 10000 bytes count as 9216; the caller has to bring the other 784
    // again or pass them to Finish.
    const size_t used = header.cbSrcLength / m.srcBlock * m.srcBlock;
    const int32_t rc = m.ConvertBlocks(header.pbSrc, used);
    if (rc != mmr::NoError) {
        m.failed = true;  // the codec's state is lost; the stream can only be closed
        return rc;
    }
    const size_t give = std::min<size_t>(m.PendingBytes(), header.cbDstLength);
    if (give > 0) {
        std::memcpy(header.pbDst, m.pending.data() + m.pendingStart, give);
    }
    m.pendingStart += give;
    // Handed-out bytes are removed only when nothing else is left or when they exceed half of
    // pending, so that a small buffer does not cause the rest to be moved on each call.
    if (m.pendingStart == m.pending.size()) {
        m.pending.clear();
        m.pendingStart = 0;
    } else if (m.pendingStart > m.pending.size() / 2) {
        m.pending.erase(m.pending.begin(),
                        m.pending.begin() + static_cast<std::ptrdiff_t>(m.pendingStart));
        m.pendingStart = 0;
    }
    header.cbSrcLengthUsed = static_cast<uint32_t>(used);
    header.cbDstLengthUsed = static_cast<uint32_t>(give);
    header.fdwStatus |= kHeaderStatusDone;
    return mmr::NoError;
}

// Appends the waiting output and the tail to out, whatever their size. finished is set first, so a
// second call gives InvalidHandle even after an error. Output made before a failure is still
// delivered along with the error code.
int32_t Stream::Finish(std::span<const uint8_t> remainder, std::vector<uint8_t>& out) {
    Impl& m = *impl_;
    if (m.finished) {
        return mmr::InvalidHandle;
    }
    m.finished = true;
    const int32_t rc = m.failed ? mmr::Error : m.End(remainder);
    out.insert(out.end(), m.pending.begin() + static_cast<std::ptrdiff_t>(m.pendingStart),
               m.pending.end());
    m.pending.clear();
    m.pendingStart = 0;
    return rc;
}

namespace detail {

// Opens an encoder just to read the initial_padding it reports and frees it again, so the result
// depends on the encoder at hand. BuildFormat stores it in the format block.
uint16_t Mp3EncoderDelay(uint32_t rate, uint16_t channels, uint32_t bitrate) {
    QuietLibraries();
    const AVCodec* encoder = FindEncoder(wavetag::MpegLayer3);
    if (encoder == nullptr) {
        return 0;
    }
    AVCodecContext* ctx = avcodec_alloc_context3(encoder);
    if (ctx == nullptr) {
        return 0;
    }
    ctx->sample_rate = static_cast<int>(rate);
    av_channel_layout_default(&ctx->ch_layout, channels);
    ctx->sample_fmt = EncoderSampleFormat(encoder);
    ctx->bit_rate = bitrate;
    uint16_t delay = 0;
    if (avcodec_open2(ctx, encoder, nullptr) >= 0) {
        // At least 1, because 0 stands for failure here and makes BuildFormat refuse the format;
        // at most what the 16-bit delay field can hold.
        delay = static_cast<uint16_t>(std::clamp(ctx->initial_padding, 1, 65535));
    }
    avcodec_free_context(&ctx);
    return delay;
}

}  // namespace detail

}  // namespace corvane::platform::acm
