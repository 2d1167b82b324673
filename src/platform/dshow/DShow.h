// The media graph interfaces: filters with pins that pass media samples downstream, the graph that holds
// and connects them, and the control, event, seeking, audio and video interfaces through which the program
// plays a graph.
//
// What it stands in for: the platform's filter-graph interfaces. What it promises: reference-counted
// abstract classes in the component-object style of ObjIdl.h (QueryInterface by our own interface ids,
// AddRef, Release), results as HRESULTs, no exceptions and no library types crossing any of them. Media
// types are {major type, subtype, format block}; times are REFERENCE_TIME, signed 64-bit counts of 100 ns.
// This header is the whole contract between the graph layer and a filter library that the program loads
// (the decoder library): a filter built on the base-class kit (BaseClasses.h) against this header plugs
// into the graph.
//
// Memory that crosses an interface (a format block, an enumerated media type) is allocated with
// CoTaskMemAlloc and freed with CoTaskMemFree by whoever receives it; both are the C heap, shared by every
// library of the process.
//
// Threads: the graph's interfaces are called on the user-interface thread; filters are called on it for
// state changes, connections and seeking, and on their own streaming threads for samples, end of stream
// and flushes. The graph turns what those threads report (IMediaEventSink) into posted window messages.
#pragma once

#include "platform/win32/Messages.h"
#include "platform/win32/ObjIdl.h"
#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <cstdlib>

using REFERENCE_TIME = int64_t;  // 100 ns units
using LONGLONG = int64_t;
using REFTIME = double;          // seconds, as the automation interfaces take them
using DWORD_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using OAFilterState = LONG;
using OAHWND = LONG_PTR;         // a window handle carried as a pointer-sized number
using FOURCC = DWORD;

constexpr REFERENCE_TIME MAXLONGLONG = INT64_MAX;
constexpr LONG OATRUE = -1;
constexpr LONG OAFALSE = 0;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr REFERENCE_TIME UNITS = 10000000;   // 100 ns units per second
constexpr REFERENCE_TIME MILLISECONDS = 10000;

inline void* CoTaskMemAlloc(size_t size) { return std::malloc(size); }
inline void CoTaskMemFree(void* block) { std::free(block); }

// --- Results -------------------------------------------------------------------------------------------

constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000A);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);

constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040200);
constexpr HRESULT VFW_E_INVALIDSUBTYPE = static_cast<HRESULT>(0x80040201);
constexpr HRESULT VFW_E_NEED_OWNER = static_cast<HRESULT>(0x80040202);
constexpr HRESULT VFW_E_ENUM_OUT_OF_SYNC = static_cast<HRESULT>(0x80040203);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204);
constexpr HRESULT VFW_E_FILTER_ACTIVE = static_cast<HRESULT>(0x80040205);
constexpr HRESULT VFW_E_NO_TYPES = static_cast<HRESULT>(0x80040206);
constexpr HRESULT VFW_E_NO_ACCEPTABLE_TYPES = static_cast<HRESULT>(0x80040207);
constexpr HRESULT VFW_E_INVALID_DIRECTION = static_cast<HRESULT>(0x80040208);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209);
constexpr HRESULT VFW_E_NO_ALLOCATOR = static_cast<HRESULT>(0x8004020A);
constexpr HRESULT VFW_E_RUNTIME_ERROR = static_cast<HRESULT>(0x8004020B);
constexpr HRESULT VFW_E_BUFFER_NOTSET = static_cast<HRESULT>(0x8004020C);
constexpr HRESULT VFW_E_BUFFER_OVERFLOW = static_cast<HRESULT>(0x8004020D);
constexpr HRESULT VFW_E_BADALIGN = static_cast<HRESULT>(0x8004020E);
constexpr HRESULT VFW_E_ALREADY_COMMITTED = static_cast<HRESULT>(0x8004020F);
constexpr HRESULT VFW_E_BUFFERS_OUTSTANDING = static_cast<HRESULT>(0x80040210);
constexpr HRESULT VFW_E_NOT_COMMITTED = static_cast<HRESULT>(0x80040211);
constexpr HRESULT VFW_E_SIZENOTSET = static_cast<HRESULT>(0x80040212);
constexpr HRESULT VFW_E_NO_CLOCK = static_cast<HRESULT>(0x80040213);
constexpr HRESULT VFW_E_NO_SINK = static_cast<HRESULT>(0x80040214);
constexpr HRESULT VFW_E_NO_INTERFACE = static_cast<HRESULT>(0x80040215);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216);
constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217);
constexpr HRESULT VFW_E_CANNOT_RENDER = static_cast<HRESULT>(0x80040218);
constexpr HRESULT VFW_E_CHANGING_FORMAT = static_cast<HRESULT>(0x80040219);
constexpr HRESULT VFW_E_NOT_STOPPED = static_cast<HRESULT>(0x80040224);
constexpr HRESULT VFW_E_NOT_PAUSED = static_cast<HRESULT>(0x80040225);
constexpr HRESULT VFW_E_NOT_RUNNING = static_cast<HRESULT>(0x80040226);
constexpr HRESULT VFW_E_WRONG_STATE = static_cast<HRESULT>(0x80040227);
constexpr HRESULT VFW_E_START_TIME_AFTER_END = static_cast<HRESULT>(0x80040228);
constexpr HRESULT VFW_E_INVALID_RECT = static_cast<HRESULT>(0x80040229);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022A);
constexpr HRESULT VFW_E_SAMPLE_REJECTED = static_cast<HRESULT>(0x8004022B);
constexpr HRESULT VFW_E_SAMPLE_REJECTED_EOS = static_cast<HRESULT>(0x8004022C);
constexpr HRESULT VFW_E_DUPLICATE_NAME = static_cast<HRESULT>(0x8004022D);
constexpr HRESULT VFW_S_DUPLICATE_NAME = 0x0004022D;
constexpr HRESULT VFW_E_TIMEOUT = static_cast<HRESULT>(0x8004022E);
constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022F);
constexpr HRESULT VFW_E_ENUM_OUT_OF_RANGE = static_cast<HRESULT>(0x80040230);
constexpr HRESULT VFW_E_CIRCULAR_GRAPH = static_cast<HRESULT>(0x80040231);
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240);
constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = static_cast<HRESULT>(0x80040241);
constexpr HRESULT VFW_S_PARTIAL_RENDER = 0x00040242;
constexpr HRESULT VFW_E_FILE_TOO_SHORT = static_cast<HRESULT>(0x80040243);
constexpr HRESULT VFW_E_INVALID_CLSID = static_cast<HRESULT>(0x80040247);
constexpr HRESULT VFW_E_SAMPLE_TIME_NOT_SET = static_cast<HRESULT>(0x80040249);
constexpr HRESULT VFW_E_MEDIA_TIME_NOT_SET = static_cast<HRESULT>(0x80040251);
constexpr HRESULT VFW_E_NO_TIME_FORMAT_SET = static_cast<HRESULT>(0x80040252);
constexpr HRESULT VFW_E_NO_DECOMPRESSOR = static_cast<HRESULT>(0x80040255);
constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = static_cast<HRESULT>(0x80040256);
constexpr HRESULT VFW_S_VIDEO_NOT_RENDERED = 0x00040257;
constexpr HRESULT VFW_S_AUDIO_NOT_RENDERED = 0x00040258;
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x80040265);
constexpr HRESULT VFW_E_NO_TIME_FORMAT = static_cast<HRESULT>(0x80040268);
constexpr HRESULT VFW_S_NO_MORE_ITEMS = 0x00040103;

// --- Identifiers ---------------------------------------------------------------------------------------

constexpr GUID GUID_NULL = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};

