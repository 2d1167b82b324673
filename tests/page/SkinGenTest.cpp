/*
 * Generates the skin package and the publisher's configuration into a temporary folder and reads
 * them back through the classes that load them. Most tests follow one path: WriteSkinFiles, then a
 * TMainStyleList on voziv.dat, then SelectStyle(0), after which the globals SkinPackage and
 * StyleList can be used. The checks cover repeatable output, pictures that the styles name but the
 * package lacks, the shape of the movie window's mask and the room for its controls at the
 * smallest width.
 */
#include "SkinGen.h"

#include "TestSupport.h"
#include "common/ConfigFile.h"
#include "common/FileListItem.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"
#include "page/MainStyleList.h"

#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

class SkinGenTest : public testing::Test {
 protected:
  // The control resources are set up and freed around each test, so a test does not depend on
  // pictures an earlier one loaded.
  void SetUp() override { InitControlResources(); }
  void TearDown() override { FreeControlResources(); }
  testsupport::TempDir dir;
};

TEST_F(SkinGenTest, TwoRunsWriteTheSameBytes) {
  EXPECT_EQ(WriteImagePackage(SkinEntries()), WriteImagePackage(SkinEntries()));
  EXPECT_EQ(PublisherConfigBytes(), PublisherConfigBytes());
  WriteSkinFiles(dir.Path());
  // Both runs write to the same path, so the first result has to be read before the second run
  // replaces it.
  const QByteArray first = testsupport::ReadFileBytes(dir.File(QStringLiteral("voziv.dat")));
  WriteSkinFiles(dir.Path());
  EXPECT_EQ(testsupport::ReadFileBytes(dir.File(QStringLiteral("voziv.dat"))), first);
  EXPECT_EQ(first.left(4), QByteArray("QRM@"));
  // The test below fails if even one of these bits is set: only the owner may read or write the
  // configuration.
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther;
  EXPECT_FALSE(QFile(dir.File(QStringLiteral("voziv.cfg"))).permissions() & others);  // it holds a password
}

