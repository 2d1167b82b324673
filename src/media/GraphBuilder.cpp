/*
 * Builds DirectShow graphs for sounds and films and converts their times. The file name's
 * extension gives a kind, which selects the stream subtype and the extra decoders. Data then comes
 * either from a TStream wrapped in CFileStream and CFileReader or, for a film with neither stream
 * nor decode mode, from the file rendered by name. Decoders go into the graph before rendering,
 * because intelligent connect tries filters already there first. The library handles and their
 * export pointers are shared, unlocked state that must be set and cleared together.
 */
#include "media/GraphBuilder.h"

#include "common/DecCrcStream.h"
#include "common/Utils.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/shell/Shell.h"

#include <QFileInfo>

namespace {

// The extension constants of the kinds.
struct TKindExtension {
  const char* extension;
  int kind;
};
// Entries must be in lower case with their dot, since GetMediaKind lowers only the name it looks
// up.
constexpr TKindExtension kExtensions[] = {
    {".avi", mkAvi},  {".mpeg", mkMpeg}, {".mpg", mkMpeg}, {".m2v", mkMpeg}, {".m1v", mkMpeg}, {".wmv", mkAsf},
    {".wma", mkAsf},  {".asf", mkAsf},   {".wav", mkWave}, {".mp3", mkMp3}, {".flv", mkFlv},
};

using TCreateFilter = IBaseFilter* (*)();

// One decoder library: tried once, kept until FreeDecoderLibraries.
struct TDecoderLibrary {
  // True with a null handle means that the library was looked for and not loaded; it is not tried
  // again until the record is reset.
  bool tried = false;
  TLibraryHandle handle = nullptr;
};

TDecoderLibrary AsfLibrary;
TCreateFilter QarvCreateDecoderProc = nullptr;
TDecoderLibrary MpegLibrary;
TCreateFilter CreateVideoDecoderProc = nullptr;
TCreateFilter CreateAudioDecoderProc = nullptr;
QString LibraryFolder;

// Loads the library from the decoder folder by its absolute path, so that no search path decides what
// runs in the viewer.
void TryLoad(TDecoderLibrary& library, const char* fileName) {
  if (library.tried) return;
  library.tried = true;
  const QString path = JoinPath(DecoderLibraryFolder(), QString::fromLatin1(fileName));
  if (!QFileInfo(path).isAbsolute() || !FileExists(path)) return;
  library.handle = LoadLibraryFromPath(path);
}

TCreateFilter Export(const TDecoderLibrary& library, const char* name) {
  if (library.handle == nullptr) return nullptr;
  return reinterpret_cast<TCreateFilter>(GetLibraryProc(library.handle, name));
}

const char16_t* Utf16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

// Steps 4 to 8 of both builders: the program's source over the stream, the kind's decoders, the render.
HRESULT RenderThroughOwnSource(IGraphBuilder* builder, IFilterGraph* graph, CFileStream* stream, int kind) {
  CMediaType mt(MEDIATYPE_Stream);
  mt.SetSubtype(MediaKindSubtype(kind));
  mt.SetFormatType(FORMAT_None);
  HRESULT hr = S_OK;
  // A new filter starts with no references, so one is taken at once. AddNamedFilter gives it up on
  // success and failure alike, hence the separate Release only where the constructor failed.
  auto* reader = new CFileReader(stream, mt, &hr);
  IBaseFilter* readerFilter = reader;
  readerFilter->AddRef();
  if (SUCCEEDED(hr)) {
    // The graph keeps the reader; the reference taken above goes to it.
    hr = AddNamedFilter(graph, readerFilter, QStringLiteral("Async. file reader"));
  } else {
    readerFilter->Release();
  }
  if (SUCCEEDED(hr)) {
    // The results are ignored: without these decoders, rendering can still connect through filters
    // registered on the system.
    if (kind == mkMpeg) AddMpegDecoderFilters(graph);
    if (kind == mkAsf) AddAsfDecoderFilter(graph);
  }
  // Renders pin after pin until GetFilterPin finds none or a render fails. A failed earlier step
  // skips the loop, which matters because the reader may then already be destroyed.
  for (int index = 0; SUCCEEDED(hr); ++index) {
    IPin* pin = GetFilterPin(reader, index);
    if (pin == nullptr) break;
    hr = builder->Render(pin);
    pin->Release();
  }
  return hr;
}

}  // namespace