// Interface ids of this layer.
constexpr IID IID_IMediaFilter = {0x62F5B756, 0x814A, 0x4F13, {0xB2, 0xBD, 0x5F, 0x37, 0x10, 0x90, 0x4A, 0xBD}};
constexpr IID IID_IBaseFilter = {0x0F8F4540, 0xCDDB, 0x4092, {0x85, 0x65, 0xEB, 0x2F, 0x88, 0x9F, 0x6A, 0xE4}};
constexpr IID IID_IReferenceClock = {0x622383A9, 0xBD1F, 0x489B, {0xA5, 0xD0, 0x90, 0xB5, 0x1C, 0x3B, 0x34, 0xFF}};
constexpr IID IID_IPin = {0x30737DF9, 0xE727, 0x4F0A, {0x9B, 0x03, 0x41, 0x47, 0x01, 0xE2, 0x70, 0x28}};
constexpr IID IID_IEnumPins = {0x0DD11BB0, 0x0CBC, 0x4AFE, {0x99, 0x1A, 0xC8, 0xE1, 0xCE, 0x24, 0x21, 0xB7}};
constexpr IID IID_IEnumMediaTypes = {0xCA1935E3, 0x6E7B, 0x4800, {0xB4, 0x0B, 0x0A, 0x1F, 0xD3, 0x43, 0x8C, 0x97}};
constexpr IID IID_IEnumFilters = {0xAED06B64, 0xB743, 0x4C7A, {0x94, 0x8D, 0x33, 0xBC, 0x19, 0xF0, 0xEB, 0x1A}};
constexpr IID IID_IMemAllocator = {0xD0F66596, 0x0442, 0x43D1, {0x9D, 0xED, 0x5D, 0x60, 0xB9, 0xA0, 0xC5, 0x18}};
constexpr IID IID_IMediaSample = {0xF02063BE, 0x8D24, 0x4DDC, {0x85, 0xF3, 0xE6, 0x7F, 0x68, 0x73, 0xB2, 0x7D}};
constexpr IID IID_IMemInputPin = {0x8923EA5E, 0x1B8F, 0x44BE, {0xAC, 0x54, 0x41, 0x8A, 0xDE, 0x5A, 0x5A, 0xCC}};
constexpr IID IID_IAsyncReader = {0x49B6F58D, 0x23C3, 0x409E, {0xA5, 0x43, 0x7E, 0xE5, 0xC1, 0x18, 0x14, 0xCE}};
constexpr IID IID_IFilterGraph = {0x2A7DC71E, 0x208D, 0x421B, {0x92, 0x29, 0x2F, 0x2B, 0xA6, 0xC6, 0x57, 0x8F}};
constexpr IID IID_IGraphBuilder = {0x921BF8A3, 0xED88, 0x449F, {0x91, 0xE4, 0xC2, 0xF0, 0x59, 0xFC, 0x57, 0xA9}};
constexpr IID IID_IMediaControl = {0xFB136AA7, 0x43D9, 0x4ACF, {0xB2, 0xD5, 0x51, 0xBE, 0xA6, 0x7E, 0x0D, 0x96}};
constexpr IID IID_IMediaEvent = {0x2D712DA1, 0xBE81, 0x429E, {0xB9, 0xD7, 0xDC, 0xF6, 0x15, 0x46, 0x12, 0x7B}};
constexpr IID IID_IMediaEventEx = {0xDA5F81D0, 0x9CBD, 0x40C3, {0x8C, 0xF0, 0x06, 0x45, 0x5A, 0x2D, 0x8C, 0xD2}};
constexpr IID IID_IMediaEventSink = {0x0F4524A8, 0x3AC9, 0x43B9, {0x8E, 0xE9, 0x65, 0x1C, 0x9C, 0xE9, 0x3C, 0xCC}};
constexpr IID IID_IMediaSeeking = {0x7DDDCEF2, 0xD4D1, 0x4C21, {0x88, 0x2C, 0xB6, 0x80, 0x89, 0x30, 0xFE, 0x03}};
constexpr IID IID_IMediaPosition = {0xCAA9C5A3, 0x0633, 0x4594, {0xA9, 0x42, 0x90, 0xAF, 0x48, 0x23, 0x9B, 0xA4}};
constexpr IID IID_IBasicAudio = {0x1AB4FC74, 0x347E, 0x4B79, {0xA4, 0xFD, 0x0C, 0xB6, 0xFC, 0x94, 0x19, 0x04}};
constexpr IID IID_IBasicVideo = {0x78D0DD1E, 0x7BC5, 0x487D, {0xB6, 0xD9, 0x87, 0x22, 0x47, 0x44, 0x31, 0xFA}};
constexpr IID IID_IVideoWindow = {0x86B7C236, 0x81A2, 0x4AEF, {0x81, 0x10, 0x13, 0x0D, 0x1B, 0x9E, 0x78, 0xEE}};
constexpr IID IID_IQualityControl = {0xD5C37210, 0xD8CD, 0x42DF, {0x92, 0x57, 0xB0, 0x90, 0xBE, 0x75, 0xEE, 0x2E}};
constexpr IID IID_IClassFactory = {0xB22BF95E, 0x7BBD, 0x4205, {0x91, 0x63, 0xE7, 0x99, 0x66, 0x58, 0xAB, 0x98}};
constexpr IID IID_IAMovieSetup = {0x97716A12, 0x6D74, 0x4081, {0xB6, 0x36, 0xE5, 0x06, 0xE4, 0xEE, 0xB1, 0x08}};

// The subtype GUID of a FourCC or a sound format tag: the code in the first field, a fixed tail.
constexpr GUID FourCCGuid(DWORD code) {
  return GUID{code, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}
// True when the GUID has the FourCC form; the code is then its first field.
constexpr bool IsFourCCGuid(const GUID& guid) {
  const GUID tail = FourCCGuid(guid.Data1);
  return IsEqualGUID(tail, guid);
}
constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
  return static_cast<DWORD>(static_cast<uint8_t>(a)) | (static_cast<DWORD>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<DWORD>(static_cast<uint8_t>(c)) << 16) | (static_cast<DWORD>(static_cast<uint8_t>(d)) << 24);
}

// Major types.
constexpr GUID MEDIATYPE_Stream = {0x03899EA6, 0x62DE, 0x4B8D, {0xAF, 0x05, 0x0B, 0x66, 0xB3, 0x91, 0xC5, 0x62}};
constexpr GUID MEDIATYPE_Video = FourCCGuid(MakeFourCC('v', 'i', 'd', 's'));
constexpr GUID MEDIATYPE_Audio = FourCCGuid(MakeFourCC('a', 'u', 'd', 's'));

