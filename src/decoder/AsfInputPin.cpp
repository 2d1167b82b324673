// The input side: the pin that takes the ASF byte stream, the IStream adapter over the upstream
// IAsyncReader, and opening and closing the reader with their status hand-shakes.
#include "decoder/AsfReaderFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

// --- CAsfInputPin --------------------------------------------------------------------------------------

CAsfInputPin::CAsfInputPin(CAsfReaderFilter* filter, CCritSec* lock, HRESULT* hr)
    : CBasePin(u"ASF input", filter, lock, hr, u"Input", PINDIR_INPUT), FFilter(filter) {}

// Looks at the major type and subtype only; the format block plays no part in the decision.
HRESULT CAsfInputPin::CheckMediaType(const CMediaType* mt) {
  if (IsEqualGUID(mt->majortype, MEDIATYPE_Stream) && IsEqualGUID(mt->subtype, MEDIASUBTYPE_Asf)) return S_OK;
  return VFW_E_TYPE_NOT_ACCEPTED;
}

// The pin offers exactly one type, at position 0. The answer for later positions is a success
// code, so a caller that enumerates must compare with S_OK rather than test SUCCEEDED.
HRESULT CAsfInputPin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  mt->InitMediaType();
  mt->SetType(MEDIATYPE_Stream);
  mt->SetSubtype(MEDIASUBTYPE_Asf);
  return S_OK;
}

// The reader is opened while the connection is being completed, because the output pins can only
// be made once the file's streams are known. An upstream pin without IAsyncReader, or a file the
// reader cannot open, makes the connection fail.
HRESULT CAsfInputPin::CompleteConnect(IPin* receivePin) {
  HRESULT hr = CBasePin::CompleteConnect(receivePin);
  if (FAILED(hr)) return hr;
  CComPtr<IAsyncReader> reader = CComPtr<IPin>(receivePin).As<IAsyncReader>(IID_IAsyncReader);
  if (!reader) return E_NOINTERFACE;
  return FFilter->OpenReader(reader.Get());
}

// Breaking the input takes the whole output side with it: CloseReader also disconnects and
// releases every output pin.
HRESULT CAsfInputPin::BreakConnect() { return FFilter->CloseReader(); }

// --- CAsyncReaderStream --------------------------------------------------------------------------------

CAsyncReaderStream::CAsyncReaderStream(IAsyncReader* reader, uint64_t position)
    : CUnknown(u"async reader stream", nullptr), FReader(reader), FPosition(position) {
  // Held until the destructor, so the adapter may outlive the caller's own pointer to the upstream
  // reader.
  FReader->AddRef();
}

CAsyncReaderStream::~CAsyncReaderStream() { FReader->Release(); }

// ISequentialStream is a base of IStream, so one pointer serves both requests.
HRESULT CAsyncReaderStream::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IStream) || IsEqualGUID(iid, IID_ISequentialStream))
    return GetInterfaceOf(static_cast<IStream*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Reads from FPosition and moves it by the bytes delivered. With a length of 1000, a position of
// 900 and a request for 400, it reads 100 and ends at 1000; the next call delivers 0 bytes without
// an error. When SyncRead fails, the position stays and the count reported is 0.
HRESULT CAsyncReaderStream::Read(void* buffer, ULONG count, ULONG* read) {
  LONGLONG total = 0;
  LONGLONG available = 0;
  HRESULT hr = FReader->Length(&total, &available);
  if (FAILED(hr)) return hr;
  ULONG done = 0;
  // The comparison must come before the subtraction below, which is unsigned and would wrap for a
  // position beyond the end, where Seek may well have put it.
  if (total > 0 && FPosition < static_cast<uint64_t>(total)) {
    const uint64_t left = static_cast<uint64_t>(total) - FPosition;
    // SyncRead takes a signed 32-bit length.
    const auto length = static_cast<LONG>(std::min<uint64_t>({count, left, static_cast<uint64_t>(INT32_MAX)}));
    hr = FReader->SyncRead(static_cast<LONGLONG>(FPosition), length, static_cast<BYTE*>(buffer));
    if (SUCCEEDED(hr)) done = static_cast<ULONG>(length);
  }
  FPosition += done;
  if (read != nullptr) *read = done;
  return hr;
}

// The target is not checked against the length; a position past the end simply makes Read deliver
// nothing. An unknown origin leaves the position as it was.
HRESULT CAsyncReaderStream::Seek(int64_t move, DWORD origin, uint64_t* newPosition) {
  switch (origin) {
    case STREAM_SEEK_SET:
      FPosition = static_cast<uint64_t>(move);
      break;
    case STREAM_SEEK_CUR:
      // A negative move works through unsigned wrap-around: position 100 with move -40 gives 60.
      FPosition += static_cast<uint64_t>(move);
      break;
    case STREAM_SEEK_END: {
      LONGLONG total = 0;
      LONGLONG available = 0;
      const HRESULT hr = FReader->Length(&total, &available);
      if (FAILED(hr)) return hr;
      // The move counts from the end, so it is normally negative: a length of 1000 with move -100
      // gives 900.
      FPosition = static_cast<uint64_t>(total) + static_cast<uint64_t>(move);
      break;
    }
    default:
      return E_INVALIDARG;
  }
  if (newPosition != nullptr) *newPosition = FPosition;
  return S_OK;
}

HRESULT CAsyncReaderStream::Stat(STATSTG* statistics, DWORD) {
  if (statistics == nullptr) return E_POINTER;
  LONGLONG total = 0;
  LONGLONG available = 0;
  const HRESULT hr = FReader->Length(&total, &available);
  if (FAILED(hr)) return hr;
  // Only the type and size are filled in. Zeroing the rest leaves the name pointer null whatever
  // the flag asks, so the caller has no name to free.
  std::memset(statistics, 0, sizeof(*statistics));
  statistics->type = STGTY_STREAM;
  statistics->cbSize = static_cast<uint64_t>(total);
  return S_OK;
}

// The copy shares the upstream reader but has a position of its own, starting at this one's; the
// reference the caller gets is the copy's first.
HRESULT CAsyncReaderStream::Clone(IStream** clone) {
  if (clone == nullptr) return E_POINTER;
  auto* copy = new CAsyncReaderStream(FReader, FPosition);
  return GetInterfaceOf(static_cast<IStream*>(copy), reinterpret_cast<void**>(clone));
}

// The adapter serves reading only, so writing, resizing, transactions and region locks are
// refused. CopyTo is refused too: data leaves through Read alone.
HRESULT CAsyncReaderStream::Write(const void*, ULONG, ULONG*) { return E_NOTIMPL; }
HRESULT CAsyncReaderStream::SetSize(uint64_t) { return E_NOTIMPL; }
HRESULT CAsyncReaderStream::CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) { return E_NOTIMPL; }
HRESULT CAsyncReaderStream::Commit(DWORD) { return E_NOTIMPL; }
HRESULT CAsyncReaderStream::Revert() { return E_NOTIMPL; }
HRESULT CAsyncReaderStream::LockRegion(uint64_t, uint64_t, DWORD) { return E_NOTIMPL; }
HRESULT CAsyncReaderStream::UnlockRegion(uint64_t, uint64_t, DWORD) { return E_NOTIMPL; }