int GetMediaKind(const QString& fileName) {
  // Folders are cut off first, so a dot in a folder name is not taken for an extension:
  // "v1.2/clip" is unknown, while "film.old.AVI" gives ".avi".
  const QString name = QFileInfo(fileName).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return mkUnknown;
  const QString extension = name.mid(dot).toLower();
  for (const TKindExtension& entry : kExtensions)
    if (extension == QLatin1String(entry.extension)) return entry.kind;
  return mkUnknown;
}

GUID MediaKindSubtype(int kind) {
  switch (kind) {
    case mkAvi: return MEDIASUBTYPE_Avi;
    case mkAsf: return MEDIASUBTYPE_Asf;
    case mkWave: return MEDIASUBTYPE_WAVE;
    case mkMp3: return MEDIASUBTYPE_MPEG1Audio;
    case mkFlv: return MEDIASUBTYPE_Flv;
    default: return GUID_NULL;
  }
}

// --- CFileStream ---------------------------------------------------------------------------------------

CFileStream::CFileStream(TStream* stream, bool ownsStream)
    : FStream(stream), FSize(stream != nullptr ? stream->GetSize() : 0), FOwnsStream(ownsStream) {}

CFileStream::~CFileStream() {
  if (FOwnsStream) delete FStream;
}

// Moves the position that the next Read starts from. The two share one stream, so a reader thread
// has to hold Lock across the pair.
HRESULT CFileStream::SetPointer(LONGLONG position) {
  if (FStream == nullptr) return E_FAIL;
  return FStream->Seek(position, soBeginning) == position ? S_OK : E_FAIL;
}

HRESULT CFileStream::Read(BYTE* buffer, DWORD count, BOOL, DWORD* bytesRead) {
  *bytesRead = 0;
  if (FStream == nullptr) return E_FAIL;
  // A stream may answer in pieces (a pipe, a file still arriving): it is read until the count is in or the
  // stream ends, so that a short count means the end of the data.
  DWORD total = 0;
  // For a count of 1000, answers of 600 and 400 fill the buffer in two rounds; 600 followed by 0
  // returns S_OK with 600 bytes.
  while (total < count) {
    const int64_t read = FStream->Read(buffer + total, count - total);
    if (read < 0) {
      *bytesRead = total;
      return read == -1 ? E_PENDING : E_FAIL;
    }
    if (read == 0) break;
    total += static_cast<DWORD>(read);
  }
  *bytesRead = total;
  return S_OK;
}

// Reports the size taken at construction, so a stream that grows later keeps its first size here,
// and total and available are equal.
LONGLONG CFileStream::Size(LONGLONG* available) {
  if (available != nullptr) *available = FSize;
  return FSize;
}

// --- CFileReader ---------------------------------------------------------------------------------------

namespace {
constexpr CLSID CLSID_FileReader = {0xB1A3D4E6, 0x2F10, 0x4C8B, {0x9E, 0x55, 0x61, 0x0D, 0x7A, 0x23, 0x4B, 0x90}};
}

CFileReader::CFileReader(CFileStream* stream, const CMediaType& mt, HRESULT* hr)
    : CAsyncReader(u"", nullptr, stream, hr, CLSID_FileReader) {
  m_mt = mt;
}

HRESULT CFileReader::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IAMovieSetup)) return GetInterfaceOf(static_cast<IAMovieSetup*>(this), object);
  return CAsyncReader::NonDelegatingQueryInterface(iid, object);
}

// --- Builders ------------------------------------------------------------------------------------------