// Byte-stream subtypes: the container a source offers.
constexpr GUID MEDIASUBTYPE_Avi = {0x8DD0B434, 0xA2CA, 0x425C, {0x8D, 0x9D, 0xF6, 0xA0, 0x65, 0x54, 0x1D, 0x60}};
constexpr GUID MEDIASUBTYPE_WAVE = {0xC650600B, 0xA311, 0x4F16, {0xA0, 0x3B, 0x10, 0xAA, 0x01, 0x63, 0xCA, 0x0F}};
constexpr GUID MEDIASUBTYPE_MPEG1Audio = {0xA708DD13, 0x18A8, 0x4E02, {0xA7, 0x32, 0x0C, 0x50, 0x83, 0xA0, 0x18, 0x9C}};
constexpr GUID MEDIASUBTYPE_MPEG1System = {0x39621EC8, 0x5848, 0x446A, {0x9A, 0xCA, 0x0D, 0xA9, 0x99, 0x20, 0xAE, 0x0C}};
constexpr GUID MEDIASUBTYPE_MPEG1Video = {0x93B7BB42, 0xA79B, 0x4D84, {0xB9, 0x6B, 0x50, 0xF0, 0x61, 0xA1, 0xC3, 0x54}};
constexpr GUID MEDIASUBTYPE_MPEG2_PROGRAM = {0x51301AA1, 0xEE27, 0x4660, {0x87, 0xE9, 0xB9, 0x45, 0xE6, 0x46, 0xAB, 0x6D}};
constexpr GUID MEDIASUBTYPE_Flv = {0xCBB8A4EE, 0x53AE, 0x47D0, {0xB5, 0x0D, 0xDB, 0x35, 0x02, 0x0D, 0xD0, 0x19}};
constexpr GUID MEDIASUBTYPE_Asf = {0x6B6D0801, 0x9ADA, 0x11D0, {0xA5, 0x20, 0x00, 0xA0, 0xD1, 0x01, 0x29, 0xC0}};

// Decoded subtypes: 32-bit pixels (blue, green, red, unused; rows top-down), planar and packed YUV, and
// interleaved sound samples (integer PCM and 32-bit float by their format tags).
constexpr GUID MEDIASUBTYPE_RGB32 = {0x4990361D, 0x77C0, 0x4557, {0xBC, 0xA5, 0xD5, 0xA1, 0x7A, 0xA1, 0x09, 0x33}};
constexpr GUID MEDIASUBTYPE_I420 = FourCCGuid(MakeFourCC('I', '4', '2', '0'));
constexpr GUID MEDIASUBTYPE_YV12 = FourCCGuid(MakeFourCC('Y', 'V', '1', '2'));
constexpr GUID MEDIASUBTYPE_NV12 = FourCCGuid(MakeFourCC('N', 'V', '1', '2'));
constexpr GUID MEDIASUBTYPE_YUY2 = FourCCGuid(MakeFourCC('Y', 'U', 'Y', '2'));
constexpr WORD WAVE_FORMAT_PCM = 0x0001;
constexpr WORD WAVE_FORMAT_IEEE_FLOAT = 0x0003;
constexpr GUID MEDIASUBTYPE_PCM = FourCCGuid(WAVE_FORMAT_PCM);
constexpr GUID MEDIASUBTYPE_IEEE_FLOAT = FourCCGuid(WAVE_FORMAT_IEEE_FLOAT);

// Format block types.
constexpr GUID FORMAT_None = {0x4F45C4FA, 0x28E6, 0x4E56, {0xBA, 0xC3, 0x89, 0x53, 0x56, 0xAA, 0x73, 0x8A}};
constexpr GUID FORMAT_VideoInfo = {0xDEB6FB05, 0xADA9, 0x4A7E, {0xB7, 0xFE, 0x53, 0x88, 0xF5, 0xB1, 0x71, 0x52}};
constexpr GUID FORMAT_WaveFormatEx = {0x1A5AFAE3, 0x6062, 0x4C8E, {0xA0, 0x9B, 0xE3, 0x0D, 0xEF, 0xA5, 0xCC, 0xEC}};

