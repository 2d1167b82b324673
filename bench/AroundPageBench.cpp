// Around the page:
// - one keystroke in the dictionary panel of a 5,000-word book: the words are filtered by the search text,
//   the rows rebuilt and measured, and the panel painted through its back buffer; beside the bare search,
//   QString::contains over the same folded words;
// - one render of the magnifier at zoom 2 over a page of filled panels and labels; beside the page view's
//   own paint of the same area at the same zoom.
#include "shell/ShellServices.h"
#include "shell/WndCtrlZoom.h"
#include "shell/WndIdxDiccion.h"

#include "page/BookPage.h"
#include "page/CtrlLabel.h"
#include "page/LstContent.h"
#include "platform/vcl/DCGraphics.h"

#include "BookGen.h"
#include "page/BaseDatos.h"
#include "page/CtrlCommon.h"
#include "page/CtrlEdit.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Strings.h"
#include "platform/win32/Gdi.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int kWords = 5000;

// Made-up words of three syllables, some accented, in no order.
QString Word(int i) {
  static const char* const syllables[] = {"ca", "sa", "ár", "bol", "mi", "to", "ré", "na", "lu", "ví",
                                          "pe", "dro", "ga", "ta", "co", "mu", "ní", "fe", "ro", "zu"};
  const int n = static_cast<int>(std::size(syllables));
  QString w = QString::fromUtf8(syllables[(i * 7) % n]) + QString::fromUtf8(syllables[(i / 3 + 5) % n]) +
              QString::fromUtf8(syllables[(i / n) % n]);
  return w + QString::number(i);
}

// The dictionary book and its data module, for the whole run.
struct TDictionaryBook {
  TDictionaryBook() {
    InitControlResources();
    QJsonArray rows;
    for (int i = 0; i < kWords; ++i) rows.append(QJsonObject{{"codigo", i + 1}, {"palabra", Word(i)}});
    const QJsonObject description{{"book", QJsonObject{{"diccionario", rows}}}};
    const QString book = Dir.filePath(QStringLiteral("libro.fdb"));
    const QString user = Dir.filePath(QStringLiteral("usuarios.fdb"));
    GenerateBook(description, Dir.path(), book, user);
    TDatabaseSettings settings;
    settings.Database.FileName = book;
    settings.Usuarios.FileName = user;
    Open = ConnectBookDatabases(Module, settings);
    SetModuloDatos(&Module);
  }
  ~TDictionaryBook() {
    SetModuloDatos(nullptr);
    Module.Disconnect();
    FreeControlResources();
  }
  QTemporaryDir Dir;
  TModuloDatos Module;
  bool Open = false;
};

TDictionaryBook& Book() {
  static TDictionaryBook book;
  return book;
}

// The panel as the viewer measures it: its rows in one font of the interface's size.
class Panel : public TWndIdxDiccion {
 public:
  Gdiplus::Font* GetRowFont(int, TIndexRow*) override { return &Font; }
  Gdiplus::Font Font{QStringLiteral("Arial Narrow"), 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel};
};

struct Target {
  explicit Target(int width = 260, int height = 700) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biBitCount = 24;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    SelectObject(dc, bitmap);
  }
  ~Target() {
    SelectObject(dc, nullptr);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
};

// The searches typed in turn: one more letter, then one less.
const char* const kTyped[] = {"a", "ar"};

void BM_DictionaryKeystroke(benchmark::State& state) {
  if (!Book().Open) {
    state.SkipWithError("the dictionary book could not be made");
    return;
  }
  Panel panel;  // no native window: painted straight into the target context
  panel.Resize(260, 700);
  panel.SetMargins(TRect{10, 90, 10, 10});
  panel.Reload(0);
  Target target;
  int turn = 0;
  for (auto _ : state) {
    panel.SearchEdit()->SetText(QString::fromLatin1(kTyped[turn++ % 2]));
    panel.FilterWords();
    panel.Paint(target.dc);
  }
  state.counters["rows"] = panel.Rows()->Count();
}
BENCHMARK(BM_DictionaryKeystroke)->Unit(benchmark::kMillisecond);

void BM_ContainsOverFoldedWords(benchmark::State& state) {
  std::vector<QString> folded;
  for (int i = 0; i < kWords; ++i) folded.push_back(FoldSearchText(Word(i)));
  int turn = 0;
  for (auto _ : state) {
    const QString typed = QString::fromLatin1(kTyped[turn++ % 2]);
    int found = 0;
    for (const QString& w : folded) found += w.contains(typed) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_ContainsOverFoldedWords)->Unit(benchmark::kMillisecond);

// ---- Magnifier ----

struct Filled : TCtrlObject {
  explicit Filled(int i) : Argb(0xFF000000u | (static_cast<uint32_t>(i) * 0x00070B13u)) {
    SetLeft(20 + (i % 4) * 190);
    SetTop(20 + (i / 4) * 150);
    SetWidth(170);
    SetHeight(130);
  }
  void Paint(Gdiplus::Graphics* g, int x, int y, uint16_t) override {
    Gdiplus::SolidBrush brush{Gdiplus::Color(Argb)};
    g->FillRectangle(&brush, Gdiplus::Rect(Left() - x, Top() - y, Width(), Height()));
  }
  uint32_t Argb;
};

// A page of 16 panels, each with a label, in a view of the given size.
std::unique_ptr<TLstContent> PageView(int width, int height) {
  auto view = std::make_unique<TLstContent>(nullptr);
  auto page = std::make_unique<TPagina>();
  for (int i = 0; i < 16; ++i) {
    page->Add(new Filled(i));  // owned by the page
    auto* label = new TCtrlLabel;
    label->SetText(QStringLiteral("Párrafo %1 del capítulo").arg(i));
    label->SetLeft(30 + (i % 4) * 190);
    label->SetTop(40 + (i / 4) * 150);
    label->SetWidth(150);
    label->SetHeight(20);
    page->Add(label);
  }
  view->SetPagina(std::move(page));
  view->SetBounds(0, 0, width, height);
  view->SetPageSize(width, height);
  return view;
}

void BM_MagnifierRender(benchmark::State& state) {
  InitControlResources();
  InstallShellPageViewServices();
  std::unique_ptr<TLstContent> view = PageView(900, 700);
  SetCursorPos(300, 250);
  view->ShowMagnifier(true);
  auto* magnifier = dynamic_cast<TMagnifierWindow*>(view->GetMagnifier());
  if (magnifier == nullptr || magnifier->Window() == nullptr) {
    state.SkipWithError("no magnifier");
    return;
  }
  for (auto _ : state) magnifier->Window()->Render();
  view->ShowMagnifier(false);
}
BENCHMARK(BM_MagnifierRender)->Unit(benchmark::kMicrosecond);

void BM_ViewPaintOfTheSameArea(benchmark::State& state) {
  InitControlResources();
  std::unique_ptr<TLstContent> view = PageView(400, 200);
  view->SetZoom(2.0f);
  view->SetScrollPos(200, 150);
  Target target(400, 200);
  for (auto _ : state) view->PaintToDC(target.dc);
}
BENCHMARK(BM_ViewPaintOfTheSameArea)->Unit(benchmark::kMicrosecond);

}  // namespace
