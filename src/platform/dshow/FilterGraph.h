// The graph manager and the built-in filters, made by class id as the platform's object creation would.
//
// CLSID_FilterGraph gives the graph (IFilterGraph, IGraphBuilder, IMediaControl, IMediaEventEx,
// IMediaEventSink, IMediaSeeking, IMediaPosition, IBasicAudio, and IBasicVideo and IVideoWindow when it
// renders video). The built-in filters, over FFmpeg: the file source that RenderFile uses, splitters for
// AVI, WAVE, MPEG audio, FLV and MPEG program and elementary streams, a video and an audio decoder, the
// audio renderer and the video renderer. Intelligent connect tries the graph's own filters first, then
// the classes below by merit.
//
// Threads: make and drive graphs on the user-interface thread (the video renderer's window lives there);
// the graph's events come back as window messages posted to the notify window.
#pragma once

#include "platform/dshow/DShow.h"

#include <functional>
#include <string>
#include <vector>

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

constexpr CLSID CLSID_FilterGraph = {0x038DE90D, 0xE4B1, 0x4B52, {0xAB, 0xA8, 0xD0, 0xA2, 0xE3, 0xE4, 0xCB, 0x9B}};
constexpr CLSID CLSID_SystemClock = {0x413FCA7D, 0x6BB8, 0x44AA, {0xBE, 0x57, 0xE5, 0x00, 0x5D, 0xE3, 0xFA, 0x32}};
constexpr CLSID CLSID_AsyncFileSource = {0x89EE4E60, 0xCDC4, 0x4B24, {0x9B, 0x25, 0xC3, 0xDB, 0x60, 0x37, 0x00, 0x1C}};
constexpr CLSID CLSID_AviSplitter = {0x10A4470D, 0x9615, 0x4C7C, {0x97, 0x8E, 0x5E, 0xD3, 0x6C, 0xDE, 0x59, 0xF3}};
constexpr CLSID CLSID_WaveSplitter = {0xB2CE5DC7, 0x8579, 0x4643, {0x8A, 0x7C, 0x73, 0x72, 0xCA, 0x87, 0x2B, 0x9E}};
constexpr CLSID CLSID_MpegAudioSplitter = {0x3A67A682, 0x12AC, 0x4FA7, {0xA1, 0x67, 0x24, 0xB5, 0x56, 0xF7, 0x75, 0xF9}};
constexpr CLSID CLSID_FlvSplitter = {0x684E2105, 0xCD12, 0x4AE6, {0x92, 0xFA, 0x02, 0x52, 0xEA, 0x60, 0xD0, 0x62}};
// The MPEG program-stream splitter (also MPEG-1/2 elementary video), and the video and audio decoders:
// the class ids the program's graph builder asks for by number.
constexpr CLSID CLSID_MPEG2Splitter = {0x3AE86B20, 0x7BE8, 0x11D1, {0xAB, 0xE6, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
constexpr CLSID CLSID_VideoDecoder = {0xCC3D2005, 0x9A4A, 0x409D, {0xAA, 0x9E, 0xC9, 0xBF, 0xF2, 0x75, 0x55, 0x88}};
constexpr CLSID CLSID_AudioDecoder = {0x8F2C5B90, 0xA813, 0x409D, {0xBF, 0xF7, 0xB6, 0x99, 0x33, 0x4E, 0x5B, 0xD9}};
constexpr CLSID CLSID_AudioRenderer = {0x51F0868F, 0x0415, 0x4842, {0x89, 0x13, 0x0B, 0x62, 0x0C, 0x5C, 0x57, 0xB5}};
constexpr CLSID CLSID_VideoRenderer = {0x5326BDFA, 0x9A62, 0x4AA1, {0x84, 0x0B, 0x07, 0x5A, 0x77, 0x0D, 0x34, 0x53}};

// Makes the object of the class and answers the interface: the graph, the system clock or a filter
// class of the table below. REGDB_E_CLASSNOTREG for an unknown class, CLASS_E_NOAGGREGATION with an outer
// object.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object);

// A filter class that intelligent connect may use: what its input pins take (major type and subtype,
// GUID_NULL for any subtype), how much it is preferred, and how it is made.
struct TFilterClass {
  CLSID clsid;
  std::u16string name;
  DWORD merit = 0;
  std::vector<std::pair<GUID, GUID>> inputTypes;
  // Makes a new filter with one reference.
  std::function<HRESULT(IBaseFilter** filter)> create;
};

// The built-in classes and those registered here, by merit (highest first), then the outside filters of
// the user's registry (FilterRegistry.h) by merit, each made by the library its entry names. A class
// registered here with the id of another replaces it; an outside entry with a known id is not used.
std::vector<TFilterClass> FilterClasses();
void RegisterFilterClass(TFilterClass filterClass);
void UnregisterFilterClass(const CLSID& clsid);
