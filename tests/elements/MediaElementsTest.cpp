// The audio and movie elements on a book made at test time: a sound stored in its element's content, a film
// of the data folder with a poster, a time list and an attached second film. The placement flags, the
// elements' switches for scripts, the film's size rules, AutoPlay, the player's commands and the film drawn
// into a page image.
#include "elements/CtrlDBAudio.h"
#include "elements/CtrlDBMovie.h"
#include "media/AudioPlayer.h"
#include "media/MoviePlayer.h"
#include "media/VideoPlayer.h"
#include "page/CtrlButton.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/vcl/Forms.h"

#include "MediaSupport.h"
#include "MovieSkin.h"
#include "PictureBookTest.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

using picturebook::Bytes;
using picturebook::Element;
using picturebook::Place;
using picturebook::kVisible;

constexpr int kAudio = 801, kMovie = 802, kSecond = 803;
constexpr uint32_t kHidePanels = 1u << 20, kAutoPlay = 1u << 23;

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Description() {
  const QJsonObject poster = picturebook::Project(
      QStringLiteral("TCtrlDBMovie"), {QStringLiteral("ImageName=cartel.png"), QStringLiteral("TimeList=Inicio|00:00:01")},
      {{QStringLiteral("ImageFile"), picturebook::QuadrantPng(64, 48)}});
  QJsonObject audio = Element(kAudio, 21, QStringLiteral("tono"), Bytes(FileBytes(testsupport::MediaClip(testsupport::TClip::Wav))));
  audio.insert(QStringLiteral("ruta"), QStringLiteral("sonidos\\tono.wav"));
  QJsonObject movie = Element(kMovie, 2, QStringLiteral("la película"), poster);
  movie.insert(QStringLiteral("ruta"), QStringLiteral("videos\\pelicula.avi"));
  QJsonObject second = Element(kSecond, 2, QStringLiteral("segunda"), QJsonValue());
  second.insert(QStringLiteral("ruta"), QStringLiteral("segunda.avi"));
  const QJsonArray placements{
      Place(91, kMovie, 10, 10, 200, 100, kVisible, 7),  // leads on to page 7
      Place(92, kMovie, 400, 10, 200, 100, kVisible | kHidePanels),
      Place(93, kAudio, 10, 400, 100, 20, kVisible | kAutoPlay),
  };
  const QJsonObject pages{
      {QStringLiteral("elements"), QJsonArray{audio, movie, second}},
      {QStringLiteral("blocks"), QJsonArray{picturebook::BlockOf(90, placements), picturebook::BlockOf(95, QJsonArray{})}},
      {QStringLiteral("pages"), QJsonArray{picturebook::Page(9, 90), picturebook::Page(10, 95)}},
  };
  return QJsonDocument(pages).toJson(QJsonDocument::Compact);
}

QByteArray BookRows() {
  const QJsonObject book{{QStringLiteral("archivo"),
                          QJsonArray{QJsonObject{{QStringLiteral("elemento"), kMovie}, {QStringLiteral("archivo"), kSecond}}}}};
  return QJsonDocument(book).toJson(QJsonDocument::Compact);
}

class MediaElements : public picturebook::TViewTest {
 protected:
  MediaElements() : TViewTest(true) {}
  static void SetUpTestSuite() {
    InitControlResources();
    RegisterElementClasses();
    book = new testpage::TPageBook(Description(), BookRows());
  }
  void SetUp() override {
    TViewTest::SetUp();
    FSkin = std::make_unique<moviesupport::TMovieSkin>();
    SetMediaClockSource(&FClock);
    SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
    QFile::copy(testsupport::FilmClip(320, 240), FData.File("pelicula.avi"));
    QFile::copy(testsupport::FilmClip(160, 120), FData.File("segunda.avi"));
    PageSettings().DataFolder = FData.Path();
    ShowPage(9);
    ASSERT_EQ(view.GetPagina()->Count(), 3);
  }
  void TearDown() override {
    view.Deactivate();
    view.ClearContent();
    Application()->ProcessMessages();
    FlushDestroyedWindows();
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
    FSkin.reset();
  }
  TCtrlDBMovie* Movie(int index) { return Item<TCtrlDBMovie>(index); }
  TCtrlDBAudio* Audio() { return Item<TCtrlDBAudio>(2); }

  std::unique_ptr<moviesupport::TMovieSkin> FSkin;
  TTestMediaClock FClock;
  testsupport::TempDir FData;
};

