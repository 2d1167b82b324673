#include "common/ListObject.h"
#include "elements/CtrlDBFlash.h"
#include "elements/CtrlDBQuestFlash.h"
#include "page/ContentAddress.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/activex/FlashPlayer.h"
#include "page/MainStyleList.h"
#include "platform/gdiplus/Gdiplus.h"
#include "shell/FormVisorFiles.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowQt.h"

#include "MessageBoxSupport.h"
#include "PageFixture.h"
#include "PageTestSupport.h"
#include "ViewersTestSupport.h"

#include "common/Utils.h"
#include "SwfWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <cstdlib>
#include <tuple>
#include <QWidget>

namespace {

// A player that answers the viewer's calls with a set reply and records them.
class TStandInPlayer : public TFlashPlayer {
 public:
  using TFlashPlayer::TFlashPlayer;
  QString CallFunction(const QString& request) override {
    Requests.push_back(request);
    return Answer;
  }
  QString Answer;
  std::vector<QString> Requests;

 protected:
  // No page of the emulator: the stand-in reports ready only when a test says so.
  QWidget* CreateViewer() override { return new QWidget; }
};

// Makes stand-ins the players of elements and forms; the last one made goes into `last`.
void UseStandIns(TStandInPlayer*& last) {
  SetFlashPlayerFactory([&last](TComponent* owner) {
    auto player = std::make_unique<TStandInPlayer>(owner);
    last = player.get();
    return player;
  });
}

struct TTestFlash : TCtrlDBFlash {
  void SetPath(const QString& path) { FPath = path; }
};

class FlashTest : public testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    testsupport::gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    UseStandIns(last);
    host = std::make_unique<TForm>(nullptr);
    host->SetBounds(0, 0, 400, 300);
    host->Show();
    flash.SetOwnerWindow(&window);
    PageSettings().DecodeFiles = 2;
  }
  void TearDown() override {
    flash.Detach();
    flash.SetOwnerWindow(nullptr);
    SetFlashPlayerFactory(nullptr);
    SetVisorViewerOpener(nullptr);
    SetMessageBoxProc(nullptr);
    host.reset();
    FlushDestroyedWindows();
    PageSettings().DecodeFiles = 0;
  }
  void Attach(const QString& path) {
    flash.SetElementCode(40);
    flash.SetPath(path);
    ASSERT_TRUE(flash.Attach(host.get(), host.get()));
    ASSERT_NE(last, nullptr);
  }

  testpage::TRecordingWindow window;
  std::unique_ptr<TForm> host;
  TTestFlash flash;
  TStandInPlayer* last = nullptr;
};

