// libquarnel.so as the viewer and other graphs load it, by its absolute path: its exports and nothing
// else in its dynamic symbol table, the filters it makes, when it may be unloaded, and its registration in
// the user's registry of outside filters, through which a graph finds it.
#include "MediaSupport.h"
#include "TestSupport.h"

#include "media/GraphBuilder.h"
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/FilterRegistry.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/win32/Window.h"

#include <QFile>

#include <dlfcn.h>
#include <elf.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Written out here as the library's users know it; a library that answers to another class id
// fails these tests.
constexpr CLSID kDecoderClass = {0x1932C124, 0x77DA, 0x4151, {0x99, 0xAA, 0x23, 0x4F, 0xEA, 0x09, 0xF4, 0x63}};

using TCreate = IBaseFilter* (*)();
using THResult = HRESULT (*)();
using TGetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);

// The defined global symbols of the file's dynamic symbol table, and the libraries it needs.
struct TDynamic {
  // A set, so the order and repetition of symbols in the file do not matter to the comparison.
  std::set<std::string> exports;
  std::vector<std::string> needed;
};

// Walks the section headers of a 64-bit ELF file held in memory, without loading it. A file
// shorter than the ELF header gives an empty result, which the tests' checks then reject.
TDynamic ReadDynamic(const QByteArray& file) {
  TDynamic result;
  if (file.size() < static_cast<qsizetype>(sizeof(Elf64_Ehdr))) return result;
  const auto* base = reinterpret_cast<const uint8_t*>(file.constData());
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(base);
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(base + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    const Elf64_Shdr& section = sections[i];
    // For both the symbol table and the dynamic section, sh_link is the index of the section with
    // their strings; names are stored as offsets into it.
    const char* strings = reinterpret_cast<const char*>(base + sections[section.sh_link].sh_offset);
    if (section.sh_type == SHT_DYNSYM) {
      const auto* symbols = reinterpret_cast<const Elf64_Sym*>(base + section.sh_offset);
      for (size_t k = 0; k < section.sh_size / sizeof(Elf64_Sym); ++k) {
        const Elf64_Sym& symbol = symbols[k];
        const int binding = ELF64_ST_BIND(symbol.st_info);
        // Undefined entries are imports and local ones cannot be linked against. Weak and unique
        // symbols, which C++ templates and inline code can leave behind, count as exports like the
        // global ones.
        if (symbol.st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE))
          result.exports.insert(strings + symbol.st_name);
      }
    }
    if (section.sh_type == SHT_DYNAMIC) {
      const auto* entries = reinterpret_cast<const Elf64_Dyn*>(base + section.sh_offset);
      // The section may be longer than its list, which ends at DT_NULL.
      for (size_t k = 0; k < section.sh_size / sizeof(Elf64_Dyn) && entries[k].d_tag != DT_NULL; ++k)
        if (entries[k].d_tag == DT_NEEDED) result.needed.emplace_back(strings + entries[k].d_un.d_val);
    }
  }
  return result;
}

class DecoderLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override { Load(VOZIV_QUARNEL_PATH); }
  // Apart from SetUp so that a test can call TearDown and then load another file; the pointers are
  // fetched again because the old ones are void once the library is closed.
  void Load(const char* path) {
    // RTLD_NOW resolves the functions at once, so a missing one fails here and not in the middle
    // of a test. RTLD_LOCAL keeps the library's symbols from serving others.
    FLibrary = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(FLibrary, nullptr) << dlerror();
    FCreate = reinterpret_cast<TCreate>(dlsym(FLibrary, "QarvCreateDecoder"));
    FCanUnload = reinterpret_cast<THResult>(dlsym(FLibrary, "DllCanUnloadNow"));
    FGetClassObject = reinterpret_cast<TGetClassObject>(dlsym(FLibrary, "DllGetClassObject"));
    FRegister = reinterpret_cast<THResult>(dlsym(FLibrary, "DllRegisterServer"));
    FUnregister = reinterpret_cast<THResult>(dlsym(FLibrary, "DllUnregisterServer"));
    ASSERT_TRUE(FCreate && FCanUnload && FGetClassObject && FRegister && FUnregister);
  }
  void TearDown() override {
    if (FLibrary != nullptr) {
      // Asked before dlclose, since the function lives in the library. S_OK means the test left no
      // object or lock behind; closing with one alive would leave pointers into unmapped code.
      EXPECT_EQ(FCanUnload(), S_OK);
      dlclose(FLibrary);
      // Makes a second call harmless and lets Load follow.
      FLibrary = nullptr;
    }
  }

  void* FLibrary = nullptr;
  TCreate FCreate = nullptr;
  THResult FCanUnload = nullptr;
  TGetClassObject FGetClassObject = nullptr;
  THResult FRegister = nullptr;
  THResult FUnregister = nullptr;
};