TEST_F(SkinGenTest, TheProgramsPackageIsACompleteSkin) {
  WriteSkinFiles(dir.Path());
  TMainStyleList list(dir.File(QStringLiteral("voziv.dat")));
  // Asserted, not just expected, because the lines below dereference SkinPackage and StyleList.
  ASSERT_TRUE(list.SelectStyle(0));
  ASSERT_NE(SkinPackage, nullptr);
  EXPECT_EQ(SkinPackage->Header().Version, TFileList::kVersionWide);

  // Every picture the viewer names is in it and decodes.
  QSet<QString> names;
  for (const QString& name : SkinPictureNames()) {
    // Names are kept in lower case and looked up the same way, so a style may spell a picture's
    // name with other capitals than the package.
    names.insert(name.toLower());
    EXPECT_NE(SkinPackage->ExtractImage(name), nullptr) << name.toStdString();
  }
  // SkinPictureNames drives the loop above, so a name missing from that list would go unnoticed
  // there; these names are spelled out to catch it.
  for (const char* named :
       {"DialogoA.png", "DialogoB.png", "DialogoC.png", "DlgAceptar.png", "DlgCancelar.png", "DlgSi.png", "DlgNo.png",
        "DlgCerrar.png", "DlgDelete.png", "ToolZoomMask.png", "CtrlTopic.png", "ImgBaseHerr.png", "ImgBaseUtils.png",
        "VertBar11.bmp", "FlashWnd1.bmp", "TrackSoundBack.png", "TabImage00.png", "TabImage48.png", "ParaButton.png"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(named).toLower())) << named;
  EXPECT_NE(FlashMaxImage, nullptr);
  EXPECT_NE(GrpRadioBtnImage, nullptr);
  for (Gdiplus::Image* tab : TabImages) EXPECT_NE(tab, nullptr);

  // The style text fills the main bar and the players, and every picture a style names is there.
  const std::vector<TStyleButton*> mainBar = StyleList->BookMainPanel->Buttons();
  // Action codes of the main bar's buttons in their order. The sizes are asserted equal first, so
  // the loop cannot index past the end of mainBar.
  const std::vector<int32_t> commands = {125, 127, 126, 128, 122, 121, 120, 119};
  ASSERT_EQ(mainBar.size(), commands.size());
  for (size_t i = 0; i < commands.size(); ++i) EXPECT_EQ(mainBar[i]->Action, commands[i]) << i;
  EXPECT_EQ(StyleList->BackgStyle, 5);
  EXPECT_NE(StyleList->BackgroundImage, nullptr);

  // Collects the picture names the styles refer to, from here down to the video player's bars, and
  // checks them together at the end against the names in the package.
  QStringList referenced = {StyleList->PageContent->BackgndImage, StyleList->PageContent->HorzBarImage,
                            StyleList->PageContent->VertBarImage, StyleList->AudioPlayer->BackgImage,
                            StyleList->VideoPlayer->BackgImage, StyleList->VideoPlayer->InactImage,
                            StyleList->VideoPlayer->BMaskImage, StyleList->ToolTips->LeftDown->BackgImage,
                            StyleList->ToolTips->RightDown->BackgImage, StyleList->ToolTips->LeftTop->BackgImage,
                            StyleList->ToolTips->RightTop->BackgImage, StyleList->ClockMinim->BackgImage,
                            StyleList->ClockWindow->BackgImage, StyleList->InputDialog->BackgImage,
                            StyleList->ShowPostit->BackgImage, StyleList->FindPostit->BackgImage};
  // The elements of a braced list must share one type, so the derived styles are cast to the
  // common base; MediaIndex and AutoEvaIndex already have it.
  for (const TStyleBookIndex* index : {static_cast<TStyleBookIndex*>(StyleList->MainIndex.get()),
                                       StyleList->MediaIndex.get(), StyleList->AutoEvaIndex.get(),
                                       static_cast<TStyleBookIndex*>(StyleList->DictionIndex.get())})
    referenced << index->BackgndImage;
  for (const TStyleToolBar* bar : {static_cast<TStyleToolBar*>(StyleList->ToolFind.get()),
                                   static_cast<TStyleToolBar*>(StyleList->ToolInsert.get()),
                                   static_cast<TStyleToolBar*>(StyleList->ToolZoom.get()),
                                   static_cast<TStyleToolBar*>(StyleList->ToolSound.get())}) {
    // A tool bar contributes its own background and one picture for each control in its list.
    referenced << bar->BackgImage;
    for (int i = 0; i < bar->CtrlList()->Count(); ++i) referenced << bar->Item(i)->ImageFile;
  }
  for (TStyleButton* b : StyleList->BookMainPanel->Buttons()) referenced << b->ImageFile;
  for (TStyleButton* b : StyleList->BookToolPanel->Buttons()) referenced << b->ImageFile;
  const TStyleAudioPlayer& audio = *StyleList->AudioPlayer;
  for (const TStyleControl* c : {static_cast<TStyleControl*>(audio.BtnPlay.get()), static_cast<TStyleControl*>(audio.BtnStop.get()),
                                 static_cast<TStyleControl*>(audio.BtnPause.get()), static_cast<TStyleControl*>(audio.BtnClose.get()),
                                 static_cast<TStyleControl*>(audio.BarPosition.get()), static_cast<TStyleControl*>(audio.BarSound.get())})
    referenced << c->ImageFile;
  // The sliders need two pictures each: the bar itself, already added in the loop above, and the
  // thumb that moves along it.
  referenced << audio.BarPosition->ThumbFile << audio.BarSound->ThumbFile;
  const TStyleVideoPlayer& video = *StyleList->VideoPlayer;
  for (const TStyleButton* b : {video.BtnClose.get(), video.BtnPopup.get(), video.BtnMaximize.get(), video.BtnRestore.get(),
                                video.BtnArrange.get(), video.BtnStretch.get(), video.BtnOpen.get(), video.BtnBack.get(),
                                video.BtnPrev.get(), video.BtnPlay.get(), video.BtnStop.get(), video.BtnPause.get(),
                                video.BtnNext.get(), video.BtnForw.get(), video.BtnTimes.get()})
    referenced << b->ImageFile;
  referenced << video.BarPosition->ImageFile << video.BarPosition->ThumbFile << video.BarSound->ImageFile
             << video.BarSound->ThumbFile;
  EXPECT_NE(video.GetMaskImage(), nullptr);
  for (const QString& name : referenced) {
    // An empty name means that the style text left a picture unset. It is reported separately
    // because the lookup below would print no name for it.
    EXPECT_FALSE(name.isEmpty());
    EXPECT_TRUE(names.contains(name.toLower())) << name.toStdString();
  }
}

