// Flash videos on a book made at test time: an ".FLV" stored scrambled in its Flash element plays in the
// program's movie player with the film of its LlamaEle element (an AVI stored as it is) as the second film,
// both read from the book by their content addresses; getVideoData of a movie names that same second film;
// an "http://" video stays a movie; a film with no stored bytes reports itself. The Flash viewer form plays
// a video the same way, alone.
#include "common/DecCrcStream.h"
#include "common/Utils.h"
#include "elements/CtrlDBFlash.h"
#include "media/MoviePlayer.h"
#include "media/VideoPlayer.h"
#include "page/CtrlCommon.h"
#include "platform/activex/FlashPlayer.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/vcl/Forms.h"
#include "shell/FormVisorFiles.h"

#include "MediaSupport.h"
#include "MessageBoxSupport.h"
#include "MovieSkin.h"
#include "PictureBookTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using picturebook::Bytes;
using picturebook::Element;
using picturebook::Place;

constexpr int kVideo = 820, kSecond = 821, kGame = 822, kMissing = 823, kRemote = 824, kLocal = 825;

QByteArray FileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Description() {
  QJsonObject video = Element(kVideo, 3, QStringLiteral("Introducción"),
                              Bytes(ScrambleContent(FileBytes(testsupport::MediaClip(testsupport::TClip::Flv)))));
  video.insert(QStringLiteral("ruta"), QStringLiteral("media\\intro.FLV"));
  QJsonObject second = Element(kSecond, 2, QStringLiteral("segunda"), Bytes(FileBytes(testsupport::FilmClip(160, 120))));
  second.insert(QStringLiteral("ruta"), QStringLiteral("videos\\segunda.avi"));
  QJsonObject game = Element(kGame, 3, QStringLiteral("juego"), Bytes(QByteArray("FWS")));
  game.insert(QStringLiteral("ruta"), QStringLiteral("juego.swf"));
  QJsonObject missing = Element(kMissing, 3, QStringLiteral("sin película"), QJsonValue());
  missing.insert(QStringLiteral("ruta"), QStringLiteral("falta.flv"));
  QJsonObject remote = Element(kRemote, 3, QStringLiteral("remota"), QJsonValue());
  remote.insert(QStringLiteral("ruta"), QStringLiteral("http://example.com/clip.flv"));
  // The local-file option (bit 1): the data folder's file, nothing stored.
  QJsonObject local = Element(kLocal, 3, QStringLiteral("local"), QJsonValue(), QString(), 2);
  local.insert(QStringLiteral("ruta"), QStringLiteral("media\\local.Flv"));
  const QJsonArray placements{
      Place(1, kVideo, 10, 10, 320, 240, picturebook::kVisible, 0, kSecond),
      Place(2, kGame, 400, 10, 100, 100, picturebook::kVisible, 0, kSecond),
      Place(3, kMissing, 10, 300, 320, 240, picturebook::kVisible, 0, 999),  // LlamaEle without a row
      Place(4, kRemote, 400, 300, 100, 100),
      Place(5, kLocal, 400, 420, 160, 120),
  };
  const QJsonObject pages{
      {QStringLiteral("elements"), QJsonArray{video, second, game, missing, remote, local}},
      {QStringLiteral("blocks"), QJsonArray{picturebook::BlockOf(90, placements)}},
      {QStringLiteral("pages"), QJsonArray{picturebook::Page(9, 90)}},
  };
  return QJsonDocument(pages).toJson(QJsonDocument::Compact);
}

// A Flash player that records what the movie is answered.
class TRecordingPlayer : public TFlashPlayer {
 public:
  using TFlashPlayer::TFlashPlayer;
  QString CallFunction(const QString& request) override {
    Requests.push_back(request);
    return QString();
  }
  std::vector<QString> Requests;
};