HRESULT BuildAudioGraph(const QString& fileName, TStream* stream, IFilterGraph** graph, int* errorId) {
  *errorId = 0;
  const int kind = GetMediaKind(fileName);
  if (kind == mkUnknown) {
    *errorId = SResFileTypeUnknown;
    return E_FAIL;
  }
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IFilterGraph, reinterpret_cast<void**>(graph));
  IGraphBuilder* builder = nullptr;
  if (SUCCEEDED(hr)) hr = (*graph)->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&builder));
  // The wrapper is made with ownership off: the reader deletes the wrapper but leaves the caller's
  // stream alive, which must therefore outlast the graph.
  if (SUCCEEDED(hr)) hr = RenderThroughOwnSource(builder, *graph, new CFileStream(stream, false), kind);
  SafeRelease(builder);
  if (FAILED(hr) && *errorId == 0) *errorId = SResCannotCreateReader;
  return hr;
}

HRESULT BuildVideoGraph(const QString& fileName, int decodeMode, int* errorId, IFilterGraph** graph,
                        std::unique_ptr<TStream> stream) {
  *errorId = 0;
  const int kind = GetMediaKind(fileName);
  if (kind == mkUnknown) {
    *errorId = SResFileTypeUnknown;
    return E_FAIL;
  }
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, IID_IFilterGraph, reinterpret_cast<void**>(graph));
  IGraphBuilder* builder = nullptr;
  if (SUCCEEDED(hr)) hr = (*graph)->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&builder));
  if (SUCCEEDED(hr)) {
    // A given stream takes this way even with decode mode 0. Only with neither is the file
    // rendered by name.
    if (stream != nullptr || decodeMode != 0) {
      std::unique_ptr<TStream> source = std::move(stream);
      // A missing file gives a source without a stream, whose reads fail, so the render fails.
      if (source == nullptr) {
        try {
          source = OpenContentFile(fileName, decodeMode);
        } catch (const EFOpenError&) {
          // A file that is there but cannot be read plays as one that is missing.
        }
      }
      // Ownership passes from the smart pointer to the wrapper, so the stream lives as long as the
      // source filter that reads from it.
      hr = RenderThroughOwnSource(builder, *graph, new CFileStream(source.release(), true), kind);
    } else {
      if (kind == mkMpeg) AddMpegDecoderFilters(*graph);
      hr = builder->RenderFile(Utf16(fileName), nullptr);
    }
  }
  SafeRelease(builder);
  if (FAILED(hr) && *errorId == 0) *errorId = SResCannotCreateReader;
  return hr;
}

HRESULT AddNamedFilter(IFilterGraph* graph, IBaseFilter* filter, const QString& name) {
  if (filter == nullptr) return E_FAIL;
  const HRESULT hr = graph->AddFilter(filter, Utf16(name));
  // A successful AddFilter took the graph's own reference, so the filter lives on there; after a
  // failure this release frees it.
  filter->Release();
  return hr;
}

HRESULT AddAsfDecoderFilter(IFilterGraph* graph) {
  if (!AsfLibrary.tried) {
    TryLoad(AsfLibrary, "libquarnel.so");
    QarvCreateDecoderProc = Export(AsfLibrary, "QarvCreateDecoder");
  }
  IBaseFilter* filter = QarvCreateDecoderProc != nullptr ? QarvCreateDecoderProc() : nullptr;
  // A missing decoder counts as success, since the graph may still be rendered without it.
  if (filter == nullptr) return S_OK;
  return AddNamedFilter(graph, filter, QStringLiteral("WM_Decode_Filter"));
}

