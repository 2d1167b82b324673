// The video decoder: any picture codec that libavcodec decodes and the RIFF tables name by FourCC, out as
// I420 at the stream's size. Pictures before the segment start (preroll after a seek) are decoded and
// dropped, so the first picture out is the exact one the seek asked for.
#include "platform/dshow/AvFormats.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/Filters.h"
#include "platform/dshow/Transform.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace {

// StartStreaming opens the codec from the input type, Receive feeds it one packet per sample,
// DeliverFrames takes out whatever pictures are ready, and DeliverFrame writes each into a
// downstream buffer. Packets and pictures do not pair up one to one: reordering can hold pictures
// back until later packets or the end of the stream. The codec state is guarded by m_csReceive
// while streaming.
class CAvVideoDecoder : public CTransformFilter {
 public:
  CAvVideoDecoder() : CTransformFilter(u"Video decoder", nullptr, CLSID_VideoDecoder) {}
  ~CAvVideoDecoder() override { CloseCodec(); }

  HRESULT CheckInputType(const CMediaType* mt) override {
    // Raw video needs no decoding and is refused. S_FALSE is a plain "no" here, not an error.
    if (!IsEqualGUID(mt->majortype, MEDIATYPE_Video) || IsRawVideoType(*mt)) return S_FALSE;
    AVCodecParameters* par = avcodec_parameters_alloc();
    const bool known = CodecParametersFromMediaType(*mt, par) && avcodec_find_decoder(par->codec_id) != nullptr;
    avcodec_parameters_free(&par);
    return known ? S_OK : S_FALSE;
  }

  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override {
    const VIDEOINFOHEADER* input = VideoInfoOf(*in);
    const VIDEOINFOHEADER* output = VideoInfoOf(*out);
    if (input == nullptr || output == nullptr || !IsEqualGUID(out->subtype, MEDIASUBTYPE_I420)) return S_FALSE;
    // The sign of biHeight only tells the row order, so 1080 and -1080 count as the same height.
    // Scaling to another size is not offered.
    return output->bmiHeader.biWidth == input->bmiHeader.biWidth &&
                   std::abs(output->bmiHeader.biHeight) == std::abs(input->bmiHeader.biHeight)
               ? S_OK
               : S_FALSE;
  }

