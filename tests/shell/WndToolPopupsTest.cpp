// The drop-down tool bars' buttons, the sound bar with and without a mixer, the page-number dialog's
// accept button, and the audio pop-up: its stream handed over once, closing at the end of the sound unless
// the reader worked its bar.
#include "shell/BookSettings.h"
#include "shell/WndLibro.h"
#include "shell/WndSelectPage.h"
#include "shell/WndToolAudio.h"
#include "shell/WndToolPopups.h"

#include "MediaSupport.h"
#include "ShellTestSupport.h"
#include "TestSupport.h"

#include "common/ActionBase.h"
#include "common/FileListItem.h"
#include "media/AudioPlayer.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlEdit.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTrackBar.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/winmm/Mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::TClip;

namespace {

// Returns the key itself in brackets, so a test can tell which key a hint was looked up with,
// without depending on any translation.
class TKeyLanguage : public TLanguageTable {
 public:
  QString GetText(const QString& key) const override { return "[" + key + "]"; }
  void LoadFromQuery(TIBSQL&, const QString&) override {}
};

struct TButtonRow {
  int32_t command;
  const char* hintKey;
};

// Puts a skin package and a language table of its own into the program's globals for the length of
// a test, and keeps the previous ones to put back. The bars opened here belong to FParent.
class ToolPopupsTest : public ::testing::Test {
 protected:
  // The skin and the language must be in place before a bar is built, since the bar takes its
  // pictures and hints from them. The package is written to disk first because TFileList opens it
  // by file name.
  void SetUp() override {
    InitControlResources();
    // Every picture the bars name, 20 × 20, so that each button has its place.
    std::vector<std::pair<QString, QImage>> pictures;
    for (const char* name : {"BtnBuscarPagina.png", "BtnBuscarTexto.png", "BtnBuscarUltimo.png", "BtnBuscarPunto.png",
                             "BtnBuscarPostit.png", "BtnInsertPrint.png", "BtnInsertPunto.png", "BtnInsertTooltip.png",
                             "BtnZoomViewer.png", "BtnZoomIn.png", "BtnZoomOut.png", "BtnZoomDefault.png",
                             "BtnZoomFullScr.png", "BtnSonidoMudo.png", "BtnSonidoActiva.png", "TrackSoundBack.png",
                             "TrackSoundThumb.png", "AudioPlay.png", "AudioStop.png", "AudioPause.png"})
      pictures.emplace_back(QString::fromLatin1(name), testsupport::FlatPicture(80, 20, qRgb(90, 90, 90)));
    pictures.emplace_back(QStringLiteral("AudioBackgImage.png"), testsupport::FlatPicture(100, 40, qRgb(200, 200, 200)));
    testsupport::WriteImagePackage(FFolder.File("skin.dat"), pictures);
    FPackage = std::make_unique<TFileList>(FFolder.File("skin.dat"));
    FOldPackage = SkinPackage;
    SkinPackage = FPackage.get();
    StyleList->ResetDefaults();
    FOldLanguage = LanguageTable;
    LanguageTable = &FLanguage;
    SetManualTimerClock(true);
    FParent = std::make_unique<shelltest::RecordingParent>();
    FParent->SetBounds(100, 100, 400, 300);
    FParent->Show(true);
    PumpMessages(false);
  }
  // The parent goes first and takes its bars with it while skin, language and control resources
  // still exist. The globals are then pointed away from FPackage and FLanguage, which die with the
  // fixture.
  void TearDown() override {
    ReleaseCapture();
    FParent.reset();
    SetManualTimerClock(false);
    SetMasterVolumeFactory({});
    LanguageTable = FOldLanguage;
    SkinPackage = FOldPackage;
    FlushDestroyedWindows();
    FreeControlResources();
  }

  // The bar shown as the parent's child, opened from it; the parent frees it.
  template <typename TBar>
  TBar* Open() {
    auto* bar = new TBar();
    bar->SetOpener(FParent.get());
    bar->SetParent(FParent.get());
    bar->SetOwnerHandle(FParent->GetHandle());
    bar->Show(true);
    return bar;
  }

