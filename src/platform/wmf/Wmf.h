// The media reader for ASF files (WMV, WMA, ASF): a reader object that opens a byte stream, describes its
// streams as a profile, and hands the compressed samples of the streams to a callback on a thread of its
// own, paced by a clock that the caller provides.
//
// What it stands in for: the platform's media-format runtime reader. What it promises: the operations,
// argument orders, status codes, flag values and call-back order that a filter built on the reader relies
// on; reference-counted interfaces in the component-object style of ObjIdl.h, results as HRESULTs. Media
// types are the graph's (DShow.h): a stream's type carries its codec as a FourCC or a sound format tag
// and the codec's extra data, exactly as the graph's splitters describe theirs.
//
// This reader reads the file through libavformat's "asf" demuxer over the given IStream, and the header's
// stream names, maximum object sizes and mutual exclusions through its own bounded walk of the header
// (AsfHeader.h). It only reads: streams go out as stream samples (SetReceiveStreamSamples), never decoded,
// and it plays forward only (Start with a negative rate fails with E_INVALIDARG).
//
// Threads: every call-back (statuses, samples, buffer requests, time) runs on the reader's own call-back
// thread, one at a time. The other methods may be called from any thread; those that the call-back thread
// completes (OpenStream, Start, Stop, Close) return at once and report their end as a status.
#pragma once

#include "platform/dshow/DShow.h"

#include <cstdint>

using QWORD = uint64_t;
using WM_MEDIA_TYPE = AM_MEDIA_TYPE;

// Results of this layer.
constexpr HRESULT NS_E_INVALID_REQUEST = static_cast<HRESULT>(0xC00D002B);  // not in a state for the call
constexpr HRESULT NS_E_INVALID_DATA = static_cast<HRESULT>(0xC00D002F);     // damaged or foreign file
constexpr HRESULT ASF_E_BUFFERTOOSMALL = static_cast<HRESULT>(0xC00D07F0);
constexpr HRESULT ASF_E_NOTFOUND = static_cast<HRESULT>(0xC00D07F1);

enum WMT_STATUS : int {
  WMT_ERROR = 0,
  WMT_OPENED = 1,
  WMT_EOF = 4,
  WMT_END_OF_STREAMING = 6,
  WMT_STARTED = 11,
  WMT_STOPPED = 12,
  WMT_CLOSED = 13,
};

enum WMT_ATTR_DATATYPE : int {
  WMT_TYPE_DWORD = 0,
  WMT_TYPE_STRING = 1,
  WMT_TYPE_BINARY = 2,
  WMT_TYPE_BOOL = 3,
  WMT_TYPE_QWORD = 4,
  WMT_TYPE_WORD = 5,
  WMT_TYPE_GUID = 6,
};

enum WMT_STREAM_SELECTION : int { WMT_OFF = 0, WMT_CLEANPOINT_ONLY = 1, WMT_ON = 2 };

// Sample flags.
constexpr DWORD WM_SF_CLEANPOINT = 0x1;
constexpr DWORD WM_SF_DISCONTINUITY = 0x2;
constexpr DWORD WM_SF_DATALOSS = 0x4;

