/*
 * Drives the embedded viewers with real windows and compares what they show, by script answers,
 * page counts and grabbed pixels, with known content. One fixture generates a small database and
 * data folder, another copies the sample book and loads its pages, and a third tests the enlarge
 * button of an element without a book. The book fixtures change process-wide settings and the
 * delivery mode, so they save them in SetUp and put them back in TearDown. Loading is
 * asynchronous, so the tests poll with WaitUntil while events run, and destroyed viewers are
 * flushed before delivery stops.
 */
#include "common/ConnectionIBX.h"
#include "common/DecCrcStream.h"
#include "common/SqlUtils.h"
#include "elements/CtrlDBFlash.h"
#include "elements/CtrlDBVisor.h"
#include "elements/CtrlDBWebFile.h"
#include "elements/ElementClasses.h"
#include "page/BaseDatos.h"
#include "page/BookPage.h"
#include "page/ContentAddress.h"
#include "page/CtrlCommon.h"
#include "page/MainStyleList.h"
#include "page/PageSettings.h"
#include "platform/activex/FileViewers.h"
#include "platform/activex/FlashPlayer.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowQt.h"
#include "shell/BookSettings.h"
#include "shell/FormVisorFiles.h"
#include "shell/HttpProtocol.h"
#include "shell/ModuleHttpServer.h"
#include "shell/ViewerDelivery.h"
#include "shell/WebDelivery.h"
#include "BookGen.h"

#include "PageTestSupport.h"
#include "TestSupport.h"
#include "ViewersTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWebEngineView>
#include <QPainter>
#include <QPdfWriter>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

using testsupport::TempDir;

using viewertest::FlushDeletes;
using viewertest::WaitUntil;

// Makes the asynchronous script call synchronous: the callback fills two locals by reference, and
// the wait keeps them alive until it has run. If no answer comes within the wait, the result is an
// empty string, which callers see as a mismatch or as a reason to poll again.
QString RunScript(TCppWebBrowser& browser, const QString& script) {
  QString result;
  bool done = false;
  browser.RunScript(script, [&](const QString& r) {
    result = r;
    done = true;
  });
  WaitUntil([&] { return done; });
  return result;
}

// Renders the Qt widget behind the control. A control without a widget gives a null image, so
// callers test isNull before they read a pixel.
QImage Grab(TWinControl& control) {
  QWidget* widget = HostedWidget(control.Handle());
  return widget != nullptr ? widget->grab().toImage() : QImage();
}

// The zero margin puts the picture's corner exactly at pixel 0,0, which the pixel checks rely on.
// The mark is filled with a relative address, so the picture loads only if the page's own address
// resolves it correctly.
const char kPage[] =
    "<html><body style=\"margin:0;background:#ff0000\"><img id=\"i\" src=\"%1\"></body></html>";
// The odd width of 37 serves as proof of decoding: a script reads it back as naturalWidth, which
// is 0 for a picture that failed to load.
const char kPicture[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"37\" height=\"20\"><rect width=\"37\" height=\"20\" "
    "fill=\"#0000ff\"/></svg>";

// Builds a PDF whose pages differ clearly: the first is black all over, the second white but for a
// 100-unit square. At 72 dots per inch one unit is one point, so the 2000 x 2000 fill more than
// covers an A4 page of about 595 x 842.
QByteArray TwoPagePdf() {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block ends the painter first and the writer second, the reverse of their
    // declaration. The end of the document is written only then, so the buffer must not be read
    // before the block closes.
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRect(0, 0, 2000, 2000), Qt::black);
    writer.newPage();
    painter.fillRect(QRect(0, 0, 100, 100), Qt::black);
  }
  return buffer.data();
}

QJsonObject Row(std::initializer_list<std::pair<const char*, QJsonValue>> values) {
  QJsonObject row;
  for (const auto& v : values) row[QString::fromLatin1(v.first)] = v.second;
  return row;
}
// JSON has no binary type, so a blob column travels as an object with a single base64 member.
QJsonObject Bytes(const QByteArray& bytes) { return QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}}; }

// A web-file element whose path the test sets, as its element row would.
struct TTestWebFile : TCtrlDBWebFile {
  void SetPath(const QString& path) { FPath = path; }
};