  // The position starts at -1 so that a first button at 0 passes, and each later one must lie
  // further right, which ties the order of the controls to their order on screen. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  static void ExpectButtons(TWndBase* bar, const std::vector<TButtonRow>& rows) {
    ASSERT_EQ(bar->ControlCount(), static_cast<int>(rows.size()));
    int left = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
      auto* button = dynamic_cast<TCtrlButton*>(bar->GetControl(static_cast<int>(i)));
      ASSERT_NE(button, nullptr) << i;
      EXPECT_EQ(button->Action(), rows[i].command) << i;
      EXPECT_EQ(button->Hint(), "[" + QString::fromLatin1(rows[i].hintKey) + "]") << i;
      EXPECT_GT(button->Left(), left) << i;
      left = button->Left();
    }
  }

  // Declared before FPackage and so destroyed after it: the directory outlasts the file list
  // opened from it.
  testsupport::TempDir FFolder;
  std::unique_ptr<TFileList> FPackage;
  TFileList* FOldPackage = nullptr;
  TKeyLanguage FLanguage;
  TLanguageTable* FOldLanguage = nullptr;
  std::unique_ptr<shelltest::RecordingParent> FParent;
};

TEST_F(ToolPopupsTest, BarsAddTheirButtonsInOrder) {
  ExpectButtons(Open<TWndToolBuscar>(), {{304, "BtnFindPage"}, {301, "BtnFindText"}, {300, "BtnLastPage"},
                                         {303, "BtnFindPoint"}, {302, "BtnFindPostit"}});
  ExpectButtons(Open<TWndToolInsert>(), {{352, "BtnInsertPrint"}, {351, "BtnInsertPoint"}, {350, "BtnInsertPostit"}});
  ExpectButtons(Open<TWndToolZoom>(), {{400, "BtnZoomViewer"}, {403, "BtnZoomIn"}, {404, "BtnZoomOut"},
                                       {402, "BtnZoomDefault"}, {401, "BtnZoomFullScr"}});
  // A button's command reaches the parent.
  auto* zoom = Open<TWndToolZoom>();
  // The action is allocated here and handed over, and is not freed by the test. The bar passes it
  // on to its opener, where the code is recorded.
  zoom->DispatchCommand(new TActionBase(zoom, 403, 0, 0));
  ASSERT_FALSE(FParent->Records.empty());
  EXPECT_EQ(FParent->Records.back().Code, 403);
}

// The bar among the book window's child windows, or null.
template <typename TBar>
TBar* ChildBar(TWndLibro& book) {
  // Windows() may be null for a book without child windows, which the loop condition allows for.
  // If several bars of the type exist, the first is returned.
  TListObject* children = book.Windows();
  for (int i = 0; children != nullptr && i < children->Count(); ++i)
    if (auto* bar = dynamic_cast<TBar*>(children->GetItem(i))) return bar;
  return nullptr;
}

// A missing button is reported as a failure of its own. Otherwise the false returned for it would
// satisfy an EXPECT_FALSE.
bool ButtonEnabled(TWndBase* bar, int32_t command) {
  for (int i = 0; i < bar->ControlCount(); ++i)
    if (auto* b = dynamic_cast<TCtrlButton*>(bar->GetControl(i)); b != nullptr && b->Action() == command) return b->Enabled();
  ADD_FAILURE() << "no button " << command;
  return false;
}