// --- Opening and closing -------------------------------------------------------------------------------

HRESULT CAsfReaderFilter::OpenReader(IAsyncReader* source) {
  // The reference taken here is the adapter's first.
  const CComPtr<IStream> stream(static_cast<IStream*>(new CAsyncReaderStream(source, 0)));

  // A reader left from an earlier opening is released first, as the members are overwritten below.
  DropReader();
  IWMReader* reader = nullptr;
  if (FAILED(WMCreateReader(nullptr, 0, &reader)) || reader == nullptr) return E_FAIL;
  IWMReaderAdvanced2* advanced = nullptr;
  if (FAILED(reader->QueryInterface(IID_IWMReaderAdvanced2, reinterpret_cast<void**>(&advanced))) || advanced == nullptr) {
    // The members are not set yet, so the local reference is all there is to give back.
    reader->Release();
    return E_NOINTERFACE;
  }
  {
    // OnStatus reads FReaderAdvanced under this lock. Both members must be set before the
    // hand-shake, whose call goes through FReaderAdvanced.
    CAutoLock lock(&FStateLock);
    FReader = reader;
    FReaderAdvanced = advanced;
  }
  // OpenStream only starts the opening. Its outcome arrives as WMT_OPENED in OnStatus, which
  // stores the result and sets the event for the awaited state.
  HRESULT hr = HandShake(kAwaitOpened, [&] {
    return FReaderAdvanced->OpenStream(stream.Get(), static_cast<IWMReaderCallback*>(this), nullptr);
  });
  if (FAILED(hr)) {
    DropReader();
    return hr;
  }

  CComPtr<IWMProfile> profile = CComPtr<IWMReader>(FReader).As<IWMProfile>(IID_IWMProfile);
  if (!profile) return E_NOINTERFACE;
  DWORD count = 0;
  if (FAILED(profile->GetStreamCount(&count)) || count == 0) return E_INVALIDARG;
  {
    std::lock_guard<std::mutex> lock(FPinsLock);
    FPinCount = 0;
  }
  for (DWORD i = 0; i < count; ++i) {
    CComPtr<IWMStreamConfig> config;
    hr = profile->GetStream(i, config.Receive());
    if (FAILED(hr)) return hr;
    WORD number = 0;
    hr = config->GetStreamNumber(&number);
    if (FAILED(hr)) return hr;
    WMT_STREAM_SELECTION selection = WMT_OFF;
    hr = FReaderAdvanced->GetStreamSelected(number, &selection);
    if (FAILED(hr)) return hr;
    // A stream the reader has not selected gets no pin, so there can be fewer pins than streams.
    if (selection == WMT_OFF) continue;
    // Asks for the stream's samples in their compressed form, which is what the output pin's media
    // type describes.
    FReaderAdvanced->SetReceiveStreamSamples(number, TRUE);
    // Makes the reader call AllocateForStream for its buffers, so it writes straight into the
    // downstream allocator's memory. OnStreamSample depends on this: it refuses buffers that are
    // not CSampleBuffer-like.
    FReaderAdvanced->SetAllocateForStream(number, TRUE);
    // The first call asks for the length, the second fetches the text. The extra zeroed element
    // keeps the name terminated even for a length of 0.
    WORD length = 0;
    hr = config->GetStreamName(nullptr, &length);
    if (FAILED(hr)) return hr;
    std::vector<char16_t> name(static_cast<size_t>(length) + 1, u'\0');
    hr = config->GetStreamName(name.data(), &length);
    if (FAILED(hr)) return hr;
    HRESULT made = S_OK;
    auto* pin = new CAsfOutputPin(this, &FLock, &made, name.data());
    // This reference belongs to the map; CloseReader releases it.
    pin->AddRef();
    {
      std::lock_guard<std::mutex> lock(FPinsLock);
      // Indexing creates a null slot for a new stream number, and only then does the count rise; a
      // pin already stored under the number is released and replaced.
      CAsfOutputPin*& slot = FPins[number];
      if (slot != nullptr) slot->Release();
      else ++FPinCount;
      slot = pin;
    }
    CComPtr<IWMMediaProps> props = config.As<IWMMediaProps>(IID_IWMMediaProps);
    if (!props) return E_NOINTERFACE;
    // Again size first, then data. The block is made of 64-bit words to align the structure,
    // rounded up: 90 bytes take (90 + 7) / 8 = 12 words, that is 96 bytes.
    DWORD size = 0;
    hr = props->GetMediaType(nullptr, &size);
    if (FAILED(hr)) return hr;
    if (size < sizeof(WM_MEDIA_TYPE)) return E_UNEXPECTED;
    // The structure, with its format block after it.
    std::vector<uint64_t> block((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    auto* wmType = reinterpret_cast<WM_MEDIA_TYPE*>(block.data());
    hr = props->GetMediaType(wmType, &size);
    if (FAILED(hr)) return hr;
    const CMediaType mt(*wmType);
    DWORD maxSize = 0;
    // The largest sample becomes the buffer size the pin asks for in DecideBufferSize.
    hr = FReaderAdvanced->GetMaxStreamSampleSize(number, &maxSize);
    if (FAILED(hr)) return hr;
    pin->SetStreamType(mt, maxSize);
  }
  // The filter paces the reader itself.
  FReaderAdvanced->SetUserProvidedClock(TRUE);

  // The duration is optional: without the header interface, or with an attribute of another size,
  // it stays 0 and opening still succeeds. The unsigned value is capped so that it cannot turn
  // negative as a REFERENCE_TIME.
  REFERENCE_TIME duration = 0;
  CComPtr<IWMHeaderInfo> header = CComPtr<IWMReader>(FReader).As<IWMHeaderInfo>(IID_IWMHeaderInfo);
  if (header) {
    WORD streamNumber = 0;
    WMT_ATTR_DATATYPE type = WMT_TYPE_QWORD;
    QWORD value = 0;
    WORD length = sizeof(value);
    if (SUCCEEDED(header->GetAttributeByName(&streamNumber, u"Duration", &type, reinterpret_cast<BYTE*>(&value), &length)) &&
        length == sizeof(value))
      duration = static_cast<REFERENCE_TIME>(std::min<QWORD>(value, INT64_MAX));
  }
  std::lock_guard<std::mutex> lock(FPositionLock);
  FDuration = duration;
  return S_OK;
}

// The pointers are taken out under the lock but released outside it, so the reader's teardown
// never runs with FStateLock held, which OnStatus needs as well. Calling it without a reader does
// nothing.
void CAsfReaderFilter::DropReader() {
  IWMReader* reader = nullptr;
  IWMReaderAdvanced2* advanced = nullptr;
  {
    CAutoLock lock(&FStateLock);
    std::swap(reader, FReader);
    std::swap(advanced, FReaderAdvanced);
  }
  SafeRelease(advanced);
  SafeRelease(reader);
}

HRESULT CAsfReaderFilter::CloseReader() {
  if (FReader != nullptr) {
    IWMReader* reader = FReader;
    // Waits for WMT_CLOSED before the release, so the reader is not dropped in the middle of
    // closing.
    HandShake(kAwaitClosed, [reader] { return reader->Close(); });
    DropReader();
  }
  std::map<WORD, CAsfOutputPin*> pins;
  {
    std::lock_guard<std::mutex> lock(FPinsLock);
    // Emptying the map first means OutputPin no longer finds these pins, and the disconnecting
    // below runs without FPinsLock.
    pins.swap(FPins);
    FPinCount = 0;
  }
  {
    std::lock_guard<std::mutex> lock(FPositionLock);
    // The owner is a plain pointer to one of the pins released below, so it must be cleared before
    // they go.
    FSeekingOwner = nullptr;
  }
  for (auto& [number, pin] : pins) {
    // The peer is held here because the pin's own reference to it goes with the first Disconnect,
    // and the peer still has to be disconnected.
    CComPtr<IPin> peer = pin->GetConnected();
    if (peer) {
      pin->Disconnect();
      peer->Disconnect();
    }
    pin->Release();
  }
  return S_OK;
}