constexpr IID IID_INSSBuffer = {0xD279B094, 0x69AC, 0x41F7, {0x8A, 0xB7, 0xC2, 0x81, 0x58, 0x79, 0xE0, 0xC3}};
constexpr IID IID_IWMStatusCallback = {0xAB548AE0, 0x59E2, 0x4FCD, {0xB9, 0x0F, 0x89, 0x26, 0xBA, 0x68, 0x24, 0xF6}};
constexpr IID IID_IWMReaderCallback = {0xE62FAC63, 0x0145, 0x43D8, {0xB1, 0xA1, 0xDA, 0x8F, 0x95, 0x7B, 0xC1, 0xBA}};
constexpr IID IID_IWMReaderCallbackAdvanced = {0x50723029, 0x38E1, 0x4393, {0xBB, 0x44, 0x1B, 0x9B, 0xB7, 0x5C, 0x1B, 0x5B}};
constexpr IID IID_IWMReader = {0x38E86EC5, 0x4652, 0x4F7F, {0xAA, 0x28, 0xF0, 0x78, 0x3B, 0xAA, 0x9F, 0x14}};
constexpr IID IID_IWMReaderAdvanced = {0xCBC7CE28, 0xBDB2, 0x476B, {0x86, 0x28, 0xBE, 0xCA, 0x21, 0x2A, 0x0F, 0x39}};
constexpr IID IID_IWMReaderAdvanced2 = {0xEEEEB16A, 0x3179, 0x4ED0, {0x8D, 0xD4, 0x72, 0xE6, 0x56, 0x4C, 0x2E, 0x1B}};
constexpr IID IID_IWMProfile = {0x6567ADD3, 0xAD61, 0x4C87, {0xA3, 0x0D, 0xC1, 0x90, 0xE7, 0xF3, 0x80, 0xD8}};
constexpr IID IID_IWMStreamConfig = {0x265F7E49, 0xB29F, 0x4F23, {0xB9, 0x9F, 0x72, 0x79, 0xD9, 0xAE, 0xCD, 0x2E}};
constexpr IID IID_IWMMediaProps = {0x1B1134BE, 0xAEB7, 0x4E19, {0x93, 0x78, 0xF6, 0x83, 0xBE, 0xFF, 0x57, 0x59}};
constexpr IID IID_IWMHeaderInfo = {0x8D108723, 0x28DC, 0x4D04, {0xA8, 0x42, 0x42, 0x6E, 0xBF, 0x3F, 0xBA, 0x87}};

// A sample buffer: a block of GetMaxLength bytes of which GetLength are used.
class INSSBuffer : public IUnknown {
 public:
  virtual HRESULT GetLength(DWORD* length) = 0;
  virtual HRESULT SetLength(DWORD length) = 0;
  virtual HRESULT GetMaxLength(DWORD* length) = 0;
  virtual HRESULT GetBuffer(BYTE** buffer) = 0;
  virtual HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) = 0;

 protected:
  ~INSSBuffer() = default;
};

class IWMStatusCallback : public IUnknown {
 public:
  // The end of an operation (WMT_OPENED, WMT_STARTED, WMT_STOPPED, WMT_CLOSED with its result), the end of
  // the file (WMT_EOF), or a failure while reading (WMT_ERROR). value is null here.
  virtual HRESULT OnStatus(WMT_STATUS status, HRESULT hr, WMT_ATTR_DATATYPE type, BYTE* value, void* context) = 0;

 protected:
  ~IWMStatusCallback() = default;
};

class IWMReaderCallback : public IWMStatusCallback {
 public:
  // Decoded output samples; this reader delivers none.
  virtual HRESULT OnSample(DWORD output, QWORD sampleTime, QWORD sampleDuration, DWORD flags, INSSBuffer* sample,
                           void* context) = 0;

 protected:
  ~IWMReaderCallback() = default;
};

// Asked of the callback that OpenStream is given.
class IWMReaderCallbackAdvanced : public IUnknown {
 public:
  // A compressed sample of a stream that receives stream samples. Times are presentation times in 100 ns
  // less the file's preroll; a sample shown before the file's start has a time below 0, carried in the
  // unsigned QWORD as its two's complement.
  virtual HRESULT OnStreamSample(WORD streamNumber, QWORD sampleTime, QWORD sampleDuration, DWORD flags,
                                 INSSBuffer* sample, void* context) = 0;
  // With the user-provided clock: every sample up to the time given by DeliverTime has been delivered.
  virtual HRESULT OnTime(QWORD currentTime, void* context) = 0;
  virtual HRESULT OnStreamSelection(WORD count, WORD* streamNumbers, WMT_STREAM_SELECTION* selections, void* context) = 0;
  virtual HRESULT OnOutputPropsChanged(DWORD output, WM_MEDIA_TYPE* mt, void* context) = 0;
  // A buffer for a sample of the stream (SetAllocateForStream) of at least the size.
  virtual HRESULT AllocateForStream(WORD streamNumber, DWORD size, INSSBuffer** buffer, void* context) = 0;
  virtual HRESULT AllocateForOutput(DWORD output, DWORD size, INSSBuffer** buffer, void* context) = 0;

 protected:
  ~IWMReaderCallbackAdvanced() = default;
};