TEST_F(DecoderLibraryTest, ExportsExactlyItsFiveFunctionsAndLinksNoQt) {
  const TDynamic dynamic = ReadDynamic(testsupport::ReadFileBytes(VOZIV_QUARNEL_PATH));
  EXPECT_EQ(dynamic.exports, (std::set<std::string>{"QarvCreateDecoder", "DllCanUnloadNow", "DllGetClassObject",
                                                    "DllRegisterServer", "DllUnregisterServer"}));
  // Guards the loop below, which would pass without checking anything if no dynamic section had
  // been read.
  ASSERT_FALSE(dynamic.needed.empty());
  for (const std::string& library : dynamic.needed) EXPECT_EQ(library.find("Qt"), std::string::npos) << library;
}

TEST_F(DecoderLibraryTest, CreatesIndependentFiltersWithOneReferenceAndOneInputPin) {
  IBaseFilter* first = FCreate();
  IBaseFilter* second = FCreate();
  ASSERT_TRUE(first != nullptr && second != nullptr);
  EXPECT_NE(first, second);
  // Objects that are still alive keep the library loaded; this must stay S_FALSE until the second
  // filter is gone.
  EXPECT_EQ(FCanUnload(), S_FALSE);
  for (IBaseFilter* filter : {first, second}) {
    // One reference: an AddRef makes two, two Releases free it.
    EXPECT_EQ(filter->AddRef(), 2u);
    EXPECT_EQ(filter->Release(), 1u);
    CLSID clsid = GUID_NULL;
    filter->GetClassID(&clsid);
    EXPECT_TRUE(IsEqualGUID(clsid, kDecoderClass));
    std::vector<std::u16string> pins;
    for (int i = 0; IPin* pin = GetFilterPin(filter, i); ++i) {
      PIN_INFO info{};
      pin->QueryPinInfo(&info);
      EXPECT_EQ(info.dir, PINDIR_INPUT);
      pins.emplace_back(info.achName);
      // Both the pin and the filter named in its info come with a reference. If either were kept,
      // the final Release of the filter would not return 0.
      info.pFilter->Release();
      pin->Release();
    }
    EXPECT_EQ(pins, std::vector<std::u16string>{u"Input"});
    for (const IID& iid : {IID_IBaseFilter, IID_IMediaFilter, IID_IPersist, IID_IAMovieSetup, IID_IUnknown}) {
      IUnknown* answer = nullptr;
      EXPECT_EQ(filter->QueryInterface(iid, reinterpret_cast<void**>(&answer)), S_OK);
      SafeRelease(answer);
    }
    IUnknown* none = nullptr;
    EXPECT_EQ(filter->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&none)), E_NOINTERFACE);
  }
  EXPECT_EQ(first->Release(), 0u);
  // One filter is freed and the other still counts.
  EXPECT_EQ(FCanUnload(), S_FALSE);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(FCanUnload(), S_OK);
}

TEST_F(DecoderLibraryTest, ClassFactoryMakesTheFilterAndItsLockHoldsTheLibrary) {
  CComPtr<IClassFactory> factory;
  ASSERT_EQ(FGetClassObject(kDecoderClass, IID_IClassFactory, factory.ReceiveVoid()), S_OK);
  CComPtr<IBaseFilter> filter;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.ReceiveVoid()), S_OK);
  // With the filter gone, the factory and then the lock are what is left to hold the library.
  filter.Reset();
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // The factory goes before the question, so the S_FALSE below can come from the lock alone.
  factory.Reset();
  EXPECT_EQ(FCanUnload(), S_FALSE);
  // The lock is the module's: a new factory gives it back.
  ASSERT_EQ(FGetClassObject(kDecoderClass, IID_IClassFactory, factory.ReceiveVoid()), S_OK);
  factory->LockServer(FALSE);
  factory.Reset();
  EXPECT_EQ(FCanUnload(), S_OK);
  void* other = nullptr;
  // An id the library does not know is refused although the interface asked for is one it has.
  EXPECT_EQ(FGetClassObject(IID_IUnknown, IID_IClassFactory, &other), CLASS_E_CLASSNOTAVAILABLE);
}