// A book with a web page and its picture (element 20, file "logo.svg" attached), and a PDF (element 77); a
// data folder with a page and its picture in a subfolder.
class ViewerBook : public testing::Test {
 protected:
  // The settings are copied before anything changes them, because TearDown writes these copies
  // back even when a later step fails. Delivery is connected here but not started: each test picks
  // its mode with StartMode.
  void SetUp() override {
    InitControlResources();
    saved = PageSettings();
    savedBook = BookSettings();
    QJsonArray elements;
    elements.append(Row({{"codigo", 20}, {"tipo_elem", 6}, {"ruta", "web\\index.htm"},
                         {"contenido", Bytes(QByteArray(kPage).replace("%1", "logo.svg"))}}));
    elements.append(Row({{"codigo", 21}, {"tipo_elem", 6}, {"ruta", "logo.svg"}, {"contenido", Bytes(kPicture)}}));
    elements.append(Row({{"codigo", 77}, {"tipo_elem", 6}, {"ruta", "docs\\manual.pdf"}, {"contenido", Bytes(TwoPagePdf())}}));
    QJsonArray files;
    // Ties the page, element 20, to the picture, element 21, under the very name that the page's
    // src uses. The relative address inside the stored page is found through this row.
    files.append(Row({{"elemento", 20}, {"archivo", 21}, {"nombre", "logo.svg"}}));
    const QJsonObject book{{QStringLiteral("elemento"), elements}, {QStringLiteral("archivo"), files}};
    GenerateBook(QJsonObject{{QStringLiteral("book"), book}}, dir.Path(), dir.File(QStringLiteral("book.fdb")), QString());
    settings.FileName = dir.File(QStringLiteral("book.fdb"));
    settings.UserName = QStringLiteral("SYSDBA");
    // Creates data and data/img in one call. It has to come before the writes, since QFile does
    // not create missing folders.
    QDir(dir.Path()).mkpath(QStringLiteral("data/img"));
    Write(dir.File(QStringLiteral("data/pagina.htm")), QByteArray(kPage).replace("%1", "img/logo.svg"));
    Write(dir.File(QStringLiteral("data/img/logo.svg")), kPicture);
    PageSettings().DataFolder = dir.File(QStringLiteral("data"));
    PageSettings().DecodeFiles = 0;
    BookSettings().Database = settings;
    ConnectViewerDelivery();
    host = std::make_unique<TForm>(nullptr);
    host->SetBounds(0, 0, 400, 300);
    host->Show();
  }
  // The host goes first and the deferred deletions are run next, so no viewer is left when
  // delivery stops. Mode and base address are global, so they return to the scheme here; otherwise
  // a test in server mode would leave its address to the next one.
  void TearDown() override {
    host.reset();
    FlushDeletes();
    StopWebDelivery();
    ContentDelivery().Mode = TDeliveryMode::Scheme;
    ContentDelivery().BaseUrl = QString::fromUtf16(kContentSchemePrefix);
    PageSettings() = saved;
    BookSettings() = savedBook;
  }
  // A failed assertion leaves only this function, not the caller, so SetUp goes on and the test
  // body is still to be skipped by the recorded failure.
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  // The type and port must be set before the start, which takes no arguments. The port depends on
  // the process id so that test programs running side by side seldom collide: id 45678 gives 20000
  // + 5678 = 25678, and the range is 20000 to 39999.
  void StartMode(int mode) {
    BookSettings().HttpSrvrType = mode;
    BookSettings().HttpSrvrPort = 20000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
    StartWebDelivery();
  }
  // Parents, sizes and shows the control, then asks for its handle so that its window exists
  // before the test uses it. The caller keeps ownership; as a local of the test it is destroyed
  // before TearDown drops the host.
  template <typename T>
  std::unique_ptr<T> Place(std::unique_ptr<T> control) {
    control->SetParent(host.get());
    control->SetBounds(0, 0, 320, 240);
    control->SetVisible(true);
    control->Handle();
    return control;
  }
  // Loads the address and checks the page and its relative picture: the picture's width by script and the
  // page's pixels.
  void ExpectPageWithPicture(const QString& url) {
    auto browser = Place(std::make_unique<TCppWebBrowser>(host.get()));
    int loads = 0;
    bool ok = false;
    // Set before Navigate, so that even a very early completion is counted.
    browser->OnDocumentComplete = [&](bool success) {
      ++loads;
      ok = success;
    };
    browser->Navigate(url);
    ASSERT_TRUE(WaitUntil([&] { return loads > 0; })) << url.toStdString();
    EXPECT_TRUE(ok) << url.toStdString();
    // An image counts as complete once loading has ended, even in failure. This wait therefore
    // only settles the timing, and the width check after it tells success from failure.
    ASSERT_TRUE(WaitUntil([&] { return RunScript(*browser, QStringLiteral("document.getElementById('i').complete")) == u"true"; }));
    EXPECT_EQ(RunScript(*browser, QStringLiteral("String(document.getElementById('i').naturalWidth)")), QStringLiteral("37"));
    QImage image;
    // The page's red around the picture's blue, once both are painted.
    EXPECT_TRUE(WaitUntil([&] {
      // The samples fit the 320 x 240 view and the 37 x 20 picture: 5,5 lies inside the picture,
      // 40,5 just right of its edge, and 300,200 far out on the page. Painting follows loading
      // with a delay, so the grab is repeated until all three match.
      image = Grab(*browser);
      return !image.isNull() && image.pixel(300, 200) == qRgb(255, 0, 0) && image.pixel(5, 5) == qRgb(0, 0, 255) &&
             image.pixel(40, 5) == qRgb(255, 0, 0);
    })) << url.toStdString();
  }

