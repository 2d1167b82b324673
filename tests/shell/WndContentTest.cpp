#include "shell/WndContent.h"

#include "BookFixture.h"
#include "ShellTestSupport.h"
#include "TestElements.h"
#include "ViewTestSupport.h"

#include "common/Background.h"
#include "common/SqlUtils.h"
#include "page/BaseDatos.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTools.h"
#include "page/LstPagina.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/WindowQt.h"
#include "shell/WndScrollBar.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

namespace {

// Pages of known sizes (one blue panel each from (0, 0)), and the reader's items on page 2.
const char* const kContentBook = R"json({
  "pages": {
    "elements": [
      {"codigo": 100, "tipo_elem": 8, "nombre": "blue",
       "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$00FF0000"}}}
    ],
    "blocks": [
      {"codigo": 10, "elementos": [{"codigo": 1, "elemento": 100, "ancho": 300, "altura": 200, "flags": 2}]},
      {"codigo": 20, "elementos": [{"codigo": 2, "elemento": 100, "ancho": 400, "altura": 2000, "flags": 2}]},
      {"codigo": 30, "elementos": [{"codigo": 3, "elemento": 100, "ancho": 590, "altura": 2000, "flags": 2}]},
      {"codigo": 40, "elementos": [{"codigo": 4, "elemento": 100, "ancho": 1000, "altura": 300, "flags": 2}]}
    ],
    "pages": [
      {"codigo": 1, "bloque": 10}, {"codigo": 2, "bloque": 20}, {"codigo": 3, "bloque": 30}, {"codigo": 4, "bloque": 40}
    ]
  },
  "user": {
    "postit": [
      {"codigo": 7, "usuario": 1, "bloque": 2, "titulo": "Nota", "texto": "Texto", "coorx": 30, "coory": 40},
      {"codigo": 8, "usuario": 1, "bloque": 3, "titulo": "Otra", "texto": "Lejos", "coorx": 5, "coory": 900}
    ],
    "punto_lectura": [{"codigo": 9, "usuario": 1, "bloque": 2, "nombre": "Aquí", "coorx": 60, "coory": 70}]
  }
})json";

using Parent = shelltest::RecordingParent;

class WndContentTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitControlResources();
    testpage::RegisterTestElements();
    files = new testsupport::TBookFiles(testsupport::ParseJson(kContentBook));
  }
  static void TearDownTestSuite() {
    delete files;
    files = nullptr;
    FreeControlResources();
  }
  void SetUp() override {
    SetManualTimerClock(true);
    TDatabaseSettings settings;
    settings.Database.FileName = files->Book;
    settings.Usuarios.FileName = files->User;
    ASSERT_TRUE(ConnectBookDatabases(module, settings));
    SetModuloDatos(&module);
    picture = std::make_unique<Gdiplus::Bitmap>(24, 24);
    PostitPictures().Normal = picture.get();
    ReadingPointPictures().Normal = picture.get();
    parent = new Parent;  // freed with its native window, and the content window with it
    parent->SetBounds(40, 30, 600, 400);
    auto view = std::make_unique<TLstPagina>(nullptr);
    view->SetCenterPage(false);
    content = new TWndContent(std::move(view));
    content->SetParent(parent);
    content->SetBounds(0, 0, 600, 400);
    // The style's settings of the horizontal bar (it is made vertical).
    content->HorzBar()->SetHorizontal(1);
    content->HorzBar()->SetSkin(nullptr, QString());
    parent->Show(true);
    ASSERT_NE(content->GetHandle(), nullptr);
    PumpMessages(false);  // exposed: paints asked for now happen now
    services.View = content->HostedView();
    paints = 0;
    content->HostedView()->OnAfterPaint = [this](Gdiplus::Graphics* g) {
      ++paints;
      content->PaintFrame(g);
    };
  }
  void TearDown() override {
    parent->DestroyHandle();
    FlushDestroyedWindows();
    SetModuloDatos(nullptr);
    module.Disconnect();
    PostitPictures().Normal = nullptr;
    ReadingPointPictures().Normal = nullptr;
    SetManualTimerClock(false);
  }
  int CountRows(const QString& table, int code) {
    TIBSQL& q = module.SqlQuery2;
    TSqlCloseGuard close(q);
    SqlOpenByInt(q, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE codigo= :codigo").arg(table),
                 QStringLiteral("codigo"), code);
    return q.Fields(0)->AsInteger();
  }
  void Dispatch(int32_t code, intptr_t param) { content->DispatchCommand(new TActionBase(parent, code, param, 0)); }

  static inline testsupport::TBookFiles* files = nullptr;
  TModuloDatos module;
  std::unique_ptr<Gdiplus::Bitmap> picture;
  testview::TServices services;
  Parent* parent = nullptr;
  TWndContent* content = nullptr;
  int paints = 0;
};