  HRESULT GetMediaType(int position, CMediaType* mt) override {
    if (position < 0) return E_INVALIDARG;
    // Exactly one type is offered, at position 0, and later positions end the enumeration.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    const VIDEOINFOHEADER* input = VideoInfoOf(InputPin()->CurrentMediaType());
    if (input == nullptr) return E_UNEXPECTED;
    MakeRawVideoType(MEDIASUBTYPE_I420, input->bmiHeader.biWidth, std::abs(input->bmiHeader.biHeight),
                     input->AvgTimePerFrame, mt);
    return S_OK;
  }

  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    const VIDEOINFOHEADER* input = VideoInfoOf(InputPin()->CurrentMediaType());
    if (input == nullptr) return E_UNEXPECTED;
    // Four buffers are the minimum; a downstream request for eight stays at eight. The size, by
    // contrast, is overwritten with that of one whole picture.
    request->cBuffers = std::max<LONG>(request->cBuffers, 4);
    request->cbBuffer = RawVideoImageSize(MEDIASUBTYPE_I420, input->bmiHeader.biWidth, std::abs(input->bmiHeader.biHeight));
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
  }

  HRESULT StartStreaming() override {
    // Clears what an earlier start may have left: when StartStreaming fails, Pause returns without
    // calling StopStreaming.
    CloseCodec();
    const CMediaType& in = InputPin()->CurrentMediaType();
    AVCodecParameters* par = avcodec_parameters_alloc();
    if (par == nullptr || !CodecParametersFromMediaType(in, par)) {
      avcodec_parameters_free(&par);
      return VFW_E_TYPE_NOT_ACCEPTED;
    }
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    FContext = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    if (FContext == nullptr || avcodec_parameters_to_context(FContext, par) < 0) {
      avcodec_parameters_free(&par);
      CloseCodec();
      return VFW_E_NO_DECOMPRESSOR;
    }
    // The context has its own copy of the parameters by now, so they can go before the codec is
    // opened.
    avcodec_parameters_free(&par);
    // Packet times are REFERENCE_TIME values in 100 ns units, and the codec has to know that unit
    // to interpret them.
    FContext->pkt_timebase = kRefTimeBase;
    // Slice threads add no delay, so a paused graph shows the exact frame at once.
    FContext->thread_type = FF_THREAD_SLICE;
    // Zero lets libavcodec choose the number of threads.
    FContext->thread_count = 0;
    if (avcodec_open2(FContext, codec, nullptr) < 0) {
      CloseCodec();
      return VFW_E_NO_DECOMPRESSOR;
    }
    FPacket = av_packet_alloc();
    FFrame = av_frame_alloc();
    // The output type exists here because Pause starts streaming only with both pins connected.
    // The size comes from it, since the downstream buffers are laid out for that type.
    const VIDEOINFOHEADER* vih = VideoInfoOf(OutputPin()->CurrentMediaType());
    FWidth = vih->bmiHeader.biWidth;
    FHeight = std::abs(vih->bmiHeader.biHeight);
    const VIDEOINFOHEADER* input = VideoInfoOf(in);
    // Without a frame time in the input type, 400000 units of 100 ns are assumed: 40 ms, or 25
    // pictures a second.
    FFrameDuration = input != nullptr && input->AvgTimePerFrame > 0 ? input->AvgTimePerFrame : 400000;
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
    // A padded copy: the decoder reads a little past the end of its input.
    if (av_new_packet(FPacket, sample->GetActualDataLength()) < 0) return E_OUTOFMEMORY;
    std::memcpy(FPacket->data, data, static_cast<size_t>(FPacket->size));
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // A sample without a usable time is marked as such, and DeliverFrames then works out the
    // picture's time.
    FPacket->pts = sample->GetTime(&start, &stop) == S_OK ? start : AV_NOPTS_VALUE;
    if (sample->IsSyncPoint() == S_OK) FPacket->flags |= AV_PKT_FLAG_KEY;
    const int sent = avcodec_send_packet(FContext, FPacket);
    av_packet_unref(FPacket);
    // A damaged packet is skipped; the stream goes on.
    if (sent < 0 && sent != AVERROR(EAGAIN)) return S_OK;
    return DeliverFrames();
  }

  HRESULT EndOfStream() override {
    // The input pin already holds this lock when it calls here, so m_csReceive must allow its
    // owning thread to take it again.
    CAutoLock lock(&m_csReceive);
    if (FContext != nullptr) {
      // A null packet makes the decoder give up the pictures it still holds for reordering. After
      // that it takes no more packets until it is flushed, hence the flush below.
      avcodec_send_packet(FContext, nullptr);
      // The result is ignored so that the end of the stream still goes downstream when a delivery
      // fails.
      DeliverFrames();
      avcodec_flush_buffers(FContext);
    }
    return CTransformFilter::EndOfStream();
  }

  HRESULT EndFlush() override {
    // Drops held pictures and references from before the seek, which would otherwise come out in
    // the new segment. The input pin holds m_csReceive around this call.
    if (FContext != nullptr) avcodec_flush_buffers(FContext);
    return CTransformFilter::EndFlush();
  }

  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override {
    // Sample times count from the segment start, so the running time begins again at zero.
    FNextTime = 0;
    FRate = rate > 0 ? rate : 1.0;
    return CTransformFilter::NewSegment(start, stop, rate);
  }

 private:
  HRESULT DeliverFrames() {
    for (;;) {
      const int got = avcodec_receive_frame(FContext, FFrame);
      // Any negative result ends the loop with S_OK, the usual one being that the decoder wants
      // another packet.
      if (got < 0) return S_OK;
      REFERENCE_TIME start = FFrame->best_effort_timestamp;
      // Must come before the test for negative times: AV_NOPTS_VALUE is itself negative, and an
      // untimed picture would be dropped as preroll.
      if (start == AV_NOPTS_VALUE) start = FNextTime;
      // At rate 2.0 a picture of 400000 units lasts 200000.
      const auto duration = static_cast<REFERENCE_TIME>(static_cast<double>(FFrameDuration) / FRate);
      // Advanced for dropped pictures too. If one starts at -800000 and untimed ones follow at
      // rate 1.0, they get -400000, still dropped, and then 0, which is shown.
      FNextTime = start + duration;
      if (start < 0) {
        // Before the segment start: decoded for the frames after it, not shown.
        av_frame_unref(FFrame);
        continue;
      }
      const HRESULT hr = DeliverFrame(start, start + duration);
      av_frame_unref(FFrame);
      // S_FALSE stops the loop as well, since downstream wants no more; pictures not yet fetched
      // stay in the decoder.
      if (hr != S_OK) return hr;
    }
  }

  HRESULT DeliverFrame(REFERENCE_TIME start, REFERENCE_TIME stop) {
    IMediaSample* out = nullptr;
    // Can block until downstream frees a buffer, with m_csReceive held all the while.
    HRESULT hr = OutputPin()->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* target = nullptr;
    out->GetPointer(&target);
    uint8_t* planes[4] = {};
    int strides[4] = {};
    // Alignment 1 packs the planes without row padding. At 640x480, Y takes 307200 bytes, U starts
    // there, V starts at 384000, and the picture ends at 460800.
    av_image_fill_arrays(planes, strides, target, AV_PIX_FMT_YUV420P, FWidth, FHeight, 1);
    if (FFrame->format == AV_PIX_FMT_YUV420P && FFrame->width == FWidth && FFrame->height == FHeight) {
      av_image_copy(planes, strides, const_cast<const uint8_t**>(FFrame->data), FFrame->linesize, AV_PIX_FMT_YUV420P,
                    FWidth, FHeight);
    } else {
      // Any other picture format or size is converted to the negotiated one.
      FScaler = sws_getCachedContext(FScaler, FFrame->width, FFrame->height, static_cast<AVPixelFormat>(FFrame->format),
                                     FWidth, FHeight, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
      // The cached context is reused while sizes and format stay the same and replaced when they
      // change, so the returned pointer must be kept.
      if (FScaler != nullptr)
        sws_scale(FScaler, FFrame->data, FFrame->linesize, 0, FFrame->height, planes, strides);
    }
    out->SetActualDataLength(RawVideoImageSize(MEDIASUBTYPE_I420, FWidth, FHeight));
    out->SetTime(&start, &stop);
    // A raw picture depends on no other, so each one is a sync point.
    out->SetSyncPoint(TRUE);
    hr = OutputPin()->Deliver(out);
    // Gives back this method's own reference, whether or not delivery succeeded.
    out->Release();
    return hr;
  }

  // Can be called repeatedly and on a half-opened codec: the first three calls accept null and
  // reset their pointers, while the scaler's pointer has to be cleared by hand. A null FContext is
  // also how Receive knows that streaming is off.
  void CloseCodec() {
    avcodec_free_context(&FContext);
    av_packet_free(&FPacket);
    av_frame_free(&FFrame);
    sws_freeContext(FScaler);
    FScaler = nullptr;
  }

  AVCodecContext* FContext = nullptr;
  AVPacket* FPacket = nullptr;
  AVFrame* FFrame = nullptr;
  SwsContext* FScaler = nullptr;
  int FWidth = 0;
  int FHeight = 0;
  REFERENCE_TIME FFrameDuration = 400000;
  // Start time for the next picture that comes without one: the end of the picture before it.
  REFERENCE_TIME FNextTime = 0;
  double FRate = 1.0;
};

}  // namespace

HRESULT CreateVideoDecoder(IBaseFilter** filter) {
  if (filter == nullptr) return E_POINTER;
  auto* decoder = new CAvVideoDecoder();
  *filter = decoder;
  // This reference belongs to the caller, who must release it.
  decoder->AddRef();
  return S_OK;
}
