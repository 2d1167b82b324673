/*
 * Translates between FFmpeg's stream descriptions and the graph's media types, in both directions.
 * MakeCompressedMediaType writes a format header followed by the codec's extra data, and
 * CodecParametersFromMediaType reads that same layout back, so the two must change together. Raw
 * pictures are recognised through one table and raw sound through SampleFormatOfType; the IsRaw
 * tests rest on these. Nothing but constant tables is kept between calls.
 */
#include "platform/dshow/AvFormats.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstring>

namespace {

// The lookup functions walk a list of tables and need the null at its end.
const AVCodecTag* const kVideoTags[] = {avformat_get_riff_video_tags(), nullptr};
const AVCodecTag* const kAudioTags[] = {avformat_get_riff_audio_tags(), nullptr};

struct TRawVideo {
  GUID subtype;
  AVPixelFormat format;
};
// Lookups go from subtype to pixel format, so two subtypes may share one format. A subtype listed
// here also counts as raw for IsRawVideoType.
const TRawVideo kRawVideo[] = {
    {MEDIASUBTYPE_I420, AV_PIX_FMT_YUV420P},
    {MEDIASUBTYPE_YV12, AV_PIX_FMT_YUV420P},  // planes swapped; the renderer swaps them back
    {MEDIASUBTYPE_NV12, AV_PIX_FMT_NV12},
    {MEDIASUBTYPE_YUY2, AV_PIX_FMT_YUYV422},
    {MEDIASUBTYPE_RGB32, AV_PIX_FMT_BGR0},
};

}  // namespace

int64_t ToRefTime(int64_t value, AVRational timeBase) {
  // Passed on as it is, because rescaling would turn the marker into an ordinary-looking time. A
  // real value is converted: 90000 in a 1/90000 base becomes 10000000.
  if (value == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return av_rescale_q(value, timeBase, kRefTimeBase);
}

// Returns the caller's own buffer, so the call can stand inside a message expression; the text
// lasts only as long as that buffer.
const char* AvErrorText(int error, char* buffer, size_t size) {
  av_strerror(error, buffer, size);
  return buffer;
}

// The early refusals leave mt untouched, but a failed allocation leaves it partly filled, so it
// must not be used after false.
bool MakeCompressedMediaType(const AVStream* stream, CMediaType* mt) {
  const AVCodecParameters* par = stream->codecpar;
  const auto extraSize = static_cast<ULONG>(par->extradata_size > 0 ? par->extradata_size : 0);
  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    unsigned tag = av_codec_get_tag(kVideoTags, par->codec_id);
    // When the RIFF table has no tag for the codec, the one found in the container is used.
    if (tag == 0) tag = par->codec_tag;
    if (tag == 0 || par->width <= 0 || par->height <= 0) return false;
    mt->InitMediaType();
    mt->SetType(MEDIATYPE_Video);
    mt->SetSubtype(FourCCGuid(tag));
    mt->SetFormatType(FORMAT_VideoInfo);
    mt->SetVariableSize();
    mt->SetTemporalCompression(true);
    BYTE* block = mt->AllocFormatBuffer(static_cast<ULONG>(sizeof(VIDEOINFOHEADER)) + extraSize);
    if (block == nullptr) return false;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(block);
    vih->rcSource = RECT{0, 0, par->width, par->height};
    vih->rcTarget = vih->rcSource;
    // A rate that is unknown or does not fit in 32 bits is given as 0.
    vih->dwBitRate = static_cast<DWORD>(par->bit_rate > 0 && par->bit_rate < UINT32_MAX ? par->bit_rate : 0);
    // A constant frame rate gives the frame duration (frame stepping needs it).
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // 25 frames a second give 400000 units; 30000/1001 give 333667, rounded to the nearest.
    if (rate.num > 0 && rate.den > 0) vih->AvgTimePerFrame = av_rescale(UNITS, rate.den, rate.num);
    // By the convention of this header, the size counts the extra data that follows it.
    vih->bmiHeader.biSize = static_cast<DWORD>(sizeof(VIDEO_BITMAPINFOHEADER)) + extraSize;
    vih->bmiHeader.biWidth = par->width;
    vih->bmiHeader.biHeight = par->height;
    vih->bmiHeader.biPlanes = 1;
    vih->bmiHeader.biBitCount = 24;
    vih->bmiHeader.biCompression = tag;
    if (extraSize > 0) std::memcpy(block + sizeof(VIDEOINFOHEADER), par->extradata, extraSize);
    return true;
  }
  if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
    unsigned tag = av_codec_get_tag(kAudioTags, par->codec_id);
    // MP1 gets its tag here when the table search finds none.
    if (tag == 0 && par->codec_id == AV_CODEC_ID_MP1) tag = 0x50;
    const int channels = par->ch_layout.nb_channels;
    // The tag must fit the 16-bit wFormatTag; a larger one would be cut to a different format.
    if (tag == 0 || tag > 0xFFFF || channels <= 0 || par->sample_rate <= 0) return false;
    mt->InitMediaType();
    mt->SetType(MEDIATYPE_Audio);
    mt->SetSubtype(FourCCGuid(tag));
    mt->SetFormatType(FORMAT_WaveFormatEx);
    BYTE* block = mt->AllocFormatBuffer(static_cast<ULONG>(sizeof(WAVEFORMATEX)) + extraSize);
    if (block == nullptr) return false;
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = static_cast<WORD>(tag);
    wfx.nChannels = static_cast<WORD>(channels);
    wfx.nSamplesPerSec = static_cast<DWORD>(par->sample_rate);
    wfx.wBitsPerSample = static_cast<WORD>(par->bits_per_coded_sample);
    // The depth is settled before the block size, which is worked out from it when the stream
    // gives none: 16-bit stereo then has blocks of 4 bytes.
    if (wfx.wBitsPerSample == 0 && tag == WAVE_FORMAT_PCM) wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = static_cast<WORD>(par->block_align > 0 ? par->block_align
                                                               : (wfx.wBitsPerSample / 8) * channels);
    // The field is in bytes: 128000 bits a second become 16000. Without a bit rate it follows from
    // the block size, which is right for PCM.
    wfx.nAvgBytesPerSec = static_cast<DWORD>(par->bit_rate > 0 ? par->bit_rate / 8
                                                                 : static_cast<int64_t>(wfx.nBlockAlign) * par->sample_rate);
    wfx.cbSize = static_cast<WORD>(extraSize);
    std::memcpy(block, &wfx, sizeof(wfx));
    if (extraSize > 0) std::memcpy(block + sizeof(WAVEFORMATEX), par->extradata, extraSize);
    // Only uncompressed sound has a fixed sample size; compressed packets vary in length.
    if (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) mt->SetSampleSize(wfx.nBlockAlign);
    return true;
  }
  return false;
}