  TempDir dir;
  TConnectionSettings settings;
  TPageSettings saved;
  TBookSettings savedBook;
  std::unique_ptr<TForm> host;
};

TEST_F(ViewerBook, PagesAndPicturesThroughTheScheme) {
  StartMode(0);
  const QString element = BuildElementUrl(QStringLiteral("web\\index.htm"), 20, 0, false);
  // The address keeps the element code and the bare file name: the folder part of web\index.htm is
  // dropped.
  EXPECT_EQ(element, QStringLiteral("voziv://libro.invalid/20/0/index.htm"));
  ExpectPageWithPicture(element);
  // Code 0 stands for no element, so the page comes from the data folder, and its picture from the
  // img subfolder below it.
  ExpectPageWithPicture(BuildElementUrl(QStringLiteral("pagina.htm"), 0, 0, false));
  // Both pages and both pictures were read to the end: each has its copy now.
  EXPECT_EQ(ContentProtocolFactory()->CachedCount(), 4);
}

TEST_F(ViewerBook, PagesAndPicturesThroughTheServer) {
  StartMode(1);
  ASSERT_NE(HttpServerModule(), nullptr);
  const QString element = BuildElementUrl(QStringLiteral("web\\index.htm"), 20, 0, false);
  // The path is appended with no separator, so the server's base address has to end in a slash
  // itself.
  EXPECT_EQ(element, HttpServerModule()->GetBaseUrl() + QStringLiteral("20/0/index.htm"));
  ExpectPageWithPicture(element);  // the profile holds the run's cookie
  ExpectPageWithPicture(BuildElementUrl(QStringLiteral("pagina.htm"), 0, 0, false));
}

// A stop clears the profile's cache, which ends a moment later with a new, empty cookie store: the next
// start's secret must land in that store, not in the one that goes.
TEST_F(ViewerBook, TheServerStartedRightAfterAStopStillServesThePages) {
  StartMode(1);
  BuildElementUrl(QStringLiteral("docs\\manual.pdf"), 77, 0, false);  // remembered: the stop clears the cache
  StopWebDelivery();
  // The test does not wait between stop and start, so that the start meets the clearing of the
  // cache while it may still be under way.
  StartMode(1);
  ExpectPageWithPicture(BuildElementUrl(QStringLiteral("web\\index.htm"), 20, 0, false));
}