class FlashVideo : public picturebook::TViewTest {
 protected:
  FlashVideo() : TViewTest(true) {}
  static void SetUpTestSuite() {
    InitControlResources();
    RegisterElementClasses();
    book = new testpage::TPageBook(Description());
  }
  void SetUp() override {
    TViewTest::SetUp();
    FSkin = std::make_unique<moviesupport::TMovieSkin>();
    SetMediaClockSource(&FClock);
    SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
    testsupport::gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    SetFlashPlayerFactory([this](TComponent* owner) {
      auto player = std::make_unique<TRecordingPlayer>(owner);
      FPlayers.push_back(player.get());
      return player;
    });
    saved = PageSettings();
    PageSettings().DecodeFiles = 2;  // the program's scrambling
    PageSettings().DataFolder = FData.Path();
    const QString local = GetNumberedDataFilePath(QStringLiteral("local.Flv"), kLocal);
    QDir().mkpath(QFileInfo(local).path());
    QFile::copy(testsupport::MediaClip(testsupport::TClip::Flv), local);
    ShowPage(9);
    ASSERT_EQ(view.GetPagina()->Count(), 5);
  }
  void TearDown() override {
    view.Deactivate();
    view.ClearContent();
    Application()->ProcessMessages();
    FlushDestroyedWindows();
    SetFlashPlayerFactory(nullptr);
    SetMessageBoxProc(nullptr);
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
    FSkin.reset();
    PageSettings() = saved;
  }
  TCtrlDBFlash* Flash(int index) { return Item<TCtrlDBFlash>(index); }

  std::unique_ptr<moviesupport::TMovieSkin> FSkin;
  TTestMediaClock FClock;
  std::vector<TRecordingPlayer*> FPlayers;
  TPageSettings saved;
  testsupport::TempDir FData;
};

TEST_F(FlashVideo, PlaysInTheMovieWindowWithTheSecondFilmOfItsCalledElement) {
  TCtrlDBFlash* flash = Flash(0);
  ASSERT_NE(flash, nullptr);
  EXPECT_TRUE(flash->IsVideo());
  EXPECT_EQ(flash->Player(), nullptr);
  TMoviePlayer* video = flash->VideoPlayer();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->Parent(), &view);
  // Placed at its default size, it keeps that size through the layout.
  EXPECT_EQ(video->Width(), 320);
  EXPECT_EQ(video->Height(), 240);
  EXPECT_FALSE(video->WindowMode());
  EXPECT_EQ(video->Title(), QStringLiteral("Introducción"));
  EXPECT_EQ(video->FileName(), QStringLiteral("voziv://libro.invalid/820/2/intro.FLV"));
  EXPECT_EQ(flash->MovieAddress(), video->FileName());
  EXPECT_EQ(video->SecondFile(), QStringLiteral("voziv://libro.invalid/821/0/segunda.avi"));

  // Both films come from the book: the video de-scrambled, the second film as stored.
  video->Play();
  EXPECT_TRUE(testsupport::gBoxes.empty()) << video->ErrorText().toStdString();
  ASSERT_EQ(video->MainPlayer()->State(), vsPlaying);
  EXPECT_EQ(video->MainPlayer()->VideoWidth(), 64);
  ASSERT_NE(video->SecondPlayer(), nullptr);
  EXPECT_EQ(video->SecondPlayer()->VideoWidth(), 160);

  // Its stretch button sets the choice of every film; its maximise button enlarges the player into the
  // player's own form, stretched as that choice says; stopping the page brings it back.
  ASSERT_NE(video->BtnStretch(), nullptr);
  const bool stretched = video->Stretch();
  video->ControlEvent(video->BtnStretch(), cmdMovieStretch, 0, 0);
  EXPECT_EQ(PageSettings().VideoStretch, !stretched);
  flash->ShowViewer();
  EXPECT_NE(video->Form(), nullptr);
  EXPECT_EQ(video->Stretch(), !stretched);
  EXPECT_EQ(flash->ViewerForm(), nullptr);
  flash->Stop();
  EXPECT_EQ(video->Form(), nullptr);
  EXPECT_EQ(video->MainPlayer()->State(), vsStopped);
  video->Play();  // detached while playing: the page goes with its films
}