TEST_F(WndContentTest, BarsFollowThePageSize) {
  // The bars lie over the view: the vertical one 4 pixels from the right edge and 96 from the top, the
  // horizontal one 4 pixels above the bottom.
  EXPECT_EQ(content->VertBar()->Left(), 600 - 16 - 4);
  EXPECT_EQ(content->VertBar()->Top(), 96);
  EXPECT_EQ(content->VertBar()->Height(), 400 - 128);
  EXPECT_EQ(content->HorzBar()->Top(), 400 - 16 - 4);
  EXPECT_EQ(content->HorzBar()->Width(), 600 - 128);
  EXPECT_EQ(content->HostedView()->Width(), 600);
  struct Case {
    int page;
    bool vert, horz;
    int vertPage, horzPage;
  };
  const Case cases[] = {
      {1, false, false, 0, 0},
      {2, true, false, 400, 0},     // taller only: the width is judged left of the vertical bar
      {3, true, true, 376, 576},    // 590 wide does not fit left of the bar
      {4, false, true, 0, 600},     // wider only
  };
  for (const Case& c : cases) {
    content->VertBar()->SetPosition(50);
    content->LoadPage(c.page, 0);
    EXPECT_EQ(content->VertBar()->Visible(), c.vert) << c.page;
    EXPECT_EQ(content->HorzBar()->Visible(), c.horz) << c.page;
    if (c.vert) {
      EXPECT_EQ(content->VertBar()->PageSize(), c.vertPage) << c.page;
    }
    if (c.horz) {
      EXPECT_EQ(content->HorzBar()->PageSize(), c.horzPage) << c.page;
    }
    EXPECT_EQ(content->VertBar()->Position(), 0) << c.page;
    EXPECT_EQ(content->HorzBar()->Position(), 0) << c.page;
  }
  EXPECT_EQ(content->HorzBar()->Max(), 1000);
}

TEST_F(WndContentTest, WheelNotchMovesTwelvePixelsOnlyWithTheVerticalBar) {
  content->LoadPage(1, 0);
  content->MouseWheel(0, -120, 0, 0);
  EXPECT_EQ(content->VertBar()->Position(), 0);
  content->LoadPage(2, 0);
  content->MouseWheel(0, -120, 0, 0);
  EXPECT_EQ(content->VertBar()->Position(), 12);
  EXPECT_EQ(content->HostedView()->ScrollY(), 12);  // the bar's command reached the view
  content->MouseWheel(0, 240, 0, 0);
  EXPECT_EQ(content->VertBar()->Position(), 0);
}

TEST_F(WndContentTest, GotoPageSkipsTheShownPageAndCodeZero) {
  content->SetReportPages(true);
  content->GotoPage(2, 0, 300);
  EXPECT_EQ(content->VertBar()->Position(), 300);
  ASSERT_EQ(parent->Records.size(), 1u);
  EXPECT_EQ(parent->Records[0].Code, cmdPageShown);
  EXPECT_EQ(parent->Records[0].Param, 2);
  EXPECT_EQ(parent->Records[0].Sender, content);
  content->GotoPage(2, 0, 100);  // already shown: neither loaded nor scrolled
  content->GotoPage(0, 0, 100);
  EXPECT_EQ(parent->Records.size(), 1u);
  EXPECT_EQ(content->VertBar()->Position(), 300);
  // A position beyond the end is held at max − the window's height.
  content->GotoPage(3, 0, 5000);
  EXPECT_EQ(content->VertBar()->Position(), 2000 - 400);
}

TEST_F(WndContentTest, BarResetsWhileLoadingDoNotReachTheView) {
  content->LoadPage(3, 0);
  content->VertBar()->SetPosition(200);
  content->HorzBar()->SetPosition(10);
  paints = 0;
  content->LoadPage(2, 0);
  EXPECT_EQ(paints, 1);  // the one paint after loading, none for the bars' resets
  EXPECT_EQ(content->HostedView()->ScrollY(), 0);
  EXPECT_FALSE(content->Loading());
  content->VertBar()->SetPosition(30);
  EXPECT_EQ(paints, 2);
  EXPECT_EQ(content->HostedView()->ScrollY(), 30);
}