// Checks both the format type and the length before the cast. The result points into mt's own
// block and is valid only while mt keeps that block.
const VIDEOINFOHEADER* VideoInfoOf(const CMediaType& mt) {
  if (!IsEqualGUID(mt.formattype, FORMAT_VideoInfo) || mt.cbFormat < sizeof(VIDEOINFOHEADER)) return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
}

// The same checks and the same lifetime as VideoInfoOf. The length test covers the fixed header
// only, so bytes after it need a check of their own.
const WAVEFORMATEX* WaveFormatOf(const CMediaType& mt) {
  if (!IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx) || mt.cbFormat < sizeof(WAVEFORMATEX)) return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
}

namespace {

// Replaces the extra data. The size is set to 0 before allocating, so a failure leaves parameters
// that match their null pointer. The zeroed padding after the data is required by FFmpeg, whose
// readers may run past the end.
bool SetExtraData(AVCodecParameters* par, const BYTE* data, size_t size) {
  av_freep(&par->extradata);
  par->extradata_size = 0;
  if (size == 0) return true;
  par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (par->extradata == nullptr) return false;
  std::memcpy(par->extradata, data, size);
  par->extradata_size = static_cast<int>(size);
  return true;
}

// Picks the codec by depth, with 8-bit samples unsigned as in WAV files. It also names 24-bit PCM
// and 64-bit float, which SampleFormatOfType does not count as raw, so these can still go to a
// decoder.
AVCodecID PcmCodec(const WAVEFORMATEX& wfx) {
  if (wfx.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return wfx.wBitsPerSample == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
  switch (wfx.wBitsPerSample) {
    case 8: return AV_CODEC_ID_PCM_U8;
    case 16: return AV_CODEC_ID_PCM_S16LE;
    case 24: return AV_CODEC_ID_PCM_S24LE;
    case 32: return AV_CODEC_ID_PCM_S32LE;
    default: return AV_CODEC_ID_NONE;
  }
}

}  // namespace

// On false, par may already be partly filled.
bool CodecParametersFromMediaType(const CMediaType& mt, AVCodecParameters* par) {
  // Only in a subtype of this form does Data1 hold the tag used in the lookups below.
  if (!IsFourCCGuid(mt.subtype)) return false;
  if (IsEqualGUID(mt.majortype, MEDIATYPE_Video)) {
    const VIDEOINFOHEADER* vih = VideoInfoOf(mt);
    if (vih == nullptr) return false;
    const AVCodecID id = av_codec_get_id(kVideoTags, mt.subtype.Data1);
    // Raw pictures are refused, as they need no decoder.
    if (id == AV_CODEC_ID_NONE || id == AV_CODEC_ID_RAWVIDEO) return false;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = id;
    par->codec_tag = mt.subtype.Data1;
    par->width = vih->bmiHeader.biWidth;
    // A negative height marks a top-down picture; the codec needs just the size.
    par->height = vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
    // Everything after the header is taken as extra data. VideoInfoOf has already made sure that
    // the block is at least as long as the header, so the subtraction cannot wrap.
    const size_t extra = mt.cbFormat - sizeof(VIDEOINFOHEADER);
    return par->width > 0 && par->height > 0 && SetExtraData(par, mt.pbFormat + sizeof(VIDEOINFOHEADER), extra);
  }
  if (IsEqualGUID(mt.majortype, MEDIATYPE_Audio)) {
    const WAVEFORMATEX* wfx = WaveFormatOf(mt);
    if (wfx == nullptr || wfx->nChannels == 0 || wfx->nSamplesPerSec == 0) return false;
    AVCodecID id = av_codec_get_id(kAudioTags, mt.subtype.Data1);
    // For PCM and float the format tag does not tell the depth, so the codec is chosen from the
    // bits per sample instead of the table.
    if (wfx->wFormatTag == WAVE_FORMAT_PCM || wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) id = PcmCodec(*wfx);
    if (id == AV_CODEC_ID_NONE) return false;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = id;
    par->codec_tag = wfx->wFormatTag;
    par->sample_rate = static_cast<int>(wfx->nSamplesPerSec);
    // Releases whatever the old layout held before it is overwritten. The new one is the default
    // for the channel count, since WAVEFORMATEX has no speaker positions.
    av_channel_layout_uninit(&par->ch_layout);
    av_channel_layout_default(&par->ch_layout, wfx->nChannels);
    par->block_align = wfx->nBlockAlign;
    par->bit_rate = static_cast<int64_t>(wfx->nAvgBytesPerSec) * 8;
    par->bits_per_coded_sample = wfx->wBitsPerSample;
    // cbSize is capped by what the block really holds: if it claims 20 bytes and 12 follow the
    // header, 12 are copied.
    const size_t extra = std::min<size_t>(wfx->cbSize, mt.cbFormat - sizeof(WAVEFORMATEX));
    return SetExtraData(par, mt.pbFormat + sizeof(WAVEFORMATEX), extra);
  }
  return false;
}

bool IsRawVideoType(const CMediaType& mt) {
  return IsEqualGUID(mt.majortype, MEDIATYPE_Video) && PixelFormatOfSubtype(mt.subtype) != AV_PIX_FMT_NONE;
}

bool IsRawAudioType(const CMediaType& mt) { return SampleFormatOfType(mt) != AV_SAMPLE_FMT_NONE; }

AVPixelFormat PixelFormatOfSubtype(const GUID& subtype) {
  for (const TRawVideo& raw : kRawVideo)
    if (IsEqualGUID(raw.subtype, subtype)) return raw.format;
  return AV_PIX_FMT_NONE;
}

int RawVideoImageSize(const GUID& subtype, int width, int height) {
  const AVPixelFormat format = PixelFormatOfSubtype(subtype);
  if (format == AV_PIX_FMT_NONE) return 0;
  // The alignment of 1 means rows without padding: I420 at 640x480 takes 460800 bytes, RGB32 takes
  // 1228800.
  return av_image_get_buffer_size(format, width, height, 1);
}

void MakeRawVideoType(const GUID& subtype, int width, int height, REFERENCE_TIME avgTimePerFrame, CMediaType* mt) {
  mt->InitMediaType();
  mt->SetType(MEDIATYPE_Video);
  mt->SetSubtype(subtype);
  mt->SetFormatType(FORMAT_VideoInfo);
  mt->SetTemporalCompression(false);
  const int size = RawVideoImageSize(subtype, width, height);
  // Raw pictures of one size all take the same number of bytes, so the type declares a fixed
  // sample size.
  mt->SetSampleSize(static_cast<ULONG>(size));
  BYTE* block = mt->AllocFormatBuffer(sizeof(VIDEOINFOHEADER));
  if (block == nullptr) return;
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(block);
  vih->rcSource = RECT{0, 0, width, height};
  vih->rcTarget = vih->rcSource;
  vih->AvgTimePerFrame = avgTimePerFrame;
  vih->bmiHeader.biSize = sizeof(VIDEO_BITMAPINFOHEADER);
  vih->bmiHeader.biWidth = width;
  vih->bmiHeader.biHeight = height;
  vih->bmiHeader.biPlanes = 1;
  const bool rgb = IsEqualGUID(subtype, MEDIASUBTYPE_RGB32);
  vih->bmiHeader.biBitCount = static_cast<WORD>(rgb ? 32 : 12);
  // Uncompressed RGB is marked by 0; the other subtypes carry their FourCC in Data1.
  vih->bmiHeader.biCompression = rgb ? 0 : subtype.Data1;
  vih->bmiHeader.biSizeImage = static_cast<DWORD>(size);
}

void MakeFloatAudioType(int sampleRate, int channels, CMediaType* mt) {
  mt->InitMediaType();
  mt->SetType(MEDIATYPE_Audio);
  mt->SetSubtype(MEDIASUBTYPE_IEEE_FLOAT);
  mt->SetFormatType(FORMAT_WaveFormatEx);
  WAVEFORMATEX wfx{};
  wfx.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  wfx.nChannels = static_cast<WORD>(channels);
  wfx.nSamplesPerSec = static_cast<DWORD>(sampleRate);
  wfx.wBitsPerSample = 32;
  // Stereo gives 8 bytes a frame, and at 48000 Hz 384000 bytes a second.
  wfx.nBlockAlign = static_cast<WORD>(4 * channels);
  wfx.nAvgBytesPerSec = wfx.nBlockAlign * wfx.nSamplesPerSec;
  mt->SetFormat(reinterpret_cast<const BYTE*>(&wfx), sizeof(wfx));
  mt->SetSampleSize(wfx.nBlockAlign);
}

// Decides what counts as raw sound: 8, 16 or 32-bit PCM and 32-bit float, with a rate and a
// channel count that are not zero. CheckMediaType and the resampler setup in the audio renderer
// depend on it, so a format added here must also be one that libswresample takes as interleaved
// input.
AVSampleFormat SampleFormatOfType(const CMediaType& mt) {
  if (!IsEqualGUID(mt.majortype, MEDIATYPE_Audio)) return AV_SAMPLE_FMT_NONE;
  const WAVEFORMATEX* wfx = WaveFormatOf(mt);
  if (wfx == nullptr || wfx->nChannels == 0 || wfx->nSamplesPerSec == 0) return AV_SAMPLE_FMT_NONE;
  if (wfx->wFormatTag == WAVE_FORMAT_IEEE_FLOAT) return wfx->wBitsPerSample == 32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_NONE;
  if (wfx->wFormatTag != WAVE_FORMAT_PCM) return AV_SAMPLE_FMT_NONE;
  switch (wfx->wBitsPerSample) {
    case 8: return AV_SAMPLE_FMT_U8;
    case 16: return AV_SAMPLE_FMT_S16;
    case 32: return AV_SAMPLE_FMT_S32;
    default: return AV_SAMPLE_FMT_NONE;
  }
}