TEST_F(SkinGenTest, ThePublishersConfigurationCarriesTheDefaultPasswordInPlainForm) {
  WriteSkinFiles(dir.Path());
  TConfigFile config;
  // Reads the file back through the configuration class, which addresses a value by section and
  // key joined with a dot.
  ASSERT_TRUE(config.LoadConfig(dir.File(QStringLiteral("voziv.cfg"))));
  EXPECT_EQ(config.Values(QStringLiteral("Database.Password")), QStringLiteral("quillfern"));
  EXPECT_EQ(config.Values(QStringLiteral("Usuarios.Password")), QStringLiteral("quillfern"));
  EXPECT_EQ(config.Values(QStringLiteral("Usuarios.UserName")), QStringLiteral("SYSDBA"));
}

// The movie window's mask is an 8-bit indexed picture of the frame's size, so that the window takes its
// shape: the rounded body is in (above index 128), the shadow margin and the cut corners are out.
TEST_F(SkinGenTest, TheMovieWindowMaskIsAnIndexedPictureOfTheFramesShape) {
  WriteSkinFiles(dir.Path());
  TMainStyleList list(dir.File(QStringLiteral("voziv.dat")));
  ASSERT_TRUE(list.SelectStyle(0));
  // The mask is compared with the background picture of the same player style, so a change to the
  // frame's size must be made in both pictures.
  std::unique_ptr<Gdiplus::Image> frame = SkinPackage->ExtractImage(StyleList->VideoPlayer->BackgImage);
  std::unique_ptr<Gdiplus::Image> mask = StyleList->VideoPlayer->GetMaskImage();
  ASSERT_TRUE(frame && mask);
  EXPECT_EQ(mask->GetWidth(), frame->GetWidth());
  EXPECT_EQ(mask->GetHeight(), frame->GetHeight());
  // The bytes read below are palette indexes only in this format; with another format LockBits
  // would have to convert the pixels first.
  ASSERT_EQ(mask->GetPixelFormat(), Gdiplus::PixelFormat8bppIndexed);
  Gdiplus::BitmapData bits;
  // LockBits belongs to Bitmap, while GetMaskImage hands out the base class Image.
  auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(mask.get());
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(bitmap->LockBits(nullptr, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat8bppIndexed, &bits), Gdiplus::Ok);
  // One byte per pixel, so a pixel lies y * Stride + x bytes from the start. Stride replaces the
  // width because GDI+ pads rows to a multiple of four bytes: a row of 301 pixels takes 304.
  const auto at = [&](int x, int y) { return static_cast<const uint8_t*>(bits.Scan0)[y * bits.Stride + x]; };
  const int w = static_cast<int>(mask->GetWidth());
  const int h = static_cast<int>(mask->GetHeight());
  // Pairs of points on both sides of each edge. Column 2 is out and 3 is in, and on the right w -
  // 3 is out and w - 4 is in, so the margin is three pixels wide on either side. On the diagonal,
  // (4, 4) is still out and (5, 5) is in, which shows the cut corner; (w - 5, h - 5) and (w - 6, h
  // - 6) mirror it.
  const struct {
    int x, y;
    bool inside;
  } points[] = {
      {0, 0, false},     {2, 120, false},        {3, 120, true},         {160, 2, false},   {160, 3, true},
      {4, 4, false},     {5, 5, true},           {w - 5, h - 5, false},  {w - 6, h - 6, true},
      {160, 120, true},  {w - 3, 120, false},    {w - 4, 120, true},     {160, h - 3, false},
  };
  // Index 128 itself counts as outside.
  for (const auto& p : points) EXPECT_EQ(at(p.x, p.y) > 128, p.inside) << p.x << "," << p.y;
  // Scan0 is valid only while the bits are locked, so the unlock comes after the last call of at.
  bitmap->UnlockBits(&bits);
}