TEST_F(FlashTest, MovieCommandsBecomeWindowCommands) {
  struct TCase {
    const char16_t* command;
    const char16_t* argument;
    int blq, ele;
    int code;  // 0: nothing posted
    intptr_t parameter;
    const char16_t* text;  // the command text for a text parameter
  };
  const TCase cases[] = {
      {u"elemento", u"1234", 0, 0, 115, -1234, nullptr},
      {u"elemento", u"intro", 0, 0, 118, 0, u"intro"},
      {u"elemento", u"", 0, 0, 118, 0, u""},
      {u"pagina", u"12", 0, 0, 111, 12, nullptr},
      {u"bloque", u"12a", 0, 0, 117, 0, u"12a"},
      {u"ejecutar", u"", 7, 9, 111, 7, nullptr},
      {u"ejecutar", u"", 0, 9, 115, 9, nullptr},
      {u"ejecutar", u"", 0, 0, 0, 0, nullptr},
      {u"sig_pagina", u"", 0, 0, 119, 0, nullptr},
      {u"ant_pagina", u"", 0, 0, 120, 0, nullptr},
      {u"Pagina", u"12", 0, 0, 0, 0, nullptr},  // letter case counts
      {u"otra", u"1", 0, 0, 0, 0, nullptr},
  };
  for (const TCase& c : cases) {
    window.Commands.clear();
    flash.SetLlamaBlq(c.blq);
    flash.SetLlamaEle(c.ele);
    const bool posted = flash.BookCommand(QString::fromUtf16(c.command), QString::fromUtf16(c.argument));
    const std::string label = QString::fromUtf16(c.command).toStdString() + " " + QString::fromUtf16(c.argument).toStdString();
    EXPECT_EQ(posted, c.code != 0) << label;
    if (c.code == 0) {
      EXPECT_TRUE(window.Commands.empty()) << label;
      continue;
    }
    ASSERT_EQ(window.Commands.size(), 1u) << label;
    EXPECT_EQ(window.Commands[0].Code, c.code) << label;
    EXPECT_TRUE(window.Commands[0].Posted);
    if (c.text != nullptr) {
      EXPECT_EQ(*reinterpret_cast<const QString*>(window.Commands[0].Parameter), QString::fromUtf16(c.text)) << label;
    } else {
      EXPECT_EQ(window.Commands[0].Parameter, c.parameter) << label;
    }
  }
  // A script runs by a heap copy of its name, which the handler of 141 frees.
  window.Commands.clear();
  EXPECT_TRUE(flash.BookCommand(QStringLiteral("exec_script"), QStringLiteral("Iniciar")));
  ASSERT_EQ(window.Commands.size(), 1u);
  EXPECT_EQ(window.Commands[0].Code, 141);
  auto* copy = reinterpret_cast<char16_t*>(window.Commands[0].Parameter);
  EXPECT_EQ(QString::fromUtf16(copy), QStringLiteral("Iniciar"));
  std::free(copy);
  // While the maximised viewer is open the page stays.
  TForm viewer(nullptr);
  SetVisorViewerOpener([&](TCtrlDBVisor&) -> TCustomForm* { return &viewer; });
  flash.ShowViewer();
  window.Commands.clear();
  flash.SetLlamaBlq(7);
  EXPECT_FALSE(flash.BookCommand(QStringLiteral("pagina"), QStringLiteral("3")));
  EXPECT_FALSE(flash.BookCommand(QStringLiteral("ejecutar"), QString()));
  EXPECT_TRUE(flash.BookCommand(QStringLiteral("sig_pagina"), QString()));
  EXPECT_EQ(window.Commands.size(), 1u);
  flash.ViewerReturned();
}

TEST_F(FlashTest, ExternalCallsAndTheScore) {
  Attach(QStringLiteral("juego.swf"));
  window.Commands.clear();
  last->DoFlashCall(QStringLiteral("<invoke name=\"BookCommand\" returntype=\"xml\"/>"));  // no arguments
  last->DoFlashCall(QStringLiteral("<call name=\"BookCommand\"><arguments/></call>"));   // not an invoke
  last->DoFlashCall(QStringLiteral("<invoke name=\"BookCommand\"><arguments><string>elemento</string></arguments></invoke>"));
  EXPECT_TRUE(window.Commands.empty());
  last->DoFlashCall(QStringLiteral(
      "<invoke name=\"BookCommand\" returntype=\"xml\"><arguments><string>elemento</string><string>5</string>"
      "</arguments></invoke>"));
  ASSERT_EQ(window.Commands.size(), 1u);
  EXPECT_EQ(window.Commands[0].Code, 115);
  EXPECT_EQ(window.Commands[0].Parameter, -5);

  struct TScore {
    const char16_t* answer;
    bool ok;
    double score;
    size_t boxes;
  };
  for (const TScore& s : {TScore{u"<number>0.5</number>", true, 0.5, 0}, TScore{u"<number>3</number>", true, 3, 0},
                          TScore{u"<string>0.5</string>", false, 0, 0}, TScore{u"", false, 0, 0},
                          TScore{u"<number>0.5", false, 0, 1}}) {
    testsupport::gBoxes.clear();
    last->Answer = QString::fromUtf16(s.answer);
    double score = -1;
    EXPECT_EQ(flash.GetScore(score), s.ok) << QString::fromUtf16(s.answer).toStdString();
    if (s.ok) {
      EXPECT_DOUBLE_EQ(score, s.score);
    }
    ASSERT_EQ(testsupport::gBoxes.size(), s.boxes);
    if (s.boxes) {
      EXPECT_TRUE(testsupport::gBoxes[0].text.startsWith(QStringLiteral("Error in '")));
      EXPECT_EQ(testsupport::gBoxes[0].caption, QStringLiteral("Error"));
    }
  }
  EXPECT_EQ(last->Requests.back(), QStringLiteral("<invoke name=\"Evaluate\" returntype=\"xml\"><arguments></arguments></invoke>"));
}