class IWMMediaProps : public IUnknown {
 public:
  virtual HRESULT GetType(GUID* majorType) = 0;
  // With a null type, *size receives the bytes needed: the structure followed by its format block, to
  // which pbFormat points. ASF_E_BUFFERTOOSMALL when *size is less.
  virtual HRESULT GetMediaType(WM_MEDIA_TYPE* mt, DWORD* size) = 0;

 protected:
  ~IWMMediaProps() = default;
};

// One stream of the profile; it also answers IWMMediaProps.
class IWMStreamConfig : public IUnknown {
 public:
  virtual HRESULT GetStreamType(GUID* majorType) = 0;
  virtual HRESULT GetStreamNumber(WORD* streamNumber) = 0;
  // *length counts characters with the closing 0; with a null name it receives the length needed.
  virtual HRESULT GetStreamName(char16_t* name, WORD* length) = 0;
  virtual HRESULT GetBitrate(DWORD* bitrate) = 0;

 protected:
  ~IWMStreamConfig() = default;
};

class IWMProfile : public IUnknown {
 public:
  virtual HRESULT GetStreamCount(DWORD* count) = 0;
  virtual HRESULT GetStream(DWORD index, IWMStreamConfig** config) = 0;
  virtual HRESULT GetStreamByNumber(WORD streamNumber, IWMStreamConfig** config) = 0;

 protected:
  ~IWMProfile() = default;
};

class IWMHeaderInfo : public IUnknown {
 public:
  // "Duration" of stream 0: the file's play time less its preroll, a QWORD in 100 ns. With a null value,
  // *length receives the size needed.
  virtual HRESULT GetAttributeByName(WORD* streamNumber, const char16_t* name, WMT_ATTR_DATATYPE* type, BYTE* value,
                                     WORD* length) = 0;

 protected:
  ~IWMHeaderInfo() = default;
};

// The reader; it also answers IWMReaderAdvanced, IWMReaderAdvanced2, IWMProfile and IWMHeaderInfo.
class IWMReader : public IUnknown {
 public:
  virtual HRESULT Close() = 0;
  // Seeks to the start (100 ns) and delivers from the key frame at or before it; duration 0 plays to the
  // end. Forward rates of 1 to 10 only.
  virtual HRESULT Start(QWORD start, QWORD duration, float rate, void* context) = 0;
  virtual HRESULT Stop() = 0;

 protected:
  ~IWMReader() = default;
};

class IWMReaderAdvanced : public IUnknown {
 public:
  // With the user-provided clock the reader delivers samples up to the time DeliverTime gives, then calls
  // OnTime and waits for the next DeliverTime. Without it, it delivers as fast as the callback takes them.
  virtual HRESULT SetUserProvidedClock(BOOL userClock) = 0;
  virtual HRESULT GetUserProvidedClock(BOOL* userClock) = 0;
  virtual HRESULT DeliverTime(QWORD time) = 0;
  virtual HRESULT GetStreamSelected(WORD streamNumber, WMT_STREAM_SELECTION* selection) = 0;
  virtual HRESULT SetReceiveStreamSamples(WORD streamNumber, BOOL receive) = 0;
  virtual HRESULT GetReceiveStreamSamples(WORD streamNumber, BOOL* receive) = 0;
  virtual HRESULT SetAllocateForStream(WORD streamNumber, BOOL allocate) = 0;
  virtual HRESULT GetAllocateForStream(WORD streamNumber, BOOL* allocate) = 0;
  virtual HRESULT GetMaxStreamSampleSize(WORD streamNumber, DWORD* maxSize) = 0;

 protected:
  ~IWMReaderAdvanced() = default;
};

class IWMReaderAdvanced2 : public IWMReaderAdvanced {
 public:
  // Opens the stream and reports WMT_OPENED with the result. The reader keeps references to the stream and
  // the callback until it goes (or opens another stream after Close).
  virtual HRESULT OpenStream(IStream* stream, IWMReaderCallback* callback, void* context) = 0;

 protected:
  ~IWMReaderAdvanced2() = default;
};

// A new reader with one reference. certificate must be null; rights are ignored.
HRESULT WMCreateReader(IUnknown* certificate, DWORD rights, IWMReader** reader);
// Readers made by WMCreateReader in this process so far.
LONG WMReadersCreated();