TEST(MediaElementFlags, PlacementFlagsGiveThePlayOptions) {
  const struct {
    uint32_t flags;
    bool loop, autoPlay, notPause;
    int maxCount;
  } audio[] = {
      {kVisible, false, false, false, 0},
      {kVisible | (1u << 21), true, false, false, 0},
      {kVisible | kAutoPlay, false, true, false, 0},
      {kVisible | (127u << 24), false, false, false, 127},  // the largest limit the placement holds
      {kVisible | (5u << 24), false, false, false, 5},
      {kVisible | (1u << 31), false, false, true, 0},
      {0xFFFFFFFFu, true, true, true, 127},
  };
  for (const auto& c : audio) {
    TCtrlDBAudio element;
    element.ApplyPlacementFlags(c.flags);
    EXPECT_EQ(element.GetLoopPlay(), c.loop) << std::hex << c.flags;
    EXPECT_EQ(element.GetAutoPlay(), c.autoPlay) << std::hex << c.flags;
    EXPECT_EQ(element.GetNotPause(), c.notPause) << std::hex << c.flags;
    EXPECT_EQ(element.GetMaxCount(), c.maxCount) << std::hex << c.flags;
    EXPECT_EQ(element.Player()->MaxCount, c.maxCount);
    EXPECT_EQ(element.Visible(), (c.flags & kVisible) != 0);
  }
  const struct {
    uint32_t flags;
    bool hide, loop, full, autoPlay;
  } movie[] = {
      {kVisible, false, false, false, false},         {kVisible | kHidePanels, true, false, false, false},
      {kVisible | (1u << 21), false, true, false, false}, {kVisible | (1u << 22), false, false, true, false},
      {kVisible | kAutoPlay, false, false, false, true},  {0xFFFFFFFFu, true, true, true, true},
  };
  for (const auto& c : movie) {
    TCtrlDBMovie element;
    element.ApplyPlacementFlags(c.flags);
    EXPECT_EQ(element.GetHidePanels(), c.hide) << std::hex << c.flags;
    EXPECT_EQ(element.GetLoopPlay(), c.loop) << std::hex << c.flags;
    EXPECT_EQ(element.GetFullScreen(), c.full) << std::hex << c.flags;
    EXPECT_EQ(element.GetAutoPlay(), c.autoPlay) << std::hex << c.flags;
  }
  TCtrlDBMovie fresh;
  EXPECT_EQ(fresh.Width(), 300);
  EXPECT_EQ(fresh.Height(), 200);
  EXPECT_TRUE(fresh.GetOptionBit0());
}

// The film reads its block, its poster and its attached file, lays out at 300 × 200 at least unless its
// panels are hidden, and hands its player the data folder's files, its name, poster and time list.
TEST_F(MediaElements, MovieLoadsItsOptionsAndHandsThemToItsPlayer) {
  TCtrlDBMovie* movie = Movie(0);
  ASSERT_NE(movie, nullptr);
  EXPECT_EQ(movie->GetImageName(), QStringLiteral("cartel.png"));
  EXPECT_EQ(movie->GetTimeList(), QStringLiteral("Inicio|00:00:01"));
  ASSERT_NE(movie->GetPoster(), nullptr);
  EXPECT_EQ(movie->GetPoster()->GetWidth(), 64u);
  EXPECT_EQ(movie->GetSecondCode(), kSecond);
  EXPECT_EQ(movie->GetSecondPath(), QStringLiteral("segunda.avi"));
  EXPECT_EQ(movie->Width(), 300);
  EXPECT_EQ(movie->Height(), 200);
  EXPECT_EQ(Movie(1)->Width(), 200);  // HidePanels keeps the placed size
  EXPECT_EQ(Movie(1)->Height(), 100);
  TMoviePlayer* player = movie->Player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->Parent(), &view);
  EXPECT_TRUE(player->Visible());
  EXPECT_EQ(player->Width(), 300);
  EXPECT_EQ(player->Title(), QStringLiteral("la película"));
  EXPECT_EQ(player->GetImage(), movie->GetPoster());
  EXPECT_TRUE(player->BtnTimes()->Visible());
  EXPECT_FALSE(player->WindowMode());
  EXPECT_EQ(player->FileName(), FData.File("pelicula.avi"));
  EXPECT_EQ(player->SecondFile(), FData.File("segunda.avi"));
  EXPECT_TRUE(Movie(1)->Player()->HidePanels());
  // Written back, the block keeps its texts and its poster.
  TCtrlDBMovie copy;
  TMemoryStream stream;
  movie->SaveToStream(&stream);
  stream.SetPosition(0);
  copy.LoadFromStream(&stream);
  EXPECT_EQ(copy.GetTimeList(), movie->GetTimeList());
  ASSERT_NE(copy.GetPoster(), nullptr);
  EXPECT_EQ(copy.GetPoster()->GetHeight(), 48u);
}

