// The audio decoder: any sound codec that libavcodec decodes and the RIFF tables name by format tag (and
// PCM that the renderer does not take as it is), out as interleaved 32-bit float at the stream's rate and
// channel count. Sound wholly before the segment start is dropped; the renderer trims a block that
// straddles it.
#include "platform/dshow/AvFormats.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/Filters.h"
#include "platform/dshow/Transform.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace {

// The least size of an output buffer: in stereo, at 8 bytes a frame, it holds 8192 frames.
// DeliverFrame splits a longer block.
constexpr LONG kOutputBufferBytes = 64 * 1024;

// The codec exists between StartStreaming and StopStreaming, and a null FContext marks the time
// outside. Receive feeds one packet, DeliverFrames takes out what the decoder has ready and times
// it, and DeliverFrame converts each frame and sends it on.
class CAvAudioDecoder : public CTransformFilter {
 public:
  CAvAudioDecoder() : CTransformFilter(u"Audio decoder", nullptr, CLSID_AudioDecoder) {}
  ~CAvAudioDecoder() override { CloseCodec(); }

  // Tests only that a decoder exists; opening it is left to StartStreaming, which can therefore
  // still fail.
  HRESULT CheckInputType(const CMediaType* mt) override {
    if (!IsEqualGUID(mt->majortype, MEDIATYPE_Audio) || IsRawAudioType(*mt)) return S_FALSE;
    AVCodecParameters* par = avcodec_parameters_alloc();
    const bool known = CodecParametersFromMediaType(*mt, par) && avcodec_find_decoder(par->codec_id) != nullptr;
    avcodec_parameters_free(&par);
    return known ? S_OK : S_FALSE;
  }

  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
    const WAVEFORMATEX* input = WaveFormatOf(*in);
    const WAVEFORMATEX* output = WaveFormatOf(*out);
    if (input == nullptr || output == nullptr || SampleFormatOfType(*out) != AV_SAMPLE_FMT_FLT) return S_FALSE;
    return output->nChannels == input->nChannels && output->nSamplesPerSec == input->nSamplesPerSec ? S_OK : S_FALSE;
  }

  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    const WAVEFORMATEX* input = WaveFormatOf(InputPin()->CurrentMediaType());
    if (input == nullptr) return E_UNEXPECTED;
    MakeFloatAudioType(static_cast<int>(input->nSamplesPerSec), input->nChannels, mt);
    return S_OK;
  }

  // Only raises the request, so larger sizes and counts stay. What the allocator grants is not
  // kept, as DeliverFrame asks each sample for its size.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    request->cBuffers = std::max<LONG>(request->cBuffers, 16);
    request->cbBuffer = std::max<LONG>(request->cbBuffer, kOutputBufferBytes);
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
  }

  HRESULT StartStreaming() override {
    CloseCodec();
    AVCodecParameters* par = avcodec_parameters_alloc();
    if (par == nullptr || !CodecParametersFromMediaType(InputPin()->CurrentMediaType(), par)) {
      avcodec_parameters_free(&par);
      return VFW_E_TYPE_NOT_ACCEPTED;
    }
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    FContext = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    const bool ready = FContext != nullptr && avcodec_parameters_to_context(FContext, par) >= 0;
    avcodec_parameters_free(&par);
    if (!ready) {
      CloseCodec();
      return VFW_E_NO_DECOMPRESSOR;
    }
    // Packets carry reference times, so frame timestamps come back in the same units and need no
    // conversion.
    FContext->pkt_timebase = kRefTimeBase;
    if (avcodec_open2(FContext, codec, nullptr) < 0) {
      CloseCodec();
      return VFW_E_NO_DECOMPRESSOR;
    }
    const WAVEFORMATEX* out = WaveFormatOf(OutputPin()->CurrentMediaType());
    FRate = static_cast<int>(out->nSamplesPerSec);
    FChannels = out->nChannels;
    FPacket = av_packet_alloc();
    FFrame = av_frame_alloc();
    FNextTime = 0;
    return FPacket != nullptr && FFrame != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT StopStreaming() override {
    CloseCodec();
    return S_OK;
  }

  HRESULT Receive(IMediaSample* sample) override {
    if (FContext == nullptr) return VFW_E_WRONG_STATE;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    av_packet_unref(FPacket);
    // Copied into a packet of libavcodec's own, because decoders may read past the end of the data
    // and av_new_packet adds the padding for that.
    if (av_new_packet(FPacket, sample->GetActualDataLength()) < 0) return E_OUTOFMEMORY;
    std::memcpy(FPacket->data, data, static_cast<size_t>(FPacket->size));
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    FPacket->pts = sample->GetTime(&start, &stop) == S_OK ? start : AV_NOPTS_VALUE;
    const int sent = avcodec_send_packet(FContext, FPacket);
    av_packet_unref(FPacket);
    if (sent < 0 && sent != AVERROR(EAGAIN)) return S_OK;
    return DeliverFrames();
  }

  HRESULT EndOfStream() override {
    CAutoLock lock(&m_csReceive);
    if (FContext != nullptr) {
      // The null packet makes the decoder give up the frames it still holds. It then takes no more
      // input until its buffers are flushed. The end of stream is passed on last, after the final
      // samples.
      avcodec_send_packet(FContext, nullptr);
      DeliverFrames();
      avcodec_flush_buffers(FContext);
    }
    return CTransformFilter::EndOfStream();
  }

  HRESULT EndFlush() override {
    if (FContext != nullptr) avcodec_flush_buffers(FContext);
    // The resampler can hold samples from before the flush, so it is dropped; SetUpResampler
    // builds a new one for the next frame.
    if (FResampler != nullptr) swr_free(&FResampler);
    return CTransformFilter::EndFlush();
  }

  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
    // Sample times count from the start of the segment, so the running clock goes back to 0.
    FNextTime = 0;
    return CTransformFilter::NewSegment(start, stop, rate);
  }

 private:
  // Output stays at the connected rate and channel count even if the stream changes: a frame with
  // another format, rate or layout gets a new resampler. On false, DeliverFrames skips the frame.
  bool SetUpResampler() {
    const bool same = FResampler != nullptr && FFrame->format == FInFormat && FFrame->sample_rate == FInRate &&
                      av_channel_layout_compare(&FFrame->ch_layout, &FInLayout) == 0;
    if (same) return true;
    swr_free(&FResampler);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, FChannels);
    AVChannelLayout inLayout;
    if (FFrame->ch_layout.nb_channels > 0) {
      av_channel_layout_copy(&inLayout, &FFrame->ch_layout);
    } else {
      av_channel_layout_default(&inLayout, FChannels);
    }
    const int made = swr_alloc_set_opts2(&FResampler, &outLayout, AV_SAMPLE_FMT_FLT, FRate, &inLayout,
                                         static_cast<AVSampleFormat>(FFrame->format), FFrame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&outLayout);
    if (made < 0 || swr_init(FResampler) < 0) {
      av_channel_layout_uninit(&inLayout);
      swr_free(&FResampler);
      return false;
    }
    av_channel_layout_uninit(&FInLayout);
    FInLayout = inLayout;
    FInFormat = FFrame->format;
    FInRate = FFrame->sample_rate;
    return true;
  }

  HRESULT DeliverFrames() {
    for (;;) {
      if (avcodec_receive_frame(FContext, FFrame) < 0) return S_OK;
      REFERENCE_TIME start = FFrame->best_effort_timestamp;
      if (start == AV_NOPTS_VALUE) start = FNextTime;
      const int rate = FFrame->sample_rate > 0 ? FFrame->sample_rate : FRate;
      // 1024 samples at 44100 Hz last 232199 units of 100 ns. A frame with a timestamp resets the
      // running clock, so rounding does not build up across such frames; one without continues
      // from it.
      const REFERENCE_TIME duration = static_cast<REFERENCE_TIME>(FFrame->nb_samples) * UNITS / rate;
      FNextTime = start + duration;
      HRESULT hr = S_OK;
      // With that duration, a frame starting at -300000 ends at -67801 and is dropped, while one
      // starting at -100000 ends at 132199 and is kept whole. A dropped frame has still moved
      // FNextTime.
      if (start + duration > 0 && SetUpResampler()) hr = DeliverFrame(start);
      av_frame_unref(FFrame);
      if (hr != S_OK) return hr;
    }
  }

  HRESULT DeliverFrame(REFERENCE_TIME start) {
    // An upper bound that includes samples buffered in the resampler; swr_convert returns the true
    // count, which may be 0 while it fills.
    const int capacity = swr_get_out_samples(FResampler, FFrame->nb_samples);
    if (capacity <= 0) return S_OK;
    FConverted.resize(static_cast<size_t>(capacity) * static_cast<size_t>(FChannels));
    auto* out = reinterpret_cast<uint8_t*>(FConverted.data());
    const int frames = swr_convert(FResampler, &out, capacity, const_cast<const uint8_t**>(FFrame->extended_data),
                                   FFrame->nb_samples);
    if (frames <= 0) return S_OK;
    const auto bytesPerFrame = static_cast<LONG>(sizeof(float)) * FChannels;
    int sent = 0;
    // 10000 stereo frames in 65536-byte buffers go out as 8192 and 1808. Both times are computed
    // from the frames sent since start, so each piece begins exactly where the one before ended.
    while (sent < frames) {
      IMediaSample* sample = nullptr;
      HRESULT hr = OutputPin()->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
      if (FAILED(hr)) return hr;
      const int n = std::min(frames - sent, static_cast<int>(sample->GetSize() / bytesPerFrame));
      BYTE* target = nullptr;
      sample->GetPointer(&target);
      std::memcpy(target, FConverted.data() + static_cast<size_t>(sent) * FChannels,
                  static_cast<size_t>(n) * static_cast<size_t>(bytesPerFrame));
      sample->SetActualDataLength(n * bytesPerFrame);
      REFERENCE_TIME begin = start + static_cast<REFERENCE_TIME>(sent) * UNITS / FRate;
      REFERENCE_TIME end = start + static_cast<REFERENCE_TIME>(sent + n) * UNITS / FRate;
      sample->SetTime(&begin, &end);
      sample->SetSyncPoint(TRUE);
      hr = OutputPin()->Deliver(sample);
      sample->Release();
      if (hr != S_OK) return hr;
      sent += n;
    }
    return S_OK;
  }

  // These calls accept null and clear the pointers, so this may run on a half-built decoder and
  // more than once. FInFormat and FInRate keep their old values, which do not count while
  // FResampler is null.
  void CloseCodec() {
    avcodec_free_context(&FContext);
    av_packet_free(&FPacket);
    av_frame_free(&FFrame);
    swr_free(&FResampler);
    av_channel_layout_uninit(&FInLayout);
  }

  AVCodecContext* FContext = nullptr;
  AVPacket* FPacket = nullptr;
  AVFrame* FFrame = nullptr;
  SwrContext* FResampler = nullptr;
  // Layout, format and rate of the frames that FResampler was built for.
  AVChannelLayout FInLayout{};
  int FInFormat = -1;
  int FInRate = 0;
  int FRate = 44100;
  int FChannels = 2;
  REFERENCE_TIME FNextTime = 0;
  std::vector<float> FConverted;
};

}  // namespace

HRESULT CreateAudioDecoder(IBaseFilter** filter) {
  if (filter == nullptr) return E_POINTER;
  auto* decoder = new CAvAudioDecoder();
  *filter = decoder;
  // This reference belongs to the caller.
  decoder->AddRef();
  return S_OK;
}