TEST_F(FlashTest, ScaleModesFollowTheFlags) {
  struct TMode {
    uint32_t flags;
    uint16_t options;
    int mode;
    int maximised;
  };
  for (const TMode& m : {TMode{1u << 17, 0, kFlashShowAll, kFlashShowAll}, TMode{0, 0, kFlashExactFit, kFlashExactFit},
                         TMode{1u << 16, 0, kFlashNoScale, kFlashNoScale}, TMode{1u << 17, 4, kFlashShowAll, kFlashNoScale}}) {
    TTestFlash e;
    e.ApplyPlacementFlags(m.flags);
    e.ApplyElementOptions(m.options);
    e.SetPath(QStringLiteral("http://example.com/clip.flv"));  // an address is no video
    ASSERT_TRUE(e.Attach(host.get(), host.get()));
    EXPECT_FALSE(e.IsVideo());
    EXPECT_EQ(last->Movie(), QStringLiteral("http://example.com/clip.flv"));
    EXPECT_EQ(last->ScaleMode(), m.mode) << m.flags;
    EXPECT_FALSE(last->Menu());
    e.ShowViewer();  // no form can open here, but the no-scale choice applies
    EXPECT_EQ(last->ScaleMode(), m.maximised) << m.flags;
    e.ViewerClosed();
    EXPECT_EQ(last->ScaleMode(), m.mode) << m.flags;
    e.Detach();
  }
}

TEST(FlashPlayerTest, WithoutARuntimeTheMovieShowsThePlaceholder) {
  InitControlResources();
  SetFlashRuntimeFolder(QStringLiteral("/nonexistent/ruffle"));
  TForm host(nullptr);
  host.SetBounds(0, 0, 400, 300);
  host.Show();
  {
    TFlashPlayer player(&host);
    player.SetParent(&host);
    player.SetBounds(0, 0, 320, 240);
    player.SetVisible(true);
    player.SetMovie(QStringLiteral("voziv://libro.invalid/40/0/juego.swf"));
    QWidget* widget = HostedWidget(player.Handle());
    ASSERT_NE(widget, nullptr);
    const QImage image = widget->grab().toImage();
    EXPECT_EQ(image.pixel(2, 2), qRgb(0x40, 0x40, 0x40));
    bool light = false;
    for (int y = 0; y < image.height() && !light; ++y)
      for (int x = 0; x < image.width() && !light; ++x) light = qGray(image.pixel(x, y)) > 200;
    EXPECT_TRUE(light);
    EXPECT_EQ(player.CallFunction(QStringLiteral("<invoke name=\"Evaluate\"/>")), QString());
    EXPECT_EQ(player.ReadyState(), 4);  // nothing more will come
    EXPECT_TRUE(player.ShowsNotice());
  }
  FlushDestroyedWindows();
  SetFlashRuntimeFolder(QString::fromUtf8(VOZIV_RUFFLE_DIR));
}

// ----- the movie in the emulator -----

constexpr uint32_t kMovieBackground = 0x204080;
constexpr uint32_t kMovieShape = 0xE0C020;

// 200 x 150 pixels: the background, a rectangle in the middle (50..150 x 40..100), and a first frame that
// offers "Evaluate" (1/2) to the player, calls BookCommand("elemento", "1234") and sends FSCommand "quit".
QByteArray BridgeMovie() {
  TSwfWriter swf(8, 200, 150);
  swf.SetBackgroundColor(kMovieBackground);
  swf.DefineRectangle(1, 50, 40, 100, 60, kMovieShape);
  swf.PlaceObject(1, 1);
  swf.DoAction(swfaction::AddCallbackReturningQuotient(QStringLiteral("Evaluate"), 1, 2) +
               swfaction::ExternalCall(QStringLiteral("BookCommand"), {QStringLiteral("elemento"), QStringLiteral("1234")}) +
               swfaction::FSCommand(QStringLiteral("quit"), QString()) + swfaction::Stop());
  swf.ShowFrame();
  return swf.Finish();
}

std::unique_ptr<TStream> StreamOf(const QByteArray& bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->Write(bytes.constData(), bytes.size());
  stream->SetPosition(0);
  return stream;
}

bool Near(QRgb pixel, uint32_t rgb) {
  return std::abs(qRed(pixel) - int((rgb >> 16) & 0xFF)) < 8 && std::abs(qGreen(pixel) - int((rgb >> 8) & 0xFF)) < 8 &&
         std::abs(qBlue(pixel) - int(rgb & 0xFF)) < 8;
}

