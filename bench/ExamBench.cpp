// Opening an exam: 40 questions of 10 elements each (a text, six check boxes in a radio group, a typed
// answer, a drop-down and a shape), every question page loaded from its block and the first one shown and
// painted; beside loading the same 400 elements as 40 book pages through the page view, the last one
// shown and painted.
#include "elements/ElementClasses.h"
#include "page/BaseDatos.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/LstContent.h"
#include "page/PageClasses.h"
#include "page/Pregunta.h"
#include "platform/win32/Gdi.h"

#include "BenchTarget.h"
#include "BookGen.h"

#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// The question count sets the range of the generated codes: questions 1 to 40, elements 101 to
// 4010, book blocks and pages 1001 to 1040. The 100 codes reserved for a question leave room for
// its 10 elements, so the ranges of two questions never overlap.
constexpr int kQuestions = 40;
constexpr int kWidth = 1000, kHeight = 800;

// Keeps the lines in their given order, one array entry a line, so a nested object must have its
// own [End] before that of the control around it, as the drop-down's Options do.
QJsonObject Project(const QStringList& lines) {
  QJsonArray array;
  for (const QString& line : lines) array.append(line);
  return QJsonObject{{QStringLiteral("project"), array}};
}

// The elements of question q (codes q*100 + 1 ... q*100 + 10) and their placements.
void AddQuestionElements(int q, QJsonArray& elements, QJsonArray& placements) {
  // Question 3 gets base 300 and the elements 301 to 310. A placement takes the code of its
  // element, so the two can be matched by number.
  const int base = q * 100;
  auto element = [&](int n, int type, const QJsonValue& content) {
    elements.append(QJsonObject{{"codigo", base + n}, {"tipo_elem", type}, {"nombre", QStringLiteral("e%1").arg(base + n)},
                                {"contenido", content}});
  };
  element(1, 4, QJsonObject{{"utf16", QStringLiteral("<S 11>%1. Elige la respuesta que mejor describe el paso del "
                                                     "agua de líquido a gas a nivel del mar.").arg(q)}});
  // The boxes take n = 2 to 7. They share Group=1, and i == 2 alone is marked correct: the third
  // box, element base + 4.
  for (int i = 0; i < 6; ++i)
    element(2 + i, 13, Project({"[TCtrlDBCheckBox]", QStringLiteral("   Caption=Respuesta %1").arg(i + 1), "   Group=1",
                                QStringLiteral("   Correct=%1").arg(i == 2 ? 1 : 0), "[End]"}));
  element(8, 12, Project({"[TCtrlDBEdit]", "   Type=0", "   Value=tres&0D&0A", "[End]"}));
  element(9, 14, Project({"[TCtrlDBComboBox]", "   OptIndex=2", "   [TStringsObject:Options]", "      String=fusión",
                          "      String=evaporación", "      String=condensación", "   [End]", "[End]"}));
  element(10, 9, Project({"[TCtrlDBShape]", "   ShapeType=3", "   FillMode=0", "   Background=$00C87828", "[End]"}));
  for (int n = 1; n <= 10; ++n) {
    // The text sits at y = 30. The rest start at 60 and step by 34, so n = 2 is at 60 and n = 10
    // at 60 + 8 * 34 = 332. With a height of 26 that leaves 8 pixels between neighbours.
    const int y = n == 1 ? 30 : 60 + (n - 2) * 34;
    placements.append(QJsonObject{{"codigo", base + n}, {"elemento", base + n}, {"orden", n}, {"coorx", 40},
                                  {"coory", y}, {"ancho", n == 1 ? 600 : 200}, {"altura", n == 1 ? 24 : 26},
                                  {"flags", 2}});
  }
}