HRESULT AddMpegDecoderFilters(IFilterGraph* graph) {
  if (!MpegLibrary.tried) {
    TryLoad(MpegLibrary, "libMPEGDecoder.so");
    CreateVideoDecoderProc = Export(MpegLibrary, "CreateVideoDecoder");
    CreateAudioDecoderProc = Export(MpegLibrary, "CreateAudioDecoder");
  }
  IBaseFilter* audio = CreateAudioDecoderProc != nullptr ? CreateAudioDecoderProc() : nullptr;
  IBaseFilter* video = CreateVideoDecoderProc != nullptr ? CreateVideoDecoderProc() : nullptr;
  // Each decoder falls back on its own, so a library that yields only one of them is still used
  // for that one. Where creation fails too, the pointer stays null and AddNamedFilter turns it
  // down harmlessly.
  if (video == nullptr)
    CoCreateInstance(CLSID_VideoDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&video));
  if (audio == nullptr)
    CoCreateInstance(CLSID_AudioDecoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&audio));
  IBaseFilter* splitter = nullptr;
  CoCreateInstance(CLSID_MPEG2Splitter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&splitter));
  AddNamedFilter(graph, video, QStringLiteral("MPEG-1/2 Video decoder"));
  AddNamedFilter(graph, audio, QStringLiteral("MPEG-1/2 Audio decoder"));
  AddNamedFilter(graph, splitter, QStringLiteral("MPEG-2 Splitter"));
  return S_OK;
}

IPin* GetFilterPin(IBaseFilter* filter, int index) {
  IEnumPins* pins = nullptr;
  if (filter == nullptr || FAILED(filter->EnumPins(&pins)) || pins == nullptr) return nullptr;
  IPin* pin = nullptr;
  if (index > 0) pins->Skip(static_cast<ULONG>(index));
  // Next answers S_OK only if it delivered a pin; past the last one it does not, and the null
  // returned ends the caller's loop.
  if (pins->Next(1, &pin, nullptr) != S_OK) pin = nullptr;
  pins->Release();
  return pin;
}

void FreeDecoderLibraries() {
  // Unloaded without asking, so graphs holding filters from this library must be released before
  // the call.
  if (MpegLibrary.handle != nullptr) FreeLibraryHandle(MpegLibrary.handle);
  MpegLibrary = TDecoderLibrary();
  CreateVideoDecoderProc = CreateAudioDecoderProc = nullptr;
  // The ASF decoder library stays while a filter or a lock of it lives, when it can tell.
  using TCanUnloadNow = HRESULT (*)();
  const auto canUnload = reinterpret_cast<TCanUnloadNow>(
      AsfLibrary.handle != nullptr ? GetLibraryProc(AsfLibrary.handle, "DllCanUnloadNow") : nullptr);
  // Leaving here keeps the handle, the tried flag and the export pointer together, so the loaded
  // library stays usable. A library without the export is freed at once.
  if (canUnload != nullptr && canUnload() != S_OK) return;
  if (AsfLibrary.handle != nullptr) FreeLibraryHandle(AsfLibrary.handle);
  AsfLibrary = TDecoderLibrary();
  QarvCreateDecoderProc = nullptr;
}

// Affects only libraries not yet tried; after a first use, FreeDecoderLibraries has to run before
// the new folder counts.
void SetDecoderLibraryFolder(const QString& folder) { LibraryFolder = folder; }

QString DecoderLibraryFolder() { return LibraryFolder.isEmpty() ? ProgramFolder() : LibraryFolder; }

void MediaTimeToHms(int64_t time, int& hours, int& minutes, int& seconds) {
  // 10000 units of 100 ns make a millisecond. 37235000000 gives 3723500 ms, hence 1 hour, 2
  // minutes and 3 seconds; the remaining half second is dropped. Hours are not wrapped at 24.
  const int64_t ms = time / 10000;
  hours = static_cast<int>(ms / 3600000);
  minutes = static_cast<int>((ms - static_cast<int64_t>(hours) * 3600000) / 60000);
  seconds = static_cast<int>((ms - static_cast<int64_t>(hours) * 3600000 - static_cast<int64_t>(minutes) * 60000) / 1000);
}

int64_t HmsToMediaTime(int hours, int minutes, int seconds) {
  // Summed unsigned so that overflow wraps instead of being undefined; the cast back restores
  // negative totals, so 0, 0, -5 gives -5.
  const int32_t total = static_cast<int32_t>(static_cast<uint32_t>(hours) * 3600u + static_cast<uint32_t>(minutes) * 60u +
                                             static_cast<uint32_t>(seconds));
  // Widened before multiplying, because even 1:02:03, or 3723 seconds, becomes 37230000000, which
  // does not fit in 32 bits.
  return static_cast<int64_t>(total) * 10000000;
}