TEST_F(ToolPopupsTest, BookWindowOpensTheBarsWithTheirButtonStates) {
  // The book window can open the bars by command number only once these commands are registered.
  RegisterToolBarCommands();
  // A copy, because BookSettings() gives access to the shared settings that the loop changes; the
  // last line writes it back.
  const TBookSettings saved = BookSettings();
  struct Case {
    bool readOnly;
    bool printPages;
  } cases[] = {{false, true}, {true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.readOnly);
    BookSettings().ReadOnly = c.readOnly;
    BookSettings().PrintPages = c.printPages;
    TWndLibro book(nullptr);
    // HandleCommand gets an action that lives on the stack and stays the caller's, unlike the
    // allocated ones given to DispatchCommand. Commands 107, 108 and 105 open the find, insert and
    // sound bars.
    TActionBase find(nullptr, 107, 0, 0);
    book.HandleCommand(&find);
    TWndToolBuscar* bar = ChildBar<TWndToolBuscar>(book);
    ASSERT_NE(bar, nullptr);
    // Commands 300, 302 and 303 need a book that can be written to. 301 is disabled and 304
    // enabled in both cases.
    for (int32_t command : {300, 302, 303}) EXPECT_EQ(ButtonEnabled(bar, command), !c.readOnly) << command;
    EXPECT_FALSE(ButtonEnabled(bar, 301));
    EXPECT_TRUE(ButtonEnabled(bar, 304));
    bar->Close();
    TActionBase insert(nullptr, 108, 0, 0);
    book.HandleCommand(&insert);
    TWndToolInsert* inserts = ChildBar<TWndToolInsert>(book);
    ASSERT_NE(inserts, nullptr);
    EXPECT_EQ(ButtonEnabled(inserts, 352), c.printPages);
    EXPECT_EQ(ButtonEnabled(inserts, 350), !c.readOnly);
    EXPECT_EQ(ButtonEnabled(inserts, 351), !c.readOnly);
    inserts->Close();
    TActionBase sound(nullptr, 105, 0, 0);
    book.HandleCommand(&sound);
    EXPECT_NE(ChildBar<TWndToolSound>(book), nullptr);
  }
  BookSettings() = saved;
}

// Kept outside the mixer object, which the bar receives through a unique_ptr, so that the test can
// still read what was set.
struct TStandInVolume {
  uint32_t volume = 20000;
  bool muted = false;
};

TEST_F(ToolPopupsTest, SoundBarWorksTheMixer) {
  TStandInVolume state;
  class TStandIn : public TMasterVolume {
   public:
    explicit TStandIn(TStandInVolume* s) : FState(s) {}
    bool Open() override { return true; }
    bool GetVolume(uint32_t& v) override {
      v = FState->volume;
      return true;
    }
    bool SetVolume(uint32_t v) override {
      FState->volume = v;
      return true;
    }
    bool GetMute(bool& m) override {
      m = FState->muted;
      return true;
    }
    bool SetMute(bool m) override {
      FState->muted = m;
      return true;
    }

   private:
    TStandInVolume* FState;
  };
  SetMasterVolumeFactory([&state] { return std::unique_ptr<TMasterVolume>(new TStandIn(&state)); });
  auto* bar = Open<TWndToolSound>();
  ASSERT_TRUE(bar->HasMixer());
  ASSERT_EQ(bar->ControlCount(), 3);
  EXPECT_EQ(bar->MuteButton()->Action(), 101);
  EXPECT_EQ(bar->UnmuteButton()->Action(), 102);
  EXPECT_EQ(bar->VolumeBar()->GetCommandId(), 100);
  // The two buttons share one place and take turns being visible, so the volume bar can be laid
  // out from either of them.
  EXPECT_EQ(bar->MuteButton()->Left(), bar->UnmuteButton()->Left());
  EXPECT_EQ(bar->VolumeBar()->Left(), bar->UnmuteButton()->Left() + bar->UnmuteButton()->Width() + 8);
  EXPECT_EQ(bar->VolumeBar()->GetMax(), 65535);
  EXPECT_EQ(bar->VolumeBar()->GetPosition(), 20000);
  EXPECT_TRUE(bar->MuteButton()->Visible());
  EXPECT_FALSE(bar->UnmuteButton()->Visible());
  EXPECT_TRUE(bar->VolumeBar()->Enabled());

  // The third argument carries the track bar's position, which goes to the mixer unscaled: the
  // bar's range of 0 to 65535 is the mixer's own.
  bar->DispatchCommand(new TActionBase(bar, 100, 40000, tkDrag));
  EXPECT_EQ(state.volume, 40000u);
  // Muting swaps the visible button and disables the volume bar, and 102 undoes it. None of the
  // three commands is passed on to the opener, unlike those of the zoom bar.
  bar->DispatchCommand(new TActionBase(bar, 101, 0, 0));
  EXPECT_TRUE(state.muted);
  EXPECT_FALSE(bar->MuteButton()->Visible());
  EXPECT_TRUE(bar->UnmuteButton()->Visible());
  EXPECT_FALSE(bar->VolumeBar()->Enabled());
  bar->DispatchCommand(new TActionBase(bar, 102, 0, 0));
  EXPECT_FALSE(state.muted);
  EXPECT_TRUE(bar->VolumeBar()->Enabled());
  EXPECT_TRUE(FParent->Records.empty());  // the sound bar keeps its commands
}