TEST_F(WndContentTest, NoteAndReadingPointCommands) {
  content->LoadPage(2, 0);
  TLstContent* view = content->HostedView();
  ASSERT_NE(view->FindOverlayControl(QStringLiteral("TCtrlToolPostit"), 7), nullptr);
  ASSERT_NE(view->FindOverlayControl(QStringLiteral("TCtrlToolPoint"), 9), nullptr);

  Dispatch(136, 8);  // go to a note: its page and its y
  ASSERT_EQ(parent->Records.size(), 1u);
  EXPECT_EQ(parent->Records[0].Code, cmdGotoPage);
  EXPECT_EQ(parent->Records[0].Param, 3);
  EXPECT_EQ(parent->Records[0].Value, 900);

  services.EnteredTitle = QStringLiteral("Nueva");
  Dispatch(135, 7);  // edit, then the viewers refresh with the list reloaded
  ASSERT_EQ(services.PostitDialogs.size(), 1u);
  EXPECT_EQ(services.PostitDialogs[0].Preset, QStringLiteral("Nota"));
  EXPECT_EQ(services.Refreshes.size(), 1u);

  Dispatch(137, 7);
  EXPECT_EQ(CountRows(QStringLiteral("postit"), 7), 0);
  EXPECT_EQ(view->FindOverlayControl(QStringLiteral("TCtrlToolPostit"), 7), nullptr);
  EXPECT_EQ(services.Refreshes.size(), 2u);
  // A note that is not on the page shown is still deleted, and the viewers refreshed.
  Dispatch(137, 8);
  EXPECT_EQ(CountRows(QStringLiteral("postit"), 8), 0);
  EXPECT_EQ(services.Refreshes.size(), 3u);

  Dispatch(138, 9);
  EXPECT_EQ(CountRows(QStringLiteral("punto_lectura"), 9), 0);
  EXPECT_EQ(view->FindOverlayControl(QStringLiteral("TCtrlToolPoint"), 9), nullptr);
  EXPECT_EQ(parent->Records.size(), 1u);  // none of them went further
  // Other codes go on to the parent.
  Dispatch(150, 0);
  EXPECT_EQ(parent->Records.size(), 2u);
}

TEST_F(WndContentTest, FrameLiesOverThePageAndThePageStopsAtItsInnerRectangle) {
  // A 30 × 30 frame: 4 red pixels outside, 4 transparent inside, the centre transparent; the page keeps
  // 8 pixels off every edge.
  auto frame = std::make_unique<Gdiplus::Bitmap>(30, 30, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      const int edge = std::min(std::min(x, y), std::min(29 - x, 29 - y));
      frame->SetPixel(x, y, Gdiplus::Color(edge < 4 ? 0xFFFF0000 : 0x00000000));
    }
  TBackInfo info;
  info.Init();
  info.SizeLT = info.SizeLB = info.SizeRT = info.SizeRB = TSize{8, 8};
  info.StRect = TRect{8, 8, 8, 8};
  info.BkRect = TRect{8, 8, 8, 8};
  content->Background()->SetImage(std::move(frame), QStringLiteral("frame"));
  content->Background()->SetBackInfo(info);
  content->Background()->SetSize(600, 400);
  content->LoadPage(1, 0);
  QImage* buffer = ImageOfBitmap(content->HostedView()->BackBuffer());
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->pixel(2, 2), 0xFFFF0000u);   // the frame over the page's panel
  EXPECT_EQ(buffer->pixel(20, 20), 0xFF0000FFu);  // the page inside
  EXPECT_NE(buffer->pixel(6, 6), 0xFF0000FFu);    // the page clipped off the frame's inner band
  EXPECT_EQ(buffer->pixel(8, 8), 0xFF0000FFu);
}

TEST_F(WndContentTest, StyleSetsTheBarsTheFrameAndTheMarginsAndPagesAreReported) {
  TStyleWindBackgnd style;
  style.ClientRect = TRect{10, 12, 14, 16};
  style.VertBarImage = QStringLiteral("missing.bmp");  // no package: 16 pixels thick
  TWndScrollBar* vert = content->VertBar();
  TWndScrollBar* horz = content->HorzBar();
  horz->SetHorizontal(0);  // the style makes it horizontal
  content->ApplyStyle(&style);
  EXPECT_TRUE(content->ReportPages());
  EXPECT_NE(horz->Horizontal(), 0);
  EXPECT_EQ(vert->Horizontal(), 0);
  for (TWndScrollBar* bar : {vert, horz}) {
    EXPECT_EQ(bar->LineStep(), 8);
    EXPECT_EQ(bar->BigStep(), 24);
  }
  EXPECT_EQ(content->Margins(), (TRect{10, 12, 14, 16}));
  EXPECT_EQ(content->HostedView()->Geometry().Margins, (TRect{10, 12, 14, 16}));
  EXPECT_EQ(vert->Left(), 600 - 14 - 16 - 4);
  EXPECT_EQ(vert->Top(), 12 + 96);
  EXPECT_EQ(horz->Left(), 10 + 96);
  EXPECT_EQ(horz->Top(), 400 - (16 + 16 + 4));
  content->LoadPage(1, 0);
  ASSERT_EQ(parent->Records.size(), 1u);
  EXPECT_EQ(parent->Records[0].Code, cmdPageShown);
}

}  // namespace