// Time formats of IMediaSeeking; TIME_FORMAT_NONE is GUID_NULL.
constexpr GUID TIME_FORMAT_NONE = GUID_NULL;
constexpr GUID TIME_FORMAT_MEDIA_TIME = {0x7A2AD17D, 0x5041, 0x421E, {0x89, 0x7F, 0x9F, 0xCB, 0x3A, 0x67, 0xCE, 0x50}};
constexpr GUID TIME_FORMAT_FRAME = {0x3B7F0E97, 0xB653, 0x4A72, {0x81, 0x69, 0xFB, 0xC9, 0xBF, 0xF1, 0x16, 0x9F}};
constexpr GUID TIME_FORMAT_SAMPLE = {0xB6C24C0F, 0xF0E2, 0x4C0A, {0xAC, 0xEB, 0x3C, 0x14, 0x5F, 0x59, 0x05, 0x53}};
constexpr GUID TIME_FORMAT_BYTE = {0x95E4B8BC, 0x2903, 0x44C4, {0xB3, 0xB3, 0xFA, 0x1F, 0x23, 0x57, 0x2B, 0x40}};
constexpr GUID TIME_FORMAT_FIELD = {0x96345FD5, 0x40A2, 0x42D5, {0x9D, 0x30, 0xF2, 0xD9, 0x53, 0xB1, 0x37, 0x56}};

// --- Structures ----------------------------------------------------------------------------------------

class IUnknown;
class IPin;
class IBaseFilter;
class IFilterGraph;
class IMediaSample;
class IMemAllocator;
class IReferenceClock;

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;     // unused; always null here
  ULONG cbFormat;
  BYTE* pbFormat;     // CoTaskMemAlloc'ed, cbFormat bytes, or null
};

// Frees a media type's format block (not the structure).
inline void FreeMediaType(AM_MEDIA_TYPE& mt) {
  if (mt.pbFormat != nullptr) CoTaskMemFree(mt.pbFormat);
  mt.pbFormat = nullptr;
  mt.cbFormat = 0;
}
// Frees a media type that was allocated with CoTaskMemAlloc (IEnumMediaTypes::Next hands out such).
inline void DeleteMediaType(AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return;
  FreeMediaType(*mt);
  CoTaskMemFree(mt);
}

#pragma pack(push, 1)
// A sound format; a codec's extra data of cbSize bytes follows it in the format block.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#pragma pack(pop)

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// A picture format: biCompression holds the FourCC (or 0 for uncompressed RGB); a codec's extra data
// follows the header, and biSize counts it (40 + extra bytes).
struct VIDEO_BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;  // 0 when the rate is not constant or not known
  VIDEO_BITMAPINFOHEADER bmiHeader;
};

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

constexpr int MAX_PIN_NAME = 128;
constexpr int MAX_FILTER_NAME = 128;

struct PIN_INFO {
  IBaseFilter* pFilter;  // with a reference the caller releases
  PIN_DIRECTION dir;
  char16_t achName[MAX_PIN_NAME];
};

struct FILTER_INFO {
  char16_t achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  // with a reference the caller releases, or null
};

struct ALLOCATOR_PROPERTIES {
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
};

// GetBuffer flags.
constexpr DWORD AM_GBF_PREVFRAMESKIPPED = 1;
constexpr DWORD AM_GBF_NOTASYNCPOINT = 2;
constexpr DWORD AM_GBF_NOWAIT = 4;

// Seeking capabilities and SetPositions flags.
enum : DWORD {
  AM_SEEKING_CanSeekAbsolute = 0x1,
  AM_SEEKING_CanSeekForwards = 0x2,
  AM_SEEKING_CanSeekBackwards = 0x4,
  AM_SEEKING_CanGetCurrentPos = 0x8,
  AM_SEEKING_CanGetStopPos = 0x10,
  AM_SEEKING_CanGetDuration = 0x20,
  AM_SEEKING_CanPlayBackwards = 0x40,
  AM_SEEKING_CanDoSegments = 0x80,
  AM_SEEKING_Source = 0x100,
};
enum : DWORD {
  AM_SEEKING_NoPositioning = 0,
  AM_SEEKING_AbsolutePositioning = 1,
  AM_SEEKING_RelativePositioning = 2,
  AM_SEEKING_IncrementalPositioning = 3,
  AM_SEEKING_PositioningBitsMask = 3,
  AM_SEEKING_SeekToKeyFrame = 4,
  AM_SEEKING_ReturnTime = 8,
  AM_SEEKING_Segment = 0x10,
  AM_SEEKING_NoFlush = 0x20,
};

// Quality messages (a renderer telling upstream that it runs late); filters here may ignore them.
struct Quality {
  int Type;  // 0 famine, 1 flood
  LONG Proportion;
  REFERENCE_TIME Late;
  REFERENCE_TIME TimeStamp;
};

// --- Event codes -------------------------------------------------------------------------------------------