TEST_F(ToolPopupsTest, SoundBarWithoutMixerChangesNothing) {
  testsupport::TempDir runtime;
  // The address names a socket inside an empty temporary directory, so no sound server answers
  // there and the bar finds no mixer. No factory is set in this test, so the real lookup runs.
  testsupport::EnvVar server("PULSE_SERVER", QStringLiteral("unix:%1/none").arg(runtime.Path()));
  auto* bar = Open<TWndToolSound>();
  EXPECT_FALSE(bar->HasMixer());
  EXPECT_FALSE(bar->MuteButton()->Enabled());
  EXPECT_FALSE(bar->UnmuteButton()->Enabled());
  EXPECT_FALSE(bar->VolumeBar()->Enabled());
  EXPECT_EQ(bar->VolumeBar()->GetPosition(), 65535);  // "all bits set", clamped
  EXPECT_TRUE(bar->GetMute());
  // Without a mixer the commands are swallowed: they neither enable the volume bar nor reach the
  // parent.
  for (int command : {100, 101, 102}) bar->DispatchCommand(new TActionBase(bar, command, 1, 0));
  EXPECT_FALSE(bar->VolumeBar()->Enabled());
  EXPECT_TRUE(FParent->Records.empty());
}

TEST_F(ToolPopupsTest, PageNumberAcceptsOnlyANumber) {
  auto* dialog = new TWndSelectPage();
  dialog->SetParent(FParent.get());
  dialog->ApplyStyle(StyleList->InputDialog.get());
  dialog->SetPageNumber(7);
  ASSERT_NE(dialog->GetHandle(), nullptr);
  EXPECT_EQ(dialog->Width(), 250);
  EXPECT_EQ(dialog->Height(), 132);
  EXPECT_EQ(dialog->NumberEdit()->GetText(), QStringLiteral("7"));
  EXPECT_EQ(dialog->FocusedControl(), dialog->NumberEdit());
  EXPECT_TRUE(dialog->AcceptButton()->Enabled());
  // Emptied first, or the typed characters would join the 7 already there.
  dialog->NumberEdit()->SetText(QString());
  // The edit takes the letter. It is the accept button that reacts, going disabled as soon as the
  // text is no longer a number.
  for (QChar c : QStringLiteral("12a")) dialog->KeyPress(c);
  EXPECT_EQ(dialog->NumberEdit()->GetText(), QStringLiteral("12a"));
  EXPECT_FALSE(dialog->AcceptButton()->Enabled());
  // Command 101 is checked again when it arrives: with "12a" in the edit the dialog stays open and
  // its result stays 0. The number means accept here but mute in the sound bar, so codes belong to
  // their window.
  dialog->DispatchCommand(new TActionBase(dialog, 101, 0, 0));
  EXPECT_EQ(dialog->ModalResult(), 0);
  // KeyDown takes the key by reference, so it needs a variable.
  WORD back = VK_BACK;
  dialog->KeyDown(back);
  EXPECT_EQ(dialog->NumberEdit()->GetText(), QStringLiteral("12"));
  EXPECT_TRUE(dialog->AcceptButton()->Enabled());
  dialog->DispatchCommand(new TActionBase(dialog, 101, 0, 0));
  EXPECT_EQ(dialog->ModalResult(), 1);
  EXPECT_EQ(dialog->GetPageNumber(), 12);
}