TEST_F(ViewerBook, WebFileElementShowsThePdfOfItsAddress) {
  StartMode(1);
  // An element that no row has filled already has the default size and its first option bit set.
  TCtrlDBWebFile element;
  EXPECT_EQ(element.Width(), 320);
  EXPECT_EQ(element.Height(), 240);
  EXPECT_TRUE(element.GetOptionBit0());

  struct TWebFileCase {
    const char16_t* path;
    uint16_t options;
    QString expected;
  };
  const QString base = HttpServerModule()->GetBaseUrl();
  // All cases share element code 77, so the path and options alone decide. The full web address
  // passes through with its space unescaped. For the same relative path, options 0 yield the
  // stored element's address, while options 2 look in the data folder, where docs\manual.pdf is
  // absent, and yield an empty address.
  const TWebFileCase cases[] = {
      {u"http://example.com/a b.htm", 0, QStringLiteral("http://example.com/a b.htm")},  // as it is
      {u"docs\\manual.pdf", 0, base + QStringLiteral("77/0/manual.pdf")},
      {u"docs\\manual.pdf", 2, QString()},  // the data folder has no such file
  };
  for (const TWebFileCase& c : cases) {
    TTestWebFile e;
    e.SetElementCode(77);
    e.ApplyElementOptions(c.options);
    e.SetPath(QString::fromUtf16(c.path));
    EXPECT_EQ(e.ViewerAddress(), c.expected) << QString::fromUtf16(c.path).toStdString();
  }

  TTestWebFile pdfElement;
  pdfElement.SetElementCode(77);
  pdfElement.SetPath(QStringLiteral("docs\\manual.pdf"));
  std::unique_ptr<TWinControl> control = pdfElement.CreateControl(host.get());
  auto* pdf = dynamic_cast<TAcroPDF*>(control.get());
  ASSERT_NE(pdf, nullptr);
  // Ownership moves from the base pointer to a typed one. The cast needs no further check because
  // the assertion above has established the type; had it failed, the first pointer would still own
  // the control.
  auto placed = Place(std::unique_ptr<TAcroPDF>(static_cast<TAcroPDF*>(control.release())));
  bool loaded = false;
  placed->OnLoaded = [&](bool ok) { loaded = ok; };
  LoadFileInViewer(placed.get(), pdfElement.ViewerAddress());
  ASSERT_TRUE(WaitUntil([&] { return loaded; }));
  EXPECT_EQ(placed->PageCount(), 2);
  QImage image;
  // Looks at one pixel in sixteen, which is enough for a page that is black throughout. Gray below
  // 40 also tells the first page from the second, whose area is mostly white.
  EXPECT_TRUE(WaitUntil([&] {
    image = Grab(*placed);
    if (image.isNull()) return false;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4)
        if (qGray(image.pixel(x, y)) < 40) return true;  // the first page is black
    return false;
  }));
}

TEST_F(ViewerBook, FactoryChoosesByExtension) {
  StartMode(0);
  // The upper-case extension still selects the PDF viewer, so the factory ignores case here. Each
  // viewer in these checks is a temporary that lives just until its statement ends.
  EXPECT_NE(dynamic_cast<TAcroPDF*>(CreateFileViewer(host.get(), QStringLiteral("a\\MANUAL.PDF")).get()), nullptr);
  EXPECT_NE(dynamic_cast<TViewerPlaceholder*>(CreateFileViewer(host.get(), QStringLiteral("scene.wrl")).get()), nullptr);
  EXPECT_NE(dynamic_cast<TViewerPlaceholder*>(CreateFileViewer(host.get(), QStringLiteral("obj.co")).get()), nullptr);
  EXPECT_NE(dynamic_cast<TCppWebBrowser*>(CreateFileViewer(host.get(), QStringLiteral("hoja.XLS")).get()), nullptr);
  // ".xls" as written gets the frame page; ".XLS" is navigated to directly.
  for (const char16_t* name : {u"hoja.xls", u"hoja.XLS"}) {
    auto browser = Place(std::make_unique<TCppWebBrowser>(host.get()));
    int loads = 0;
    browser->OnDocumentComplete = [&](bool) { ++loads; };
    LoadFileInViewer(browser.get(), QString::fromUtf16(kContentSchemePrefix) + QStringLiteral("file/0/") + QString::fromUtf16(name));
    // Success is not checked, since the data folder holds no file of either name. Only the
    // document that ends up in the browser matters, and the frame count tells which one that is.
    WaitUntil([&] { return loads > 0; }, 10000);
    const QString frames = RunScript(*browser, QStringLiteral("String(document.getElementsByTagName('iframe').length)"));
    // The view compares the characters; comparing the two pointers would compare addresses of
    // literals.
    EXPECT_EQ(frames, name == std::u16string_view(u"hoja.xls") ? QStringLiteral("1") : QStringLiteral("0"));
  }
  // The placeholder: a dark panel with its text.
  auto placeholder = Place(std::make_unique<TViewerPlaceholder>(host.get(), QStringLiteral("Sin visor"), QStringLiteral("scene.wrl")));
  const QImage image = Grab(*placeholder);
  ASSERT_FALSE(image.isNull());
  // A point near the corner, clear of the text, shows the plain panel colour, gray 64.
  EXPECT_EQ(image.pixel(2, 2), qRgb(0x40, 0x40, 0x40));
  // The panel's gray of 64 is far below 200, so a single brighter pixel proves that text was
  // drawn. Both loops stop at the first one.
  bool light = false;
  for (int y = 0; y < image.height() && !light; ++y)
    for (int x = 0; x < image.width() && !light; ++x) light = qGray(image.pixel(x, y)) > 200;
  EXPECT_TRUE(light);  // the text
}

