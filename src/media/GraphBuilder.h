// Graph building by file type: a media file's kind from its extension, a graph with the program's own
// source over a TStream (or the file rendered by name), the decoders the kind needs, and the rest of the
// chain by intelligent connect. Also the conversions between media time and hours, minutes and seconds.
//
// Decoder libraries: the ASF decoder library "libquarnel.so" (export QarvCreateDecoder) and the optional
// MPEG decoder library "libMPEGDecoder.so" (exports CreateVideoDecoder, CreateAudioDecoder) are loaded
// only by their absolute path in the program folder, each tried once per process.
//
// Media time: signed 64-bit counts of 100 ns. User-interface thread only, except CFileStream, which the
// source's readers call from their threads.
#pragma once

#include "platform/dshow/AsyncReader.h"
#include "platform/dshow/DShow.h"
#include "platform/rtl/Classes.h"

#include <QString>

#include <memory>
#include <mutex>

// Media kinds by extension.
enum : int { mkUnknown = 0, mkAvi = 1, mkMpeg = 2, mkAsf = 3, mkWave = 4, mkMp3 = 5, mkFlv = 6 };

// Error ids of the builders: resource strings.
constexpr int SResFileTypeUnknown = 32018;
constexpr int SResCannotCreateReader = 32019;
constexpr int SResFileNotValid = 32027;
constexpr int SResFileDoesNotExist = 31783;

// The kind of the file name's extension (its dot included, in lower case, compared exactly).
int GetMediaKind(const QString& fileName);
// The stream subtype the program's source offers for a kind (GUID_NULL for MPEG: the splitter probes).
GUID MediaKindSubtype(int kind);

// The byte stream of the program's source over a TStream (owned or not).
class CFileStream : public CAsyncStream {
 public:
  CFileStream(TStream* stream, bool ownsStream);
  ~CFileStream() override;

  HRESULT SetPointer(LONGLONG position) override;
  // Reads until the count is in or the stream ends (a stream Read of 0). A stream Read of -1 is E_PENDING
  // (data not there yet) and of -2 E_FAIL, both with the bytes read before it.
  HRESULT Read(BYTE* buffer, DWORD count, BOOL align, DWORD* bytesRead) override;
  LONGLONG Size(LONGLONG* available) override;
  DWORD Alignment() override { return 1; }
  void Lock() override { FLock.lock(); }
  void Unlock() override { FLock.unlock(); }

 private:
  TStream* FStream;
  std::recursive_mutex FLock;
  LONGLONG FSize;
  bool FOwnsStream;
};

// The program's source filter: one output pin "Output" offering MEDIATYPE_Stream with the subtype.
class CFileReader : public CAsyncReader, public IAMovieSetup {
 public:
  // Takes the stream (its reader deletes it when the filter goes).
  CFileReader(CFileStream* stream, const CMediaType& mt, HRESULT* hr);

  HRESULT QueryInterface(const IID& iid, void** object) override { return GetOwner()->QueryInterface(iid, object); }
  ULONG AddRef() override { return GetOwner()->AddRef(); }
  ULONG Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;
  // Never registered: both succeed and do nothing.
  HRESULT Register() override { return S_OK; }
  HRESULT Unregister() override { return S_OK; }
};

// A graph for a sound: the kind from the name, the stream read through the program's source (it stays
// the caller's). On return the slot holds the graph (released by the caller, also after a failure) or
// null; the error id is 0, 32018 or 32019.
HRESULT BuildAudioGraph(const QString& fileName, TStream* stream, IFilterGraph** graph, int* errorId);
// A graph for a film. With a decode mode, the file opens through the content-file opener and the
// program's source reads it; with decode mode 0 the file is rendered by name. A stream given (owned from
// then on) is read in place of the named file; the name still gives the kind.
HRESULT BuildVideoGraph(const QString& fileName, int decodeMode, int* errorId, IFilterGraph** graph,
                        std::unique_ptr<TStream> stream = nullptr);

// AddFilter with the name, then releases the caller's reference to the filter. E_FAIL for a null filter.
HRESULT AddNamedFilter(IFilterGraph* graph, IBaseFilter* filter, const QString& name);
// The ASF decoder library's filter as "WM_Decode_Filter"; 0 when there is none.
HRESULT AddAsfDecoderFilter(IFilterGraph* graph);
// The MPEG decoders (the library's, else the graph's own by class id) and the MPEG-2 splitter. Always 0.
HRESULT AddMpegDecoderFilters(IFilterGraph* graph);
// The filter's pin at the index (from 0), with one reference, or null.
IPin* GetFilterPin(IBaseFilter* filter, int index);
// Frees both decoder libraries when they were loaded; the next use tries them again. The ASF decoder
// library stays loaded (and tried) while its DllCanUnloadNow says that a filter or a lock of it lives.
void FreeDecoderLibraries();
// The folder the decoder libraries are looked for in: the program folder unless a test set another.
void SetDecoderLibraryFolder(const QString& folder);
QString DecoderLibraryFolder();

void MediaTimeToHms(int64_t time, int& hours, int& minutes, int& seconds);
int64_t HmsToMediaTime(int hours, int minutes, int seconds);