// Adds a media clock moved by hand and an output without a device, so a sound plays to its end
// without hardware. This clock is separate from the timer clock that the base class controls.
class AudioPopupTest : public ToolPopupsTest {
 protected:
  void SetUp() override {
    ToolPopupsTest::SetUp();
    SetMediaClockSource(&FClock);
    SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
  }
  // Undoes SetUp in reverse. FClock is a member, so the media layer must let go of it before the
  // fixture is destroyed.
  void TearDown() override {
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
    ToolPopupsTest::TearDown();
  }
  // The pop-up gets an owner window but no parent, so the parent does not free it: the test
  // deletes it or lets it close. The flag passed in must outlive the pop-up, which writes to it
  // when it goes.
  TWndToolAudio* NewPopup(bool* destroyed) {
    auto* popup = new TWndToolAudio();
    popup->SetOwnerHandle(FParent->GetHandle());
    auto stream = std::make_unique<TMemoryStream>();
    stream->LoadFromFile(testsupport::MediaClip(TClip::Wav));
    popup->SetStream(std::move(stream), QStringLiteral("tono.wav"));
    popup->SetOnDestroy([](TWndBase*, void* flag) { *static_cast<bool*>(flag) = true; }, destroyed);
    return popup;
  }
  // Runs the clock until the sound's end is well past.
  void PlayThrough(const bool& destroyed) {
    // At most 80 × 50 = 4000 ms of media time. Messages are pumped up to ten times after each
    // step, with a little real time between, so that the end of the sound can be noticed and
    // handled. Both loops stop once the pop-up is destroyed.
    for (int step = 0; step < 80 && !destroyed; ++step) {
      FClock.AdvanceMs(50);
      for (int i = 0; i < 10 && !destroyed; ++i) {
        PumpMessages(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }
  TTestMediaClock FClock;
};

TEST_F(AudioPopupTest, StreamIsHandedOverOnce) {
  bool destroyed = false;
  // Never shown, so it does not close itself and the unique_ptr can delete it.
  std::unique_ptr<TWndToolAudio> popup(NewPopup(&destroyed));
  QString name;
  EXPECT_NE(popup->TakeStream(name), nullptr);
  EXPECT_EQ(name, QStringLiteral("tono.wav"));
  EXPECT_FALSE(popup->HoldsStream());
  EXPECT_EQ(popup->TakeStream(name), nullptr);
  EXPECT_FALSE(popup->Play());  // nothing left to play
}

TEST_F(AudioPopupTest, AutoCloseEndsThePopupUnlessTheBarWasUsed) {
  bool destroyed = false;
  TWndToolAudio* popup = NewPopup(&destroyed);
  popup->SetAutoClose(true);
  popup->Show(true);
  EXPECT_EQ(popup->Width(), 144);
  EXPECT_EQ(popup->Height(), 40);
  ASSERT_TRUE(popup->Play());
  // The end of the sound closes and frees the pop-up from within the pump, so the pointer must not
  // be used afterwards.
  PlayThrough(destroyed);
  EXPECT_TRUE(destroyed);

  destroyed = false;
  popup = NewPopup(&destroyed);
  popup->SetAutoClose(true);
  popup->Show(true);
  ASSERT_TRUE(popup->Play());
  // The reader presses and releases the pause button: the pop-up stays once the sound ends.
  TCtrlButton* pause = popup->Player()->PauseButton();
  const int x = pause->Left() + 2;
  const int y = pause->Top() + 2;
  // Using the bar switches AutoClose off for good: playing on does not bring it back, so the sound
  // ends with the player stopped and the pop-up still open.
  EXPECT_TRUE(popup->MouseDown(x, y));
  EXPECT_TRUE(popup->MouseUp(x, y));
  EXPECT_FALSE(popup->AutoClose());
  EXPECT_EQ(popup->Player()->State(), psPaused);
  popup->Play();
  PlayThrough(destroyed);
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(popup->Player()->State(), psStopped);
  // Close destroys the pop-up before it returns: the flag is checked with no pump in between.
  popup->Close();
  EXPECT_TRUE(destroyed);
}

}  // namespace
