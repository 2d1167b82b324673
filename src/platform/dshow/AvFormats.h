// Between FFmpeg's stream descriptions and the graph's media types (implementation files only): the
// compressed types a splitter offers (the codec as a FourCC or a sound format tag through libavformat's
// RIFF tables, the codec's extra data after the format block), the raw types the decoders give, and the
// time conversions.
#pragma once

#include "platform/dshow/BaseClasses.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixfmt.h>
#include <libavutil/samplefmt.h>
}

constexpr AVRational kRefTimeBase = {1, 10000000};

// A compressed type for the stream: Video/FourCC with a VIDEOINFOHEADER, or Audio/format tag with a
// WAVEFORMATEX, the extra data appended. False for a codec the RIFF tables cannot name.
bool MakeCompressedMediaType(const AVStream* stream, CMediaType* mt);
// The codec, sizes and extra data of a compressed type; false when it names no codec FFmpeg decodes.
bool CodecParametersFromMediaType(const CMediaType& mt, AVCodecParameters* par);
// True for the raw types the renderers take (so no decoder takes them).
bool IsRawVideoType(const CMediaType& mt);
bool IsRawAudioType(const CMediaType& mt);

// Raw video: I420 (or RGB32) at a size, with the frame duration when constant (0 otherwise).
void MakeRawVideoType(const GUID& subtype, int width, int height, REFERENCE_TIME avgTimePerFrame, CMediaType* mt);
// The pixel format of a raw video subtype; AV_PIX_FMT_NONE for others.
AVPixelFormat PixelFormatOfSubtype(const GUID& subtype);
// The header of a VideoInfo type, or null.
const VIDEOINFOHEADER* VideoInfoOf(const CMediaType& mt);
// Bytes of one picture of the raw type.
int RawVideoImageSize(const GUID& subtype, int width, int height);

// Raw sound: interleaved 32-bit float (or PCM of 8, 16 or 32 bits) at a rate and channel count.
void MakeFloatAudioType(int sampleRate, int channels, CMediaType* mt);
const WAVEFORMATEX* WaveFormatOf(const CMediaType& mt);
// The packed sample format of a raw sound type; AV_SAMPLE_FMT_NONE for others.
AVSampleFormat SampleFormatOfType(const CMediaType& mt);

// Time stamps: a value in the time base as 100 ns units (AV_NOPTS_VALUE stays).
int64_t ToRefTime(int64_t value, AVRational timeBase);

// FFmpeg's text for an error code.
const char* AvErrorText(int error, char* buffer, size_t size);
