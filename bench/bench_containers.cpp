// Compressed text containers: saving and loading one of about 1 MB of project text, and parsing that text
// into objects, each beside raw zlib on the same bytes in the same run.
#include "common/CtrlFactory.h"
#include "common/ListObject.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <memory>
#include <vector>

namespace {

// An element-like object with the usual mix of keys, a font and a list of lines.
class TBenchElement : public TBaseObject {
 public:
  QString Text;
  int32_t Code = 0;
  TRect Bounds;
  TColor Color = clBtnFace;
  double Alpha = 1.0;
  TFont Font;
  TListObject Lines{32};

  // Fixture registers MakeElement under this same name; the two must agree, or the saved text
  // would not be parsed back into this class.
  QString GetClassName() const override { return QStringLiteral("TCtrlText"); }

  // Writes the base properties, then the plain keys, then the font and the lines. Every key
  // written here needs its branch in ReadProperty, and the font and the list need theirs in
  // ReadChild, so change the three methods together.
  void WriteProperties(TProjectStream* w) override {
    TBaseObject::WriteProperties(w);
    w->WriteString(u"Text", Text);
    w->WriteInteger(u"Code", Code);
    w->WriteRect(u"Bounds", Bounds);
    w->WriteColor(u"Color", Color);
    w->WriteFloat(u"Alpha", Alpha);
    w->WriteFont(QStringLiteral("Font"), &Font);
    Lines.WriteBlock(w);
  }

  // Each key is parsed by the counterpart of the call that wrote it. Keys not known here go to the
  // base class, which keeps the ones written by its own WriteProperties working.
  void ReadProperty(const QString& key, const QString& value) override {
    if (key == u"Text") Text = DecodeTextValue(value);
    else if (key == u"Code") Code = ParseIntValue(value);
    else if (key == u"Bounds") Bounds = ParseRectValue(value);
    else if (key == u"Color") Color = ParseColorValue(value);
    else if (key == u"Alpha") Alpha = ParseFloatValue(value);
    else TBaseObject::ReadProperty(key, value);
  }

  // Nested blocks are told apart by class name alone. The font and the list are read into the
  // existing members from the same stream, so no separate object is made for either here.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override {
    if (className == u"TFontObject") ReadFontObject(stream, &Font);
    else if (className == u"TListObject") Lines.ReadBlock(stream);
    else TBaseObject::ReadChild(stream, className, name);
  }
};

std::unique_ptr<TBaseObject> MakeElement() { return std::make_unique<TBenchElement>(); }

// One data set in three forms: the objects, their compressed container and the plain text. Both
// byte arrays are made from the tree, so the tree must stay unchanged after Fixture has built
// them.
struct Data {
  std::unique_ptr<TListObject> tree;
  QByteArray container;  // the whole container
  QByteArray text;       // its UTF-16 text
};

// Built once, on the first call, and shared by the benchmarks. It also registers the element
// class, so it has to run before any text is parsed.
const Data& Fixture() {
  static const Data data = [] {
    RegisterControlClass(QStringLiteral("TCtrlText"), &MakeElement);
    Data d;
    d.tree = std::make_unique<TListObject>(32);
    d.tree->SetName(QStringLiteral("Pagina"));
    uint32_t seed = 12345;
    // The seed is fixed and the unsigned arithmetic wraps modulo 2^32, so the sequence of numbers
    // repeats from run to run.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    int i = 0;
    for (;;) {
      auto element = std::make_unique<TBenchElement>();
      element->SetName(QStringLiteral("Elemento%1").arg(i));
      element->Text = QStringLiteral("Párrafo %1 del ejercicio: %2\r\nSegunda línea %3")
                          .arg(i)
                          .arg(next() % 100000)
                          .arg(next() % 997);
      element->Code = static_cast<int32_t>(next() % 100000);
      // The first two edges stay below 800 and 600 and the last two start at 800 and 600, so the
      // rectangle cannot be empty or inverted.
      element->Bounds = TRect{static_cast<int>(next() % 800), static_cast<int>(next() % 600),
                              static_cast<int>(next() % 800 + 800), static_cast<int>(next() % 600 + 600)};
      element->Color = static_cast<TColor>(next() & 0xFFFFFF);
      element->Alpha = (next() % 1000) / 1000.0;
      element->Font.Name = (i % 2) ? QStringLiteral("Verdana") : QStringLiteral("Liberation Sans");
      element->Font.Size = static_cast<int32_t>(8 + next() % 20);
      for (int k = 0; k < 3; ++k) {
        element->Lines.Add(TGeoPlaneLine::CreateWithCoords(static_cast<int32_t>(next() % 20), static_cast<int32_t>(next() % 20),
                                                           static_cast<int32_t>(next() % 20), static_cast<int32_t>(next() % 20)));
      }
      d.tree->Add(std::move(element));
      ++i;
      // Measuring means writing out the whole tree, so it is done once per 100 elements. The final
      // count is therefore a multiple of 100, and the text may run somewhat past 1 MB.
      if (i % 100 == 0) {
        TProjectStream probe;
        d.tree->WriteBlock(&probe);
        if (probe.GetSize() >= 1024 * 1024) break;
      }
    }
    TProjectStream text;
    d.tree->WriteBlock(&text);
    // QByteArray copies the bytes here, so they outlive the local stream.
    d.text = QByteArray(static_cast<const char*>(text.Memory()), static_cast<qsizetype>(text.GetSize()));
    TMemoryStream out;
    d.tree->SaveToStream(&out);
    d.container = QByteArray(static_cast<const char*>(out.Memory()), static_cast<qsizetype>(out.GetSize()));
    return d;
  }();
  return data;
}