constexpr LONG EC_COMPLETE = 0x01;
constexpr LONG EC_USERABORT = 0x02;
constexpr LONG EC_ERRORABORT = 0x03;
constexpr LONG EC_TIME = 0x04;
constexpr LONG EC_REPAINT = 0x05;
constexpr LONG EC_STREAM_ERROR_STOPPED = 0x06;
constexpr LONG EC_STREAM_ERROR_STILLPLAYING = 0x07;
constexpr LONG EC_ERROR_STILLPLAYING = 0x08;
constexpr LONG EC_VIDEO_SIZE_CHANGED = 0x0A;
constexpr LONG EC_QUALITY_CHANGE = 0x0B;
constexpr LONG EC_SHUTTING_DOWN = 0x0C;
constexpr LONG EC_CLOCK_CHANGED = 0x0D;
constexpr LONG EC_PAUSED = 0x0E;
constexpr LONG EC_WINDOW_DESTROYED = 0x15;
constexpr LONG EC_STARVATION = 0x17;
constexpr LONG EC_STEP_COMPLETE = 0x24;

// --- Interfaces --------------------------------------------------------------------------------------------

// Answered under IID_IPersist (ObjIdl.h).
class IPersist : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* classId) = 0;

 protected:
  ~IPersist() = default;
};

// What a clock wakes when an advised time comes.
class IClockSignal {
 public:
  virtual void Signal() = 0;

 protected:
  ~IClockSignal() = default;
};

class IReferenceClock : public IUnknown {
 public:
  // The clock's time; it only grows.
  virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
  // Signals once when the clock reaches baseTime + streamTime (at once when it already has). The signal
  // must stay alive until it fired or Unadvise returned.
  virtual HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, IClockSignal* signal,
                             DWORD_PTR* cookie) = 0;
  virtual HRESULT Unadvise(DWORD_PTR cookie) = 0;

 protected:
  ~IReferenceClock() = default;
};

class IEnumPins;
class IEnumMediaTypes;
class IEnumFilters;

class IMediaFilter : public IPersist {
 public:
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  // Runs with stream time 0 at the clock's time start.
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  // VFW_S_STATE_INTERMEDIATE while a transition is still completing after waiting up to timeoutMs.
  virtual HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) = 0;
  virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
  virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;

 protected:
  ~IMediaFilter() = default;
};

class IBaseFilter : public IMediaFilter {
 public:
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
  // The pin whose name equals the id.
  virtual HRESULT FindPin(const char16_t* id, IPin** pin) = 0;
  virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
  // The graph tells the filter that it joined (graph and name) or left (null, null). The filter keeps no
  // reference to the graph.
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, const char16_t* name) = 0;

 protected:
  ~IBaseFilter() = default;
};

class IPin : public IUnknown {
 public:
  // On an output pin: connects to the input pin, with the media type when it is given (complete) or with
  // one the two pins agree on.
  virtual HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) = 0;
  // On an input pin: the output pin proposes the connection with this type.
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT EnumMediaTypes(IEnumMediaTypes** types) = 0;
  // Stream control, downstream: called on input pins by the upstream filter's streaming thread.
  virtual HRESULT EndOfStream() = 0;
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;

 protected:
  ~IPin() = default;
};

class IEnumPins : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumPins** clone) = 0;

 protected:
  ~IEnumPins() = default;
};

class IEnumMediaTypes : public IUnknown {
 public:
  // Each type is CoTaskMemAlloc'ed; free it with DeleteMediaType.
  virtual HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumMediaTypes** clone) = 0;

 protected:
  ~IEnumMediaTypes() = default;
};

class IEnumFilters : public IUnknown {
 public:
  virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFilters** clone) = 0;

 protected:
  ~IEnumFilters() = default;
};

class IMediaSample : public IUnknown {
 public:
  virtual HRESULT GetPointer(BYTE** buffer) = 0;
  virtual LONG GetSize() = 0;
  // S_OK with both times; VFW_E_SAMPLE_TIME_NOT_SET when the sample carries none.
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) = 0;
  // Null start clears the times.
  virtual HRESULT SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) = 0;
  virtual HRESULT IsSyncPoint() = 0;  // S_OK or S_FALSE
  virtual HRESULT SetSyncPoint(BOOL sync) = 0;
  virtual HRESULT IsPreroll() = 0;
  virtual HRESULT SetPreroll(BOOL preroll) = 0;
  virtual LONG GetActualDataLength() = 0;
  virtual HRESULT SetActualDataLength(LONG length) = 0;
  // S_FALSE and null when the type has not changed since the last sample.
  virtual HRESULT GetMediaType(AM_MEDIA_TYPE** mt) = 0;
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT IsDiscontinuity() = 0;
  virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
  virtual HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) = 0;
  virtual HRESULT SetMediaTime(const LONGLONG* start, const LONGLONG* end) = 0;

 protected:
  ~IMediaSample() = default;
};