TEST_F(DecoderLibraryTest, RegistersInTheUsersRegistryWhereAGraphFindsIt) {
  testsupport::TempDir data;
  // The registration is written below this folder, so the test neither sees nor changes the user's
  // own entries, and a single registration gives exactly one entry.
  testsupport::EnvVar home("XDG_DATA_HOME", data.Path());
  // Rendering the clip's sound then needs no audio device.
  SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
  // A copy of the library registers: the graph loads it for the rest of the run, and the library in the
  // program folder stays free to come and go.
  TearDown();
  const QString copy = data.File(QStringLiteral("libquarnel.so"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VOZIV_QUARNEL_PATH), copy));
  // Held in a variable because both the load and realpath below use its characters.
  const QByteArray copyPath = copy.toUtf8();
  Load(copyPath.constData());
  ASSERT_EQ(FRegister(), S_OK);
  const auto entries = ReadOutsideFilters();
  ASSERT_EQ(entries.size(), 1u);
  const TOutsideFilter& entry = entries.front();
  EXPECT_TRUE(IsEqualGUID(entry.clsid, kDecoderClass));
  EXPECT_EQ(entry.name, u"WMV/WMA Decoder");
  EXPECT_EQ(entry.merit, 0x00600000u);
  char resolved[PATH_MAX];
  // The entry holds the resolved path, which differs from the one given when the temporary folder
  // lies behind a symbolic link.
  ASSERT_NE(realpath(copyPath.constData(), resolved), nullptr);
  EXPECT_EQ(entry.libraryPath, resolved);
  // Three pins, although a connected filter has one output pin per stream.
  ASSERT_EQ(entry.pins.size(), 3u);
  // What the entry must say about each pin, in order. GUID_NULL as the subtype leaves it open,
  // because it depends on the file.
  const struct {
    std::u16string name;
    bool output;
    GUID major;
    GUID sub;
  } pins[] = {{u"Input", false, MEDIATYPE_Stream, MEDIASUBTYPE_Asf},
              {u"Video Output", true, MEDIATYPE_Video, GUID_NULL},
              {u"Audio Output", true, MEDIATYPE_Audio, GUID_NULL}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(entry.pins[i].name == pins[i].name);
    EXPECT_EQ(entry.pins[i].output, pins[i].output);
    EXPECT_FALSE(entry.pins[i].rendered || entry.pins[i].zero || entry.pins[i].many);
    ASSERT_EQ(entry.pins[i].mediaTypes.size(), 1u);
    EXPECT_TRUE(IsEqualGUID(entry.pins[i].mediaTypes[0].first, pins[i].major));
    EXPECT_TRUE(IsEqualGUID(entry.pins[i].mediaTypes[0].second, pins[i].sub));
  }

  // A graph renders the program's source of an ASF file with the registered filter: no built-in filter
  // takes Stream/Asf.
  const auto render = [] {
    const QByteArray bytes = testsupport::ReadFileBytes(testsupport::MediaClip(testsupport::TClip::Wmv));
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write(bytes.constData(), bytes.size());
    stream->SetPosition(0);
    CMediaType mt(MEDIATYPE_Stream);
    mt.SetSubtype(MEDIASUBTYPE_Asf);
    HRESULT hr = S_OK;
    CComPtr<IBaseFilter> source(static_cast<IBaseFilter*>(new CFileReader(new CFileStream(stream.release(), true), mt, &hr)));
    CComPtr<IGraphBuilder> graph;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.ReceiveVoid());
    // The source has to be in the graph before its pin can be rendered.
    graph->AddFilter(source.Get(), u"Async. file reader");
    CComPtr<IPin> output = CComPtr<IPin>::Adopt(GetFilterPin(source.Get(), 0));
    const HRESULT rendered = graph->Render(output.Get());
    CComPtr<IBaseFilter> decoder;
    const bool found = graph->FindFilterByName(u"WMV/WMA Decoder", decoder.Receive()) == S_OK;
    return std::pair{rendered, found};
  };
  const auto [registered, foundRegistered] = render();
  EXPECT_TRUE(SUCCEEDED(registered)) << std::hex << registered;
  EXPECT_TRUE(foundRegistered);

  // The library stays loaded through this, so the failure of the second rendering comes from the
  // missing entry and not from a missing file.
  ASSERT_EQ(FUnregister(), S_OK);
  EXPECT_TRUE(ReadOutsideFilters().empty());
  const auto [unregistered, foundUnregistered] = render();
  EXPECT_TRUE(FAILED(unregistered));
  EXPECT_FALSE(foundUnregistered);
  // Takes back the null output, which is set for the whole process and would otherwise reach later
  // tests.
  SetAudioOutputFactory({});
  FlushDestroyedWindows();
}

}  // namespace