// One emulator start for the program: the element's movie, the viewer window's, and the movies it cannot
// play, all on the same player server.
TEST(FlashRuntimeTest, AWrittenMoviePlaysAndItsCallsReachTheElementAndTheWindow) {
  if (!FlashRuntimeAvailable()) GTEST_SKIP() << "no SWF emulator in " << VOZIV_RUFFLE_DIR << " (scripts/install-deps)";
  InitControlResources();
  const QByteArray movie = BridgeMovie();
  SetViewerStreamResolver([&](const QString& url) -> std::unique_ptr<TStream> {
    if (url.endsWith(QStringLiteral("/juego.swf"))) return StreamOf(movie);
    if (url.endsWith(QStringLiteral("/roto.swf"))) return StreamOf("not a movie at all");
    return nullptr;
  });
  {
    TForm host(nullptr);
    host.SetBounds(0, 0, 400, 300);
    host.Show();
    testpage::TRecordingWindow window;
    TTestFlash flash;
    flash.SetOwnerWindow(&window);
    flash.SetElementCode(40);
    flash.SetPath(QStringLiteral("juego.swf"));
    ASSERT_TRUE(flash.Attach(&host, &host));
    TFlashPlayer* player = flash.Player();
    ASSERT_NE(player, nullptr);
    // Printing waits for the movie's ready event, then keeps the deadline ahead.
    uint32_t deadline = GetTickCount();
    flash.ExtendReadyDeadline(&deadline);
    EXPECT_TRUE(flash.Ready());
    EXPECT_GE(static_cast<int32_t>(deadline - GetTickCount()), 9000);

    // The movie's external call is the element's command; its FSCommand "quit" is no book command.
    ASSERT_TRUE(viewertest::WaitUntil([&] { return !window.Commands.empty(); }));
    EXPECT_TRUE(flash.Ready());
    EXPECT_FALSE(player->ShowsNotice());
    ASSERT_EQ(window.Commands.size(), 1u);
    EXPECT_EQ(window.Commands[0].Code, 115);
    EXPECT_EQ(window.Commands[0].Parameter, -1234);
    // The viewer's call into the movie: its score, and nothing from a function it does not offer.
    double score = 0;
    EXPECT_TRUE(flash.GetScore(score));
    EXPECT_DOUBLE_EQ(score, 0.5);
    EXPECT_EQ(FlashCallFunction(player, QStringLiteral("NoSuchFunction"), QStringLiteral("<string>x</string>")), QString());
    // The off-screen picture of the running movie: its stage scaled by 1.6 into 320 x 240 at the element's
    // place (10, 20 less the origin 5, 5), the rectangle in the middle.
    flash.SetLeft(10);
    flash.SetTop(20);
    Gdiplus::Bitmap sheet(400, 300, Gdiplus::PixelFormat24bppRGB);
    auto pixel = [&sheet](int x, int y) {
      Gdiplus::Color c;
      sheet.GetPixel(x, y, &c);
      return qRgb(c.GetR(), c.GetG(), c.GetB());
    };
    EXPECT_TRUE(viewertest::WaitUntil([&] {
      Gdiplus::Graphics g(&sheet);
      flash.PaintOffscreen(&g, 5, 5, 0);
      return Near(pixel(5 + 16, 15 + 16), kMovieBackground) && Near(pixel(5 + 160, 15 + 112), kMovieShape);
    })) << std::hex << pixel(21, 31) << " " << pixel(165, 127);
    EXPECT_EQ(pixel(2, 2), qRgb(0, 0, 0));  // outside the element: untouched
    player->StopPlay();
    player->Play();
    flash.Detach();

    // In the viewer window, "quit" closes it.
    int closed = 0;
    auto* viewer = new TFormVisorFlash(&host);
    viewer->OnClose = [&](TCustomForm*, TCloseAction&) { ++closed; };
    viewer->Show();
    viewer->SetMovie(40, QStringLiteral("juego.swf"), 0);
    EXPECT_TRUE(viewertest::WaitUntil([&] { return closed == 1; }));

    // A drop of the profile's cache (a book closed) loses its cookies: the next movie still plays. The
    // cookie set here waits for the drop to end, so the player's page comes after it.
    ClearViewerCache();
    SetViewerCookie(QStringLiteral("http://probe.invalid"), "probe", "1");
    {
      TTestFlash again;
      again.SetElementCode(40);
      again.SetPath(QStringLiteral("juego.swf"));
      ASSERT_TRUE(again.Attach(&host, &host));
      EXPECT_TRUE(viewertest::WaitUntil([&] { return again.Ready(); }));
      EXPECT_FALSE(again.Player()->ShowsNotice());
      again.Detach();
    }

    // What the emulator cannot play, or an address that names nothing, shows the notice and is complete.
    for (const char16_t* path : {u"roto.swf", u"falta.swf"}) {
      TTestFlash other;
      other.SetElementCode(41);
      other.SetPath(QString::fromUtf16(path));
      ASSERT_TRUE(other.Attach(&host, &host));
      EXPECT_TRUE(viewertest::WaitUntil([&] { return other.Ready(); })) << QString::fromUtf16(path).toStdString();
      EXPECT_TRUE(other.Player()->ShowsNotice());
      EXPECT_EQ(FlashCallFunction(other.Player(), QStringLiteral("Evaluate"), QString()), QString());
      other.Detach();
    }
  }
  SetViewerStreamResolver(nullptr);
  // The player's server answers only the views that hold its cookie.
  QNetworkAccessManager network;
  for (const char* path : {"/player.html", "/ruffle/ruffle.js", "/qwebchannel.js"}) {
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(FlashRuntimeOrigin() + QString::fromLatin1(path))));
    EXPECT_TRUE(viewertest::WaitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403) << path;
    EXPECT_TRUE(reply->readAll().isEmpty()) << path;
    delete reply;
  }
  viewertest::FlushDeletes();
}

}  // namespace