TEST_F(FlashVideo, MoviesAnswerTheSecondFilmAndAddressesStayMovies) {
  // A movie of an element with LlamaEle: getVideoData's second address is that element's file, as stored.
  TCtrlDBFlash* game = Flash(1);
  ASSERT_NE(game->Player(), nullptr);
  EXPECT_FALSE(game->IsVideo());
  auto* player = static_cast<TRecordingPlayer*>(game->Player());
  EXPECT_EQ(player->Movie(), QStringLiteral("voziv://libro.invalid/822/2/juego.swf"));
  player->DoFlashCall(QStringLiteral("<invoke name=\"getVideoData\" returntype=\"xml\"><arguments/></invoke>"));
  ASSERT_EQ(player->Requests.size(), 1u);
  EXPECT_EQ(player->Requests[0],
            QStringLiteral("<invoke name=\"setVideoData\" returntype=\"xml\"><arguments><string>voziv://libro.invalid/"
                           "822/2/juego.swf</string><string>voziv://libro.invalid/821/0/segunda.avi</string><false/>"
                           "<false/><string>juego</string></arguments></invoke>"));

  // An "http://" video is loaded as it is, by the Flash player.
  TCtrlDBFlash* remote = Flash(3);
  EXPECT_FALSE(remote->IsVideo());
  EXPECT_EQ(remote->VideoPlayer(), nullptr);
  ASSERT_NE(remote->Player(), nullptr);
  EXPECT_EQ(remote->Player()->Movie(), QStringLiteral("http://example.com/clip.flv"));

  // With the local-file option the film is the data folder's file, read as it is.
  TMoviePlayer* local = Flash(4)->VideoPlayer();
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->FileName(), QFileInfo(GetNumberedDataFilePath(QStringLiteral("local.Flv"), kLocal)).canonicalFilePath());
  local->Play();
  EXPECT_EQ(local->MainPlayer()->State(), vsPlaying) << local->ErrorText().toStdString();
  EXPECT_EQ(local->MainPlayer()->VideoWidth(), 64);

  // A video without stored bytes, whose LlamaEle has no row: no second film, and Play says the film cannot
  // be read (nothing is looked for under its name elsewhere).
  TMoviePlayer* missing = Flash(2)->VideoPlayer();
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->FileName(), QStringLiteral("voziv://libro.invalid/823/2/falta.flv"));
  EXPECT_EQ(missing->SecondFile(), QString());
  missing->Play();
  EXPECT_EQ(missing->MainPlayer()->State(), vsClosed);
  ASSERT_EQ(testsupport::gBoxes.size(), 1u);
  EXPECT_FALSE(missing->ErrorText().isEmpty());
}

// The viewer form: a video takes the Flash player's place in a movie window titled with the form's caption
// and plays at once, without a second film; a movie and an address stay with the Flash player.
TEST_F(FlashVideo, TheViewerFormPlaysAVideoAlone) {
  TForm parent(nullptr);
  auto* form = new TFormVisorFlash(&parent);  // owned by the parent form until it closes
  form->SetCaption(QStringLiteral("Introducción"));
  form->Show();
  ASSERT_NE(form->Player(), nullptr);
  form->SetMovie(kVideo, QStringLiteral("media\\intro.FLV"), 0);
  EXPECT_EQ(form->Player(), nullptr);
  TMovieWindow* window = form->VideoWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Parent(), form);
  EXPECT_FALSE(window->WindowMode());
  EXPECT_EQ(window->Title(), QStringLiteral("Introducción"));
  EXPECT_EQ(window->FileName(), QStringLiteral("voziv://libro.invalid/820/2/intro.FLV"));
  EXPECT_EQ(window->SecondFile(), QString());
  EXPECT_EQ(window->MainPlayer()->State(), vsPlaying);
  EXPECT_EQ(window->MainPlayer()->VideoWidth(), 64);
  EXPECT_EQ(window->SecondPlayer(), nullptr);
  EXPECT_TRUE(testsupport::gBoxes.empty());
  form->Close();

  const struct {
    const char16_t* path;
    const char16_t* movie;
  } movies[] = {
      {u"juego.swf", u"voziv://libro.invalid/822/2/juego.swf"},
      {u"http://example.com/clip.flv", u"http://example.com/clip.flv"},
  };
  for (const auto& m : movies) {
    auto* flashForm = new TFormVisorFlash(&parent);
    flashForm->Show();
    flashForm->SetMovie(kGame, QString::fromUtf16(m.path), 0);
    EXPECT_EQ(flashForm->VideoWindow(), nullptr);
    ASSERT_NE(flashForm->Player(), nullptr);
    EXPECT_EQ(flashForm->Player()->Movie(), QString::fromUtf16(m.movie));
    flashForm->Close();
  }
  Application()->ProcessMessages();
  FlushDestroyedWindows();
}

}  // namespace
