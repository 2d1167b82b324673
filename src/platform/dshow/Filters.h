// The built-in filters' makers (implementation files only), each returning a new filter with one
// reference, and the renderers' shared parts the graph asks for.
#pragma once

#include "platform/dshow/DShow.h"

#include <string>

HRESULT CreateAviSplitter(IBaseFilter** filter);
HRESULT CreateWaveSplitter(IBaseFilter** filter);
HRESULT CreateMpegAudioSplitter(IBaseFilter** filter);
HRESULT CreateFlvSplitter(IBaseFilter** filter);
HRESULT CreateMpeg2Splitter(IBaseFilter** filter);
HRESULT CreateVideoDecoder(IBaseFilter** filter);
HRESULT CreateAudioDecoder(IBaseFilter** filter);
HRESULT CreateAudioRenderer(IBaseFilter** filter);
HRESULT CreateVideoRenderer(IBaseFilter** filter);
// The source of RenderFile: the file through FFmpeg's "file:" protocol alone (no other protocol may
// open), offering a byte stream whose subtype a probe of its first bytes decides.
HRESULT CreateFileSource(const std::u16string& path, IBaseFilter** filter);