// The web engine ends the process when root starts it with its sandbox on: web views are made only where
// the engine can run.
TEST(ViewerEngine, WebViewsOnlyWhereTheEngineCanRun) {
  struct Case {
    bool superuser, disabled;
    const char* flags;
    bool usable;
  };
  // An ordinary user can run the engine; root can only with the sandbox off, by the setting or by
  // the flag. The fourth row has two blanks between flags, so empty pieces must do no harm, and
  // the fifth shows that the flag must match as a whole word and not as a prefix.
  const Case cases[] = {
      {false, false, "", true},
      {true, false, "", false},
      {true, true, "", true},
      {true, false, "--disable-gpu  --no-sandbox", true},
      {true, false, "--no-sandboxed-frames", false},
      {true, false, "--disable-gpu", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ViewerEngineUsableFor(c.superuser, c.disabled, QByteArray(c.flags)), c.usable)
        << c.superuser << ' ' << c.disabled << " '" << c.flags << "'";
  // This program turns the sandbox off when root runs it, so its views are made.
  EXPECT_TRUE(ViewerEngineUsable());
}

// The sample book of the program folder: its last page, attached to a window, shows the web page stored in
// its element through the content scheme and the data folder's worksheet in the document view. The book is
// a copy: other test programs open the program folder's book at the same time.
class SampleBookViewers : public testing::Test {
 protected:
  // The delivery settings and the data module must name the same copy of the book, since one
  // serves the files and the other loads the pages. The old settings are saved before the first
  // assertion because TearDown runs even after SetUp has failed.
  void SetUp() override {
    InitControlResources();
    RegisterElementClasses();
    saved = PageSettings();
    savedBook = BookSettings();
    TConnectionSettings book;
    book.FileName = dir.File(QStringLiteral("libro.fdb"));
    // The copy fails if the target exists, which a fresh temporary folder rules out.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VOZIV_SAMPLE_BOOK "/libro.fdb"), book.FileName));
    book.UserName = QStringLiteral("SYSDBA");
    BookSettings().Database = book;
    BookSettings().HttpSrvrType = 0;
    BookSettings().DecodeFiles = 1;
    PageSettings().DataFolder = QStringLiteral(VOZIV_SAMPLE_BOOK "/datos");
    PageSettings().DecodeFiles = 1;
    ConnectViewerDelivery();
    StartWebDelivery();
    module.IBDatabase1.SetDatabaseName(book.FileName);
    module.IBDatabase1.Params().SetValue(QStringLiteral("user_name"), book.UserName);
    module.IBDatabase1.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    module.BookOnly = true;
    // The module is a member of the fixture but is reached through a global pointer, so TearDown
    // has to clear that pointer before the module is destroyed.
    SetModuloDatos(&module);
    module.Connect();
    ASSERT_TRUE(module.IsConnected());
  }
  // Deferred deletions run first, while the module is still registered and connected, so that
  // controls on their way out find it in place.
  void TearDown() override {
    FlushDeletes();
    SetModuloDatos(nullptr);
    module.Disconnect();
    StopWebDelivery();
    ContentDelivery().Mode = TDeliveryMode::Scheme;
    ContentDelivery().BaseUrl = QString::fromUtf16(kContentSchemePrefix);
    PageSettings() = saved;
    BookSettings() = savedBook;
  }
  // Declared before the module and so destroyed after it: the folder with the database copy
  // outlasts the connection.
  TempDir dir;
  TModuloDatos module;
  TPageSettings saved;
  TBookSettings savedBook;
};

TEST_F(SampleBookViewers, TheLastPageShowsItsWebPageAndWorksheet) {
  auto host = std::make_unique<TForm>(nullptr);
  host->SetBounds(0, 0, 800, 600);
  host->Show();
  TPagina page;
  page.LoadFromDatabase(507);
  // The controls are created by attaching, so GetControl is asked only afterwards.
  page.Attach(host.get(), host.get());
  auto* web = dynamic_cast<TCtrlDBWebFile*>(page.FindByName(QStringLiteral("El viaje de una gota")));
  auto* sheet = dynamic_cast<TCtrlDBWebFile*>(page.FindByName(QStringLiteral("Ficha de trabajo")));
  ASSERT_TRUE(web && sheet);
  auto* browser = dynamic_cast<TCppWebBrowser*>(web->GetControl());
  auto* pdf = dynamic_cast<TAcroPDF*>(sheet->GetControl());
  ASSERT_TRUE(browser && pdf);
  QString title;
  EXPECT_TRUE(WaitUntil([&] {
    // The load was started by the attach, before the test could set a completion handler, so the
    // title is polled. The condition yields an empty string while the heading does not exist yet,
    // where reading its text directly would raise a script error.
    title = RunScript(*browser, QStringLiteral("document.getElementById('titulo') ? document.getElementById('titulo').textContent : ''"));
    return !title.isEmpty();
  }));
  EXPECT_EQ(title, QStringLiteral("El viaje de una gota de agua"));
  EXPECT_EQ(RunScript(*browser, QStringLiteral("String(document.getElementsByTagName('li').length)")), QStringLiteral("4"));
  EXPECT_TRUE(WaitUntil([&] { return pdf->PageCount() > 0; }));
  EXPECT_EQ(pdf->PageCount(), 1);
  page.Detach();
}

// The page "Cuidar el agua" shows its movie of a dripping tap; a click on the movie's green button turns
// to the unit's review page by its alias.
TEST_F(SampleBookViewers, TheMovieOfTheTapPlaysAndItsButtonTurnsToTheReview) {
  if (!FlashRuntimeAvailable()) GTEST_SKIP() << "no SWF emulator in the program folder (scripts/install-deps)";
  auto host = std::make_unique<TForm>(nullptr);
  host->SetBounds(0, 0, 800, 600);
  host->Show();
  testpage::TRecordingWindow window;
  TPagina page;
  page.LoadFromDatabase(502);
  page.Attach(host.get(), host.get());
  auto* flash = dynamic_cast<TCtrlDBFlash*>(page.FindByName(QStringLiteral("El grifo que gotea")));
  ASSERT_NE(flash, nullptr);
  flash->SetOwnerWindow(&window);
  TFlashPlayer* player = flash->Player();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(WaitUntil([&] { return flash->Ready(); }));
  EXPECT_FALSE(player->ShowsNotice());
  QWidget* box = HostedWidget(player->Handle());
  auto* view = box != nullptr ? box->findChild<QWebEngineView*>() : nullptr;
  ASSERT_NE(view, nullptr);
  // The button lies at 200..300 x 130..170 of the 320 x 200 movie, shown at its size.
  const QPointF at(250, 150);
  // The whole click is repeated until a command arrives, because a click sent before the movie
  // takes input is lost. Every round waits up to 500 milliseconds. Several clicks may get through,
  // so only the first command is checked below.
  EXPECT_TRUE(WaitUntil([&] {
    // The web view passes input to an inner widget that acts as its focus proxy, and events sent
    // straight to the outer view would not reach the page.
    QWidget* target = view->focusProxy() != nullptr ? view->focusProxy() : view;
    QMouseEvent move(QEvent::MouseMove, at, target->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // On release the changed button is the left one, but the set of buttons still held is empty,
    // unlike in the press event.
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    return WaitUntil([&] { return !window.Commands.empty(); }, 500);
  }));
  ASSERT_FALSE(window.Commands.empty());
  EXPECT_EQ(window.Commands[0].Code, 117);
  // The command carries the address of a string as its parameter, hence the cast.
  EXPECT_EQ(*reinterpret_cast<const QString*>(window.Commands[0].Parameter), QStringLiteral("repaso"));
  // The recording window is a local of this test, so the element lets go of it before the page is
  // taken down.
  flash->SetOwnerWindow(nullptr);
  page.Detach();
}

// A parent window that records the keys and mouse presses it gets, and takes F5.
class TRecordingParent : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<WORD> Keys;
  std::vector<TPoint> Presses;

 protected:
  // The key is recorded before it is cleared, so F5 appears in the list. Setting it to zero marks
  // it as handled, which stops it from going further.
  void KeyDown(WORD& key, int shift) override {
    Keys.push_back(key);
    if (key == VK_F5) key = 0;
  }
  void MouseDown(TMouseButton button, int shift, int x, int y) override { Presses.push_back(TPoint{x, y}); }
};

TEST_F(ViewerBook, KeysReachThePageFirstAndDisabledClicksLandOnIt) {
  TRecordingParent parent(host.get());
  parent.SetParent(host.get());
  parent.SetBounds(0, 0, 380, 280);
  parent.SetVisible(true);
  parent.Handle();
  auto viewer = std::make_unique<TViewerPlaceholder>(&parent, QStringLiteral("x"), QString());
  viewer->SetParent(&parent);
  viewer->SetBounds(30, 40, 200, 100);
  viewer->SetVisible(true);
  QWidget* widget = HostedWidget(viewer->Handle());
  ASSERT_NE(widget, nullptr);
  // Events go to the first child widget, as they would with the focus inside the viewer, or to the
  // hosted widget itself if it has no children.
  QWidget* inner = widget->findChildren<QWidget*>().value(0, widget);
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QCoreApplication::sendEvent(inner, &f5);
  QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(inner, &a);
  // The parent saw both keys, F5 first and once: it took F5, so the viewer's widgets never passed it on.
  ASSERT_FALSE(parent.Keys.empty());
  EXPECT_EQ(parent.Keys.front(), VK_F5);
  EXPECT_EQ(std::count(parent.Keys.begin(), parent.Keys.end(), WORD(VK_F5)), 1);
  // Only presence is checked for A: the parent did not take it, so it may pass by more than once.
  EXPECT_NE(std::find(parent.Keys.begin(), parent.Keys.end(), WORD('A')), parent.Keys.end());

  viewer->SetEnabled(false);
  QCoreApplication::processEvents();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 12), widget->mapToGlobal(QPointF(10, 12)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(inner, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 12), widget->mapToGlobal(QPointF(10, 12)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(inner, &release);
  QCoreApplication::processEvents();
  ASSERT_EQ(parent.Presses.size(), 1u);
  // The press at 10,12 in the viewer, which sits at 30,40, arrives in the parent's own
  // coordinates: 30 + 10 = 40 and 40 + 12 = 52.
  EXPECT_EQ(parent.Presses[0].X, 40);
  EXPECT_EQ(parent.Presses[0].Y, 52);
}

// ----- the viewer element base and its form -----

class VisorTest : public testing::Test {
 protected:
  // The button's size comes from a global image, so a 16 x 12 bitmap replaces it to make the
  // geometry known. The element covers x 10 to 110 and y 20 to 70, which puts the button's left
  // edge at 110.
  void SetUp() override {
    InitControlResources();
    savedButton = FlashMaxImage;
    button = std::make_unique<Gdiplus::Bitmap>(16, 12);
    FlashMaxImage = button.get();
    host = std::make_unique<TForm>(nullptr);
    host->SetBounds(0, 0, 400, 300);
    host->Show();
    element.SetLeft(10);
    element.SetTop(20);
    element.SetWidth(100);
    element.SetHeight(50);
  }
  // The opener is cleared because it captures locals of the finished test. The global image
  // pointer is restored before the bitmap it points to is destroyed with the fixture.
  void TearDown() override {
    host.reset();
    FlushDeletes();
    SetVisorViewerOpener(nullptr);
    FlashMaxImage = savedButton;
  }
  Gdiplus::Image* savedButton = nullptr;
  std::unique_ptr<Gdiplus::Bitmap> button;
  std::unique_ptr<TForm> host;
  TCtrlDBWebFile element;
};

TEST_F(VisorTest, ButtonFollowsBit18AndWidensTheUpdateRect) {
  element.ApplyPlacementFlags((1u << 18) | 2u);
  EXPECT_TRUE(element.ShowMaxButton);
  struct THit {
    int x, y;
    bool hit;
  };
  // The button starts at the element's top right corner, with its far edges excluded: x runs from
  // 110 to 125 and y from 20 to 31. The cases take both corners and a point just beyond each side.
  for (const THit& h : {THit{110, 20, true}, THit{125, 31, true}, THit{126, 20, false}, THit{109, 20, false},
                        THit{110, 32, false}, THit{110, 19, false}}) {
    EXPECT_EQ(element.HitMaxButton(h.x, h.y), h.hit) << h.x << "," << h.y;
  }
  EXPECT_TRUE(element.ContainsPoint(115, 25));
  const TRect r = element.GetUpdateRect();
  EXPECT_EQ(r.Right, 10 + 100 + 16);
  // The rectangle grows by the button's full height below the element, to 82, although the button
  // itself sits at the top.
  EXPECT_EQ(r.Bottom, 20 + 50 + 12);
  element.ApplyPlacementFlags(2u);
  EXPECT_FALSE(element.ShowMaxButton);
  EXPECT_FALSE(element.HitMaxButton(110, 20));
  EXPECT_FALSE(element.ContainsPoint(115, 25));
  EXPECT_EQ(element.GetUpdateRect().Right, 110);
}

TEST_F(VisorTest, OnlyAFullClickOnTheButtonOpensTheViewerAndTheControlComesBack) {
  element.ApplyPlacementFlags((1u << 18) | 2u);
  int opened = 0;
  TFormCtrlDBVisor* form = nullptr;
  // Stands in for the program's own opener: it lends the element's control to a new form and
  // returns the form, which the element then reports as its viewer. The host owns the form, so the
  // test does not delete it.
  SetVisorViewerOpener([&](TCtrlDBVisor& e) -> TCustomForm* {
    ++opened;
    form = new TFormCtrlDBVisor(host.get(), &e);
    form->SetContentControl(e.GetControl());
    form->Show();
    return form;
  });
  element.MouseDown(112, 22);
  element.MouseUp(112, 22);
  EXPECT_EQ(opened, 0);  // no control yet: nothing opens
  ASSERT_TRUE(element.Attach(host.get(), host.get()));
  TWinControl* control = element.GetControl();
  ASSERT_NE(control, nullptr);
  // Gives the control known bounds, which must come back exactly after its stay in the form.
  control->SetBounds(10, 20, 100, 50);
  element.MouseDown(112, 22);
  element.MouseUp(200, 200);  // released outside
  EXPECT_EQ(opened, 0);
  element.MouseDown(112, 22);
  // Press and release may differ by a pixel, as long as both lie on the button.
  element.MouseUp(113, 23);
  ASSERT_EQ(opened, 1);
  EXPECT_EQ(element.ViewerForm(), form);
  EXPECT_EQ(control->Parent(), form);
  form->Close();
  QCoreApplication::processEvents();
  EXPECT_EQ(element.ViewerForm(), nullptr);
  EXPECT_EQ(control->Parent(), host.get());
  EXPECT_EQ(control->Left(), 10);
  EXPECT_EQ(control->Top(), 20);
  EXPECT_EQ(control->Width(), 100);
  EXPECT_EQ(control->Height(), 50);
  // Detaching while lent closes the form first.
  element.MouseDown(112, 22);
  element.MouseUp(112, 22);
  ASSERT_EQ(opened, 2);
  // The element must give up the form itself here, since nobody has closed it.
  element.Detach();
  EXPECT_EQ(element.ViewerForm(), nullptr);
  QCoreApplication::processEvents();
}

}  // namespace