// At the film element's smallest width (300) the movie window's bottom row holds its buttons, both clocks
// and the volume bar side by side within the frame; the step buttons take the places of the fast ones, as
// only one pair shows at a time.
TEST_F(SkinGenTest, TheMovieWindowsBottomRowFitsTheSmallestFilm) {
  WriteSkinFiles(dir.Path());
  TMainStyleList list(dir.File(QStringLiteral("voziv.dat")));
  ASSERT_TRUE(list.SelectStyle(0));
  const TStyleVideoPlayer& video = *StyleList->VideoPlayer;
  constexpr int kWidth = 300;
  constexpr int kClockWidth = 46;  // "   00:00" in the window's 11-pixel bold face
  // The height of the frame's bottom strip serves as the height of the area in which the controls
  // are placed.
  const int bar = video.FrameBottom;
  struct TPiece {
    const char* name;
    int left, right;
  };
  std::vector<TPiece> row;
  // Computes a button's place for the smallest width and adds its horizontal span to the row. The
  // assertion inside returns from the lambda only, so after a missing picture the test goes on
  // without that piece.
  const auto button = [&](const TStyleButton* b, const char* name) {
    int x = 0, y = 0;
    b->CalcPosition(x, y, kWidth, bar);
    std::unique_ptr<Gdiplus::Bitmap> strip = SkinPackage->ExtractImage(b->ImageFile);
    ASSERT_NE(strip, nullptr) << name;
    // The picture holds four images side by side, so the button is a quarter as wide: a strip of
    // 80 pixels placed at x = 10 spans 10 to 30.
    row.push_back({name, x, x + static_cast<int>(strip->GetWidth()) / 4});
  };
  button(video.BtnOpen.get(), "open");
  button(video.BtnBack.get(), "back");
  button(video.BtnPlay.get(), "play");
  button(video.BtnStop.get(), "stop");
  button(video.BtnPause.get(), "pause");
  button(video.BtnForw.get(), "forward");
  // The clocks are text without a picture to measure, so the fixed text width stands for their
  // size.
  for (const auto& [clock, name] : {std::pair{video.ClockPos.get(), "position"}, std::pair{video.ClockLen.get(), "length"}}) {
    int x = 0, y = 0;
    clock->CalcPosition(x, y, kWidth, bar);
    row.push_back({name, x, x + kClockWidth});
  }
  int x = 0, y = 0;
  video.BarSound->CalcPosition(x, y, kWidth, bar);
  row.push_back({"volume", x, x + video.BarSound->Width});
  // The step buttons are left out of the row, where they would overlap the fast ones; equal left
  // edges are checked instead.
  EXPECT_EQ(video.BtnPrev->Left, video.BtnBack->Left);
  EXPECT_EQ(video.BtnNext->Left, video.BtnForw->Left);
  // Once sorted by left edge, comparing neighbours is enough to show that no two pieces overlap.
  // Touching pieces pass, since a right edge may equal the next left edge.
  std::sort(row.begin(), row.end(), [](const TPiece& a, const TPiece& b) { return a.left < b.left; });
  EXPECT_GE(row.front().left, video.FrameLeft);
  for (size_t i = 1; i < row.size(); ++i) EXPECT_LE(row[i - 1].right, row[i].left) << row[i - 1].name << " " << row[i].name;
  EXPECT_LE(row.back().right, kWidth - video.FrameRight);
}

}  // namespace