// Playing, Paused and Maximized act when written and read false whatever the player does.
TEST_F(MediaElements, SwitchesActAndReadFalse) {
  TCtrlDBMovie* movie = Movie(0);
  TMoviePlayer* player = movie->Player();
  movie->SetPlaying(true);
  ASSERT_EQ(player->MainPlayer()->State(), vsPlaying);
  EXPECT_FALSE(movie->GetPlaying());
  movie->SetPaused(true);
  EXPECT_EQ(player->MainPlayer()->State(), vsPaused);
  EXPECT_FALSE(movie->GetPaused());
  movie->SetMaximized(true);
  EXPECT_NE(player->Form(), nullptr);
  EXPECT_FALSE(movie->GetMaximized());
  movie->SetPlaying(false);  // stops and comes back to the page
  EXPECT_EQ(player->Form(), nullptr);
  EXPECT_EQ(player->MainPlayer()->State(), vsStopped);

  TCtrlDBAudio* audio = Audio();
  ASSERT_NE(audio, nullptr);
  audio->SetPlaying(true);
  EXPECT_EQ(audio->Player()->State(), psPlaying);
  EXPECT_FALSE(audio->GetPlaying());
  audio->SetPaused(true);
  EXPECT_EQ(audio->Player()->State(), psPaused);
  EXPECT_FALSE(audio->GetPaused());
  audio->SetPlaying(false);
  EXPECT_EQ(audio->Player()->State(), psStopped);
}

// The sound with AutoPlay starts on every showing of its page from its stored content; not in edit mode.
TEST_F(MediaElements, AudioAutoPlaysOnEachShowingButNotInEditMode) {
  TCtrlDBAudio* audio = Audio();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->Player()->State(), psPlaying);
  EXPECT_TRUE(audio->Player()->IsOpen());
  EXPECT_GE(audio->Width(), 144);
  ShowPage(10);
  ShowPage(9);
  EXPECT_EQ(Audio()->Player()->State(), psPlaying);
  Audio()->Stop();
  view.GetPagina()->SetEditMode(true);
  Audio()->AfterAttach();
  EXPECT_EQ(Audio()->Player()->State(), psStopped);
  view.GetPagina()->SetEditMode(false);
}

// The close button and the end of the film run the click action: with a target the player leaves the
// page, without one it stays. Stretching is shared by all films through the setting.
TEST_F(MediaElements, PlayerCommandsLeadOnAndShareTheStretch) {
  for (int command : {cmdMovieClose, cmdMovieEnded}) {
    owner.Commands.clear();
    Movie(0)->Player()->SetVisible(true);
    Movie(0)->PlayerCommand(nullptr, command, 0, 0);
    ASSERT_EQ(owner.Commands.size(), 1u) << command;
    EXPECT_EQ(owner.Commands[0].Code, 111);
    EXPECT_EQ(owner.Commands[0].Parameter, 7);
    EXPECT_TRUE(owner.Commands[0].Posted);
    EXPECT_FALSE(Movie(0)->Player()->Visible());
    Movie(1)->PlayerCommand(nullptr, command, 0, 0);
    EXPECT_EQ(owner.Commands.size(), 1u);
    EXPECT_TRUE(Movie(1)->Player()->Visible());
  }
  TMoviePlayer* player = Movie(1)->Player();
  player->SetStretch(true);
  Movie(1)->PlayerCommand(nullptr, cmdMovieStretch, 0, 0);
  EXPECT_TRUE(PageSettings().VideoStretch);
  PageSettings().VideoStretch = false;
  Movie(1)->PlayerCommand(nullptr, cmdMovieMaximize, 0, 0);
  EXPECT_FALSE(player->Stretch());
  // The button itself goes the same way: one command for one click.
  owner.Commands.clear();
  Movie(0)->Player()->SetVisible(true);
  Movie(0)->Player()->ControlEvent(Movie(0)->Player()->BtnClose(), cmdMovieClose, 0, 0);
  EXPECT_EQ(owner.Commands.size(), 1u);
}

// Off screen (printing, the magnifier) the film's window is drawn at its place: its bars and its poster.
TEST_F(MediaElements, PaintOffscreenDrawsTheWindowAtItsPlace) {
  TCtrlDBMovie* movie = Movie(0);
  Gdiplus::Bitmap page(800, 600, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&page);
    movie->PaintControlOffscreen(&g, 0, 0, 2);
  }
  const int x = movie->Left();
  const int y = movie->Top();
  EXPECT_EQ(testpage::PixelAt(page, x + 5, y + 19), moviesupport::kTopLeftColour);
  EXPECT_EQ(testpage::PixelAt(page, x + 1, y + 100), moviesupport::kLeftSideColour);
  EXPECT_EQ(testpage::PixelAt(page, x + 5, y + 198), moviesupport::kBottomLeftColour);
  EXPECT_EQ(testpage::PixelAt(page, x + 54, y + 50), picturebook::kTopLeft);        // the poster covers the area
  EXPECT_EQ(testpage::PixelAt(page, x + 250, y + 150), picturebook::kBottomRight);
  EXPECT_EQ(testpage::PixelAt(page, x + 302, y + 100), 0u);                         // nothing beside it
}

}  // namespace