class IMemAllocator : public IUnknown {
 public:
  virtual HRESULT SetProperties(const ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) = 0;
  virtual HRESULT Commit() = 0;
  // Wakes every waiting GetBuffer (VFW_E_NOT_COMMITTED); samples still out come back as they are released.
  virtual HRESULT Decommit() = 0;
  // Blocks while every buffer is out, unless flags hold AM_GBF_NOWAIT.
  virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) = 0;
  // Called by a sample when its last reference goes.
  virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;

 protected:
  ~IMemAllocator() = default;
};

class IMemInputPin : public IUnknown {
 public:
  virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
  virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
  virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) = 0;
  // May block (a renderer waits for the sample's time). S_FALSE: send no more until a flush or new run.
  virtual HRESULT Receive(IMediaSample* sample) = 0;
  virtual HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
  virtual HRESULT ReceiveCanBlock() = 0;

 protected:
  ~IMemInputPin() = default;
};

// Random access to a byte stream, offered by a source's output pin to a pulling parser.
class IAsyncReader : public IUnknown {
 public:
  virtual HRESULT RequestAllocator(IMemAllocator* preferred, const ALLOCATOR_PROPERTIES* props,
                                   IMemAllocator** actual) = 0;
  // Queues a read into the sample: its start and stop times are the byte positions × UNITS.
  virtual HRESULT Request(IMediaSample* sample, DWORD_PTR user) = 0;
  virtual HRESULT WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) = 0;
  virtual HRESULT SyncReadAligned(IMediaSample* sample) = 0;
  // Reads length bytes at the position: S_OK, S_FALSE when the end came first, E_PENDING when the data is
  // not there yet, an error otherwise.
  virtual HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) = 0;
  virtual HRESULT Length(LONGLONG* total, LONGLONG* available) = 0;
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;

 protected:
  ~IAsyncReader() = default;
};

class IFilterGraph : public IUnknown {
 public:
  // The graph takes a reference; a name already in use gets a number appended (VFW_S_DUPLICATE_NAME).
  virtual HRESULT AddFilter(IBaseFilter* filter, const char16_t* name) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
  virtual HRESULT FindFilterByName(const char16_t* name, IBaseFilter** filter) = 0;
  virtual HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* mt) = 0;
  virtual HRESULT Reconnect(IPin* pin) = 0;
  virtual HRESULT Disconnect(IPin* pin) = 0;
  virtual HRESULT SetDefaultSyncSource() = 0;

 protected:
  ~IFilterGraph() = default;
};

class IGraphBuilder : public IFilterGraph {
 public:
  // Connects the two pins, with filters in between when they do not connect directly.
  virtual HRESULT Connect(IPin* output, IPin* input) = 0;
  // Completes the chain from an output pin to renderers: the graph's own filters first, then the
  // built-in and registered filters by merit.
  virtual HRESULT Render(IPin* output) = 0;
  virtual HRESULT RenderFile(const char16_t* file, const char16_t* playList) = 0;
  virtual HRESULT AddSourceFilter(const char16_t* file, const char16_t* filterName, IBaseFilter** filter) = 0;
  virtual HRESULT Abort() = 0;

 protected:
  ~IGraphBuilder() = default;
};

class IMediaControl : public IUnknown {
 public:
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
  virtual HRESULT RenderFile(const char16_t* file) = 0;
  virtual HRESULT StopWhenReady() = 0;

 protected:
  ~IMediaControl() = default;
};

class IMediaEvent : public IUnknown {
 public:
  // The next event, waiting up to timeoutMs; E_ABORT when none came.
  virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
  virtual HRESULT WaitForCompletion(LONG timeoutMs, LONG* code) = 0;
  virtual HRESULT CancelDefaultHandling(LONG code) = 0;
  virtual HRESULT RestoreDefaultHandling(LONG code) = 0;
  virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;

 protected:
  ~IMediaEvent() = default;
};

class IMediaEventEx : public IMediaEvent {
 public:
  // Posts the message (wParam 0, lParam instanceData) to the window whenever an event is queued; a null
  // window stops the posting.
  virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) = 0;
  virtual HRESULT SetNotifyFlags(LONG flags) = 0;
  virtual HRESULT GetNotifyFlags(LONG* flags) = 0;

 protected:
  ~IMediaEventEx() = default;
};

// How filters report to the graph; any thread may call it.
class IMediaEventSink : public IUnknown {
 public:
  virtual HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;

 protected:
  ~IMediaEventSink() = default;
};