namespace {

// A list of its own, as the page's element list is, holding a Flash element and a question.
TEST(FlashQuestionTest, TheMovieScoresTheQuestion) {
  InitControlResources();
  TForm host(nullptr);
  host.SetBounds(0, 0, 200, 100);
  host.Show();
  TStandInPlayer* player = nullptr;
  UseStandIns(player);
  TListObject list;
  TTestFlash flash;
  flash.SetElementCode(32864);
  flash.SetPath(QStringLiteral("juego.swf"));
  TCtrlDBQuestFlash question;
  question.SetSuccessVal(2);
  list.Add(&flash);
  list.Add(&question);
  ASSERT_TRUE(flash.Attach(&host, &host));
  ASSERT_NE(player, nullptr);

  question.SetLlamaEle(32864);
  ASSERT_TRUE(question.Attach(&host, &host));
  EXPECT_EQ(question.Movie(), &flash);
  player->Answer = QStringLiteral("<number>0.5</number>");
  double maximum = 1, obtained = 1;
  EXPECT_TRUE(question.Evaluate(maximum, obtained));
  EXPECT_DOUBLE_EQ(obtained, 2);
  EXPECT_DOUBLE_EQ(maximum, 3);
  player->Answer.clear();  // a movie that cannot answer changes nothing
  EXPECT_FALSE(question.Evaluate(maximum, obtained));
  EXPECT_DOUBLE_EQ(obtained, 2);
  EXPECT_DOUBLE_EQ(maximum, 3);
  question.Detach();
  EXPECT_EQ(question.Movie(), nullptr);

  question.SetLlamaEle(77);  // another root: no Flash element of that code
  ASSERT_TRUE(question.Attach(&host, &host));
  EXPECT_EQ(question.Movie(), nullptr);
  EXPECT_EQ(question.GetLlamaEle(), 0);
  EXPECT_TRUE(question.Evaluate(maximum, obtained));  // as a plain exercise: nothing added
  EXPECT_DOUBLE_EQ(maximum, 3);
  question.Detach();
  flash.Detach();
  list.Clear(false);
  SetFlashPlayerFactory(nullptr);
  FlushDestroyedWindows();
}

// Printing a movie: the stored preview picture, else the wait for the movie within its limit.
TEST(FlashPrintTest, APreviewPictureIsPrintedAtOnceElseTheMovieIsAwaited) {
  InitControlResources();
  QImage red(4, 3, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  const QByteArray tables = QStringLiteral(R"({
    "elemento": [{"codigo": 90, "tipo_elem": 37, "nombre": "vista", "contenido": {"base64": "%1"}},
                 {"codigo": 91, "tipo_elem": 1, "nombre": "otra", "contenido": {"base64": "%1"}}],
    "archivo": [{"elemento": 40, "archivo": 90, "nombre": "vista.png"}, {"elemento": 41, "archivo": 91, "nombre": "otra.png"}]
  })").arg(QString::fromLatin1(png.toBase64())).toUtf8();
  testpage::TPageBook book("{}", tables);
  ASSERT_TRUE(book.IsOpen()) << book.Error().toStdString();

  TForm host(nullptr);
  host.SetBounds(0, 0, 400, 300);
  host.Show();
  TStandInPlayer* player = nullptr;
  UseStandIns(player);
  SetManualTimerClock(true);
  auto attach = [&](TTestFlash& flash, int code) {
    flash.SetElementCode(code);
    flash.SetPath(QStringLiteral("juego.swf"));
    flash.SetLeft(10);
    flash.SetTop(20);
    return flash.Attach(&host, &host);
  };
  {
    // With a preview (type 37 attached): no wait, the deadline as it was, the picture scaled into place.
    TTestFlash flash;
    ASSERT_TRUE(attach(flash, 40));
    const uint32_t start = GetTickCount();
    uint32_t deadline = start;
    flash.ExtendReadyDeadline(&deadline);
    EXPECT_EQ(GetTickCount(), start);
    EXPECT_EQ(deadline, start);
    ASSERT_NE(flash.PreviewPicture(), nullptr);
    Gdiplus::Bitmap sheet(400, 300, Gdiplus::PixelFormat24bppRGB);
    {
      Gdiplus::Graphics g(&sheet);
      flash.PaintOffscreen(&g, 5, 5, 0);
    }
    for (auto [x, y, inside] : {std::tuple{5, 15, true}, std::tuple{324, 254, true}, std::tuple{4, 15, false},
                                std::tuple{325, 100, false}, std::tuple{100, 255, false}}) {
      Gdiplus::Color c;
      sheet.GetPixel(x, y, &c);
      EXPECT_EQ(c.GetR() == 255 && c.GetG() == 0, inside) << x << "," << y;
    }
    flash.Detach();
  }
  {
    // Another type attached is no preview: the wait ends with the ready event that the queue brings, and
    // the deadline goes 10 s past it; a later deadline stays.
    TTestFlash flash;
    ASSERT_TRUE(attach(flash, 41));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { player->OnReadyStateChange(4); }, Qt::QueuedConnection);
    const uint32_t start = GetTickCount();
    uint32_t deadline = start;
    flash.ExtendReadyDeadline(&deadline);
    EXPECT_EQ(flash.PreviewPicture(), nullptr);
    EXPECT_TRUE(flash.Ready());
    EXPECT_LT(GetTickCount() - start, 1000u);
    EXPECT_EQ(deadline, GetTickCount() + 10000);
    deadline = GetTickCount() + 60000;
    flash.ExtendReadyDeadline(&deadline);
    EXPECT_EQ(deadline, GetTickCount() + 60000);
    flash.Detach();
  }
  {
    // A movie that never gets ready: 25 s of the clock, no more.
    TTestFlash flash;
    ASSERT_TRUE(attach(flash, 42));
    const uint32_t start = GetTickCount();
    uint32_t deadline = start;
    flash.ExtendReadyDeadline(&deadline);
    EXPECT_FALSE(flash.Ready());
    EXPECT_GE(GetTickCount() - start, 25000u);
    EXPECT_LT(GetTickCount() - start, 25100u);
    EXPECT_EQ(deadline, GetTickCount() + 10000);
    flash.Detach();
  }
  SetManualTimerClock(false);
  SetFlashPlayerFactory(nullptr);
  FlushDestroyedWindows();
}

TEST(FlashFormsTest, TheToolWindowAddsItsBarAndQuitClosesTheViewer) {
  InitControlResources();
  Gdiplus::Image* saved = FlashWndImage;
  Gdiplus::Bitmap bar(100, 18);
  FlashWndImage = &bar;
  {
    TForm host(nullptr);
    auto* tool = new TFormToolFlash(&host);  // owned by the host form
    tool->SetBounds(10, 10, 320, 240);
    EXPECT_EQ(tool->Width(), 320);
    EXPECT_EQ(tool->Height(), 240 + 18);

    int closed = 0;
    auto* viewer = new TFormVisorFlash(&host);
    viewer->OnClose = [&](TCustomForm*, TCloseAction&) { ++closed; };
    viewer->Show();
    ASSERT_NE(viewer->Player(), nullptr);
    viewer->FSCommand(QStringLiteral("Quit"), QString());
    EXPECT_EQ(closed, 0);
    viewer->FSCommand(QStringLiteral("quit"), QString());
    EXPECT_EQ(closed, 1);
    QCoreApplication::processEvents();
  }
  FlushDestroyedWindows();
  FlashWndImage = saved;
}

}  // namespace