std::unique_ptr<TMemoryStream> ContainerStream() {
  auto stream = std::make_unique<TMemoryStream>();
  const Data& d = Fixture();
  stream->WriteBuffer(d.container.constData(), d.container.size());
  // Writing leaves the position at the end; a reader has to start from the beginning.
  stream->SetPosition(0);
  return stream;
}

void BM_RawZlibInflate(benchmark::State& state) {
  const Data& d = Fixture();
  // Sized to the exact length of the plain text, so the inflated data fits.
  std::vector<uint8_t> out(static_cast<size_t>(d.text.size()));
  for (auto _ : state) {
    // zlib takes the buffer's capacity in this variable and overwrites it with the length
    // produced, so it is set again for each pass.
    uLongf size = static_cast<uLongf>(out.size());
    // The zlib data starts after the first 16 bytes of the container; pointer and length are both
    // moved past them.
    uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(d.container.constData() + 16),
               static_cast<uLong>(d.container.size() - 16));
    benchmark::DoNotOptimize(out.data());
  }
  // The rate counts bytes of plain text, not of the container, as in the other benchmarks here, so
  // their figures compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.text.size());
}
BENCHMARK(BM_RawZlibInflate)->Unit(benchmark::kMillisecond);

void BM_ContainerLoad(benchmark::State& state) {
  const Data& d = Fixture();
  auto source = ContainerStream();
  for (auto _ : state) {
    // The previous pass consumed the stream, so it is rewound before each load.
    source->SetPosition(0);
    auto load = TProjectLoad::CreateFromStream(source.get(), false);
    benchmark::DoNotOptimize(load->Memory());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.text.size());
}
BENCHMARK(BM_ContainerLoad)->Unit(benchmark::kMillisecond);

void BM_ParseText(benchmark::State& state) {
  const Data& d = Fixture();
  auto source = ContainerStream();
  // Inflated once outside the loop, so the timing covers parsing without decompression.
  auto load = TProjectLoad::CreateFromStream(source.get(), false);
  for (auto _ : state) {
    load->SetPosition(0);
    // A new tree for each pass keeps the count below to this pass alone; destroying it is part of
    // the measured time.
    TListObject tree;
    TLoadObject loader;
    loader.SetTarget(&tree);
    loader.ReadBlock(load.get());
    if (tree.Count() != d.tree->Count()) state.SkipWithError("parsed a different number of objects");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.text.size());
}
BENCHMARK(BM_ParseText)->Unit(benchmark::kMillisecond);

// The whole way from container to objects in one call, to be read against BM_ContainerLoad and
// BM_ParseText, which time the two stages apart.
void BM_LoadFromStream(benchmark::State& state) {
  const Data& d = Fixture();
  auto source = ContainerStream();
  for (auto _ : state) {
    source->SetPosition(0);
    TListObject tree;
    tree.LoadFromStream(source.get());
    benchmark::DoNotOptimize(tree.Count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.text.size());
}
BENCHMARK(BM_LoadFromStream)->Unit(benchmark::kMillisecond);

void BM_RawZlibDeflate9(benchmark::State& state) {
  const Data& d = Fixture();
  // compressBound gives the worst-case output size, so even text that does not shrink fits.
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(d.text.size())));
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(out.size());
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(d.text.constData()),
              static_cast<uLong>(d.text.size()), 9);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.text.size());
}
BENCHMARK(BM_RawZlibDeflate9)->Unit(benchmark::kMillisecond);

// Times writing the tree as text together with compressing it, into a new stream each pass, so
// growing the stream's memory is counted too.
void BM_ContainerSave(benchmark::State& state) {
  const Data& d = Fixture();
  for (auto _ : state) {
    TMemoryStream out;
    d.tree->SaveToStream(&out);
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * d.text.size());
}
BENCHMARK(BM_ContainerSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