// Holds what both benchmarks read: the generated databases, the data module connected to them and
// the question codes in exam order. Dir is declared before Module, so the folder is destroyed
// after the module that has its files open.
struct TExamBook {
  TExamBook() {
    // Control resources and class registrations come before any view loads a page, because the
    // pages are built from these classes.
    InitControlResources();
    RegisterPageClasses();
    RegisterElementClasses();
    QJsonArray elements, questions, order, blocks, pages;
    for (int q = 1; q <= kQuestions; ++q) {
      QJsonArray placements;
      AddQuestionElements(q, elements, placements);
      questions.append(QJsonObject{{"codigo", q}, {"nombre", QStringLiteral("Pregunta %1").arg(q)}, {"elementos", placements}});
      order.append(q);
      // The same elements placed on a book page of their own (block and page codes 1000 + q).
      QJsonArray bookPlacements;
      for (const QJsonValue& p : placements) {
        QJsonObject placement = p.toObject();
        // Moves the placement codes clear of the question ones: 101 becomes 100101, while the
        // highest question placement is 4010. The elemento field is left alone, so both benchmarks
        // load the same element contents.
        placement.insert("codigo", placement.value("codigo").toInt() + 100000);
        bookPlacements.append(placement);
      }
      blocks.append(QJsonObject{{"codigo", 1000 + q}, {"elementos", bookPlacements}});
      pages.append(QJsonObject{{"codigo", 1000 + q}, {"bloque", 1000 + q}, {"orden", q}});
      Codes.push_back(q);
    }
    const QJsonObject description{
        {"pages", QJsonObject{{"elements", elements},
                              {"questions", questions},
                              {"exams", QJsonArray{QJsonObject{{"codigo", 1}, {"nombre", "Examen"}, {"preguntas", order}}}},
                              {"blocks", blocks},
                              {"pages", pages}}}};
    const QString book = Dir.filePath(QStringLiteral("libro.fdb"));
    const QString user = Dir.filePath(QStringLiteral("usuarios.fdb"));
    GenerateBook(description, Dir.path(), book, user);
    TDatabaseSettings settings;
    settings.Database.FileName = book;
    settings.Usuarios.FileName = user;
    // A failed connection is not thrown from here. It is kept in Open, which a benchmark must test
    // before it makes a view.
    Open = ConnectBookDatabases(Module, settings);
    SetModuloDatos(&Module);
  }
  ~TExamBook() {
    // The global pointer is cleared first, so nothing can reach the module through it while it
    // disconnects.
    SetModuloDatos(nullptr);
    Module.Disconnect();
    FreeControlResources();
  }
  QTemporaryDir Dir;
  TModuloDatos Module;
  std::vector<int> Codes;
  bool Open = false;
};

// Built on the first call and kept until the program ends, so the databases are generated once for
// both benchmarks. The calls stand before the timing loops, which keeps that work out of the
// results.
TExamBook& Book() {
  static TExamBook book;
  return book;
}

// A 32-bit target for the view's paint.
// The window the views paint into.
struct TTarget : benchbook::TWindowTarget {
  TTarget() : TWindowTarget(kWidth, kHeight) {}
};

// Gives both views the same size and page settings, so the difference in time does not come from
// the layout.
void Place(TLstContent& view) {
  view.SetBounds(0, 0, kWidth, kHeight);
  view.SetPageSize(kWidth, kHeight);
  view.SetCenterPage(true);
}

void BM_ExamOpen(benchmark::State& state) {
  TExamBook& book = Book();
  if (!book.Open) {
    state.SkipWithError("the exam book could not be made");
    return;
  }
  TTarget target;
  for (auto _ : state) {
    // The view is made and destroyed inside the loop, so a round starts with nothing loaded and
    // its time includes both.
    TLstContentPregunta view(nullptr);
    Place(view);
    // Takes the whole list of codes, so the 40 questions are prepared here. ShowPage then picks
    // the first one, code 1, and that page is painted.
    view.Initialize(book.Codes);
    view.ShowPage(book.Codes.front(), 0);
    view.Activate();
    view.PaintToDC(target.DC);
    benchmark::DoNotOptimize(view.GetPagina());
    view.Deactivate();
  }
}
BENCHMARK(BM_ExamOpen)->Unit(benchmark::kMillisecond);

void BM_ExamElementsAsBookPages(benchmark::State& state) {
  TExamBook& book = Book();
  if (!book.Open) {
    state.SkipWithError("the exam book could not be made");
    return;
  }
  TTarget target;
  for (auto _ : state) {
    TLstContent view(nullptr);
    // A plain TLstContent is given its page object here, before the layout and the first ShowPage.
    // The view takes over ownership through the unique_ptr.
    view.SetPagina(std::make_unique<TPagina>());
    Place(view);
    for (int q : book.Codes) {
      // The content is emptied before the next page is shown, so the 40 pages are loaded one after
      // another. Just the last one, page 1040, is still there to be painted.
      view.ClearContent();
      view.ShowPage(1000 + q, 0);
    }
    view.Activate();
    view.PaintToDC(target.DC);
    benchmark::DoNotOptimize(view.GetPagina());
    view.Deactivate();
  }
}
BENCHMARK(BM_ExamElementsAsBookPages)->Unit(benchmark::kMillisecond);

}  // namespace