class IMediaSeeking : public IUnknown {
 public:
  virtual HRESULT GetCapabilities(DWORD* capabilities) = 0;
  virtual HRESULT CheckCapabilities(DWORD* capabilities) = 0;
  virtual HRESULT IsFormatSupported(const GUID* format) = 0;
  virtual HRESULT QueryPreferredFormat(GUID* format) = 0;
  virtual HRESULT GetTimeFormat(GUID* format) = 0;
  virtual HRESULT IsUsingTimeFormat(const GUID* format) = 0;
  virtual HRESULT SetTimeFormat(const GUID* format) = 0;
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
  virtual HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                    const GUID* sourceFormat) = 0;
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
  virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
  virtual HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) = 0;
  virtual HRESULT SetRate(double rate) = 0;
  virtual HRESULT GetRate(double* rate) = 0;
  virtual HRESULT GetPreroll(LONGLONG* preroll) = 0;

 protected:
  ~IMediaSeeking() = default;
};

// Seeking in seconds, as the automation interface of the graph offers it.
class IMediaPosition : public IUnknown {
 public:
  virtual HRESULT get_Duration(REFTIME* length) = 0;
  virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
  virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
  virtual HRESULT get_StopTime(REFTIME* time) = 0;
  virtual HRESULT put_StopTime(REFTIME time) = 0;
  virtual HRESULT get_PrerollTime(REFTIME* time) = 0;
  virtual HRESULT put_PrerollTime(REFTIME time) = 0;
  virtual HRESULT put_Rate(double rate) = 0;
  virtual HRESULT get_Rate(double* rate) = 0;
  virtual HRESULT CanSeekForward(LONG* canSeek) = 0;   // OATRUE or OAFALSE
  virtual HRESULT CanSeekBackward(LONG* canSeek) = 0;

 protected:
  ~IMediaPosition() = default;
};

class IBasicAudio : public IUnknown {
 public:
  // Hundredths of a decibel, -10000 (silence) to 0 (full).
  virtual HRESULT put_Volume(LONG volume) = 0;
  virtual HRESULT get_Volume(LONG* volume) = 0;
  // -10000 (left only) to 10000 (right only).
  virtual HRESULT put_Balance(LONG balance) = 0;
  virtual HRESULT get_Balance(LONG* balance) = 0;

 protected:
  ~IBasicAudio() = default;
};

class IBasicVideo : public IUnknown {
 public:
  virtual HRESULT get_AvgTimePerFrame(REFTIME* seconds) = 0;
  virtual HRESULT get_VideoWidth(LONG* width) = 0;
  virtual HRESULT get_VideoHeight(LONG* height) = 0;
  virtual HRESULT GetVideoSize(LONG* width, LONG* height) = 0;
  virtual HRESULT SetSourcePosition(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual HRESULT GetSourcePosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
  virtual HRESULT SetDefaultSourcePosition() = 0;
  virtual HRESULT SetDestinationPosition(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual HRESULT GetDestinationPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
  virtual HRESULT SetDefaultDestinationPosition() = 0;
  // The picture shown last, as a VIDEO_BITMAPINFOHEADER (32 bits, rows bottom-up) followed by its pixels.
  // With a null buffer, *bufferSize receives the size needed; E_OUTOFMEMORY when it is too small;
  // E_UNEXPECTED before the first picture.
  virtual HRESULT GetCurrentImage(LONG* bufferSize, LONG* buffer) = 0;

 protected:
  ~IBasicVideo() = default;
};

class IVideoWindow : public IUnknown {
 public:
  virtual HRESULT put_Caption(const char16_t* caption) = 0;
  virtual HRESULT put_WindowStyle(LONG style) = 0;
  virtual HRESULT get_WindowStyle(LONG* style) = 0;
  virtual HRESULT put_AutoShow(LONG autoShow) = 0;
  virtual HRESULT get_AutoShow(LONG* autoShow) = 0;
  virtual HRESULT put_Visible(LONG visible) = 0;
  virtual HRESULT get_Visible(LONG* visible) = 0;
  // The video window becomes a child of the owner window (null: a top-level window of its own).
  virtual HRESULT put_Owner(OAHWND owner) = 0;
  virtual HRESULT get_Owner(OAHWND* owner) = 0;
  // Mouse and key messages over the video are posted to this window, with client coordinates of it.
  virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
  virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
  virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
  virtual HRESULT put_BorderColor(LONG color) = 0;
  virtual HRESULT get_BorderColor(LONG* color) = 0;
  virtual HRESULT HideCursor(LONG hide) = 0;
  virtual HRESULT IsCursorHidden(LONG* hidden) = 0;

 protected:
  ~IVideoWindow() = default;
};

class IQualityControl : public IUnknown {
 public:
  virtual HRESULT Notify(IBaseFilter* self, Quality quality) = 0;
  virtual HRESULT SetSink(IQualityControl* sink) = 0;

 protected:
  ~IQualityControl() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// A filter that registers itself.
class IAMovieSetup : public IUnknown {
 public:
  virtual HRESULT Register() = 0;
  virtual HRESULT Unregister() = 0;

 protected:
  ~IAMovieSetup() = default;
};
