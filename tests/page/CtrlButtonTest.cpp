/*
 * Checks push and toggle buttons on two levels: the state model fed with scripted events, then
 * real controls that send commands to a recording window. Between the two come the size
 * calculations for multi-frame pictures and proportional resizing. The control tests share a
 * fixture that installs a skin, attaches one button to the window and captures message boxes, so
 * results are read from the recorded commands, callback values and painted pixels. Storing and
 * reloading controls and their registration with the factory close the set.
 */
#include "page/CtrlBitmap.h"
#include "page/CtrlButton.h"
#include "platform/win32/WinMath.h"

#include "ControlTestSupport.h"
#include "MessageBoxSupport.h"
#include "common/CtrlFactory.h"
#include "page/PageClasses.h"
#include "common/Utils.h"
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A script of mouse events: D press, I move inside, O move outside, U release inside, X release outside.
// The result lists the commands sent, as their values, and the state after each event.
struct Clicks {
  // 1 stands for a command sent on the press, 0 for one sent on the release.
  std::vector<int> sent;
  std::string states;
};

// A command is noted when Press or Release returns true; the model itself sends nothing. The state
// is appended after each event, so a script of n letters gives n digits.
Clicks Play(TButtonModel& b, const std::string& events) {
  Clicks run;
  for (char e : events) {
    switch (e) {
      case 'D': if (b.Press()) run.sent.push_back(1); break;
      case 'I': b.Move(true); break;
      case 'O': b.Move(false); break;
      case 'U': if (b.Release(true)) run.sent.push_back(0); break;
      case 'X': if (b.Release(false)) run.sent.push_back(0); break;
    }
    run.states += char('0' + b.State);
  }
  return run;
}

TEST(ButtonModel, PressAndToggleTable) {
  struct Case {
    const char* name;
    int32_t kind, group;
    bool downAction;
    const char* events;
    std::vector<int> sent;
    const char* states;
    bool down;
  };
  const Case cases[] = {
      {"push click", bkPush, 0, false, "IDU", {0}, "121", false},
      {"push released outside", bkPush, 0, false, "IDOX", {}, "1200", false},
      {"push dragged out and back", bkPush, 0, false, "IDOIU", {0}, "12021", false},
      {"release without press", bkPush, 0, false, "IU", {}, "11", false},
      {"down action sends twice", bkPush, 0, true, "IDU", {1, 0}, "121", false},
      {"toggle down", bkToggle, 0, false, "IDU", {0}, "122", true},
      {"toggle up again sends nothing", bkToggle, 0, false, "IDUIDU", {0}, "122220", false},
      {"grouped toggle stays down", bkToggle, 1, false, "IDUDU", {0, 0}, "12222", true},
      {"toggle released outside", bkToggle, 0, false, "IDUX", {0}, "1220", true},
      {"down toggle shows pressed anywhere", bkToggle, 0, false, "IDUXO", {0}, "12202", true},
  };
  for (const Case& c : cases) {
    TButtonModel b;
    b.DownAction = c.downAction;
    b.SetKind(c.kind);
    // SetKind clears DownAction for a toggle, as the next test checks. The flag is therefore set
    // again for a push button, and a toggle is left as SetKind made it.
    if (c.kind == bkPush) b.DownAction = c.downAction;
    b.Group = c.group;
    const Clicks run = Play(b, c.events);
    EXPECT_EQ(run.sent, c.sent) << c.name;
    EXPECT_EQ(run.states, c.states) << c.name;
    EXPECT_EQ(b.Down, c.down) << c.name;
    // The press must be over after every script, including those that end outside or release
    // without a press.
    EXPECT_FALSE(b.Pressed) << c.name;
  }
}

TEST(ButtonModel, KindEnabledAndFrames) {
  TButtonModel b;
  b.DownAction = true;
  // Put down before the kind changes, so that the checks below prove SetKind lifts it.
  b.SetDown(true);
  b.SetKind(bkToggle);  // released, and a toggle never sends on the press
  EXPECT_FALSE(b.Down);
  EXPECT_EQ(b.State, bsNormal);
  EXPECT_FALSE(b.DownAction);

  b.Press();
  EXPECT_EQ(b.Frame(true), bsPressed);
  EXPECT_EQ(b.Frame(false), bsDisabledFrame);  // disabled shows frame 3 whatever the state
  // Reset drops the press without sending, so a release that arrives later must find nothing to
  // finish.
  b.Reset();
  EXPECT_FALSE(b.Pressed);
  EXPECT_EQ(b.State, bsNormal);
  EXPECT_FALSE(b.Release(true));  // the press was forgotten
}

TEST(BitmapSizing, MulDivRoundsAndFailsAsThePlatformDoes) {
  EXPECT_EQ(MulDiv(10, 3, 4), 8);  // 7.5 rounds away from zero
  EXPECT_EQ(MulDiv(-10, 3, 4), -8);
  EXPECT_EQ(MulDiv(7, 3, 4), 5);   // 5.25
  EXPECT_EQ(MulDiv(5, 5, 0), -1);  // no divisor
  // 2^30 * 8 / 4 is 2^31, one more than a signed 32-bit integer holds. The failure value -1 can
  // also be a true quotient, so a caller cannot tell the two apart from the result alone.
  EXPECT_EQ(MulDiv(1 << 30, 8, 4), -1);  // a result beyond 32 bits
  EXPECT_EQ(MulDiv(1 << 30, 8, 16), 1 << 29);  // the product needs 64 bits, the result does not
}

TEST(BitmapSizing, FramesAndProportions) {
  // The counts 4 and 1 are columns and rows: 112 / 4 = 28 wide and 28 / 1 = 28 high. The division
  // drops the remainder, which is why 3 / 4 gives 0 below.
  EXPECT_EQ(BitmapFrameSize(112, 28, 4, 1), (TSize{28, 28}));
  EXPECT_EQ(BitmapFrameSize(3, 28, 4, 1), (TSize{0, 28}));  // narrower than its frame count

  TSize size;
  const TSize frame{40, 20};
  // The arguments are the frame, the present size, then the requested size. Only the width changes
  // here, so the height follows it: 81 * 20 / 40 = 40.5, rounded to 41. In the next call the
  // height leads, and the width becomes 10 * 40 / 20 = 20.
  ASSERT_TRUE(ProportionalResize(frame, 40, 20, 81, 20, &size));
  EXPECT_EQ(size, (TSize{81, 41}));  // rounded as MulDiv rounds
  ASSERT_TRUE(ProportionalResize(frame, 40, 20, 40, 10, &size));
  EXPECT_EQ(size, (TSize{20, 10}));
  EXPECT_FALSE(ProportionalResize(frame, 40, 20, 60, 30, &size));  // both sides: ignored
  // No change at all is refused in the same way as a change of both sides.
  EXPECT_FALSE(ProportionalResize(frame, 40, 20, 40, 20, &size));
  // A frame 0 pixels wide has no proportions: the request is taken, never a size of -1.
  ASSERT_TRUE(ProportionalResize(TSize{0, 28}, 1, 28, 1, 50, &size));
  EXPECT_EQ(size, (TSize{1, 50}));
}

}  // namespace

namespace {

using ctrltest::Canvas;

// Each state has its own colour, so one sampled pixel tells which frame was painted. The hot frame
// has alpha 0 and lets whatever lies behind it show through.
constexpr uint32_t kNormal = 0xFFFF0000, kHotClear = 0x00000000, kPressed = 0xFF0000FF, kDisabled = 0xFF808080;
constexpr uint32_t kWhite = 0xFFFFFFFF;

using testsupport::gBoxes;
using testsupport::RecordBox;

// A 10 x 8 button at (20, 10) whose strip has a transparent hot frame, owned by a window.
struct ButtonFixture : ::testing::Test {
  ButtonFixture() {
    InitControlResources();
    RegisterPageClasses();
    auto strip = ctrltest::Bands(8, {{10, kNormal}, {10, kHotClear}, {10, kPressed}, {10, kDisabled}}, true);
    package.Add(QStringLiteral("Btn.png"), strip.get());
    skin = package.Open();
    // The skin must be installed before SetImageName, which finds the picture by name.
    scope = std::make_unique<ctrltest::SkinScope>(skin.get());
    button = new TCtrlButton;  // owned by the window's control list
    button->SetImageName(QStringLiteral("Btn.png"));
    button->SetLeft(20);
    button->SetTop(10);
    button->SetAction(300);
    button->SetOwnerWindow(&window);
    button->SetOnClick([this](TCtrlButton* sender, int32_t action, TCtrlButton* param, int32_t value) {
      EXPECT_EQ(sender, button);
      EXPECT_EQ(param, button);
      clicks.push_back({action, value});
    });
    // The list of boxes is global and may hold entries of an earlier test. With RecordBox
    // installed, an error is recorded instead of opening a dialog that would block the run.
    gBoxes.clear();
    SetMessageBoxProc(&RecordBox);
  }
  ~ButtonFixture() override {
    SetMessageBoxProc(nullptr);
    // Deleted while the window, the skin and the shared resources still exist; the members are
    // destroyed after this body.
    delete button;
    scope.reset();  // the test's package, given back before the shut-down frees the installed one
    FreeControlResources();
  }
  // Returns the values in the order of sending and checks on the way that each command names this
  // window, action 300 and this button.
  std::vector<int32_t> SentValues() const {
    std::vector<int32_t> values;
    for (const ctrltest::Recorded& r : window.Commands) {
      // The inner cast selects the TWndBase part of the window, whose address can differ from that
      // of the whole object once it is turned into a void pointer.
      EXPECT_EQ(r.Sender, static_cast<const void*>(static_cast<const TWndBase*>(&window)));
      EXPECT_EQ(r.Code, 300);
      EXPECT_EQ(r.Param, reinterpret_cast<intptr_t>(button));
      values.push_back(r.Value);
    }
    return values;
  }
  // Paints on a fresh canvas each time, so no pixel of an earlier state can be mistaken for the
  // present one. The 40 x 24 canvas holds the whole button, which covers x 20 to 29 and y 10 to
  // 17.
  uint32_t PaintAt(int x, int y) {
    Canvas canvas(40, 24);
    button->PaintControl(&canvas.Graphics, 0, 0, 2);
    return canvas.At(x, y);
  }
  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> skin;
  std::unique_ptr<ctrltest::SkinScope> scope;
  ctrltest::RecordingWindow window;
  TCtrlButton* button = nullptr;
  std::vector<std::pair<int32_t, int32_t>> clicks;
};

TEST_F(ButtonFixture, ClickSendsToTheWindowThenCallsOnClick) {
  EXPECT_EQ(button->Width(), 10);  // one frame of the strip
  EXPECT_EQ(button->Height(), 8);
  EXPECT_TRUE(button->MouseMove(22, 12));
  EXPECT_TRUE(button->MouseDown(22, 12));
  EXPECT_TRUE(button->MouseUp(22, 12));
  EXPECT_EQ(SentValues(), std::vector<int32_t>{0});
  EXPECT_EQ(clicks, (std::vector<std::pair<int32_t, int32_t>>{{300, 0}}));

  // Released outside: nothing is sent.
  window.Commands.clear();
  button->MouseDown(22, 12);
  EXPECT_TRUE(button->MouseUp(5, 5));
  EXPECT_TRUE(window.Commands.empty());
  EXPECT_EQ(button->State(), bsNormal);

  // DownAction: the window hears of the press and of the release.
  button->SetDownAction(true);
  button->MouseDown(22, 12);
  button->MouseUp(22, 12);
  // The release outside added nothing after the list was cleared, so these two values belong to
  // the last click alone.
  EXPECT_EQ(SentValues(), (std::vector<int32_t>{1, 0}));
}

TEST_F(ButtonFixture, WithoutWindowStillCallsOnClick) {
  button->SetOwnerWindow(nullptr);
  button->MouseDown(22, 12);
  button->MouseUp(22, 12);
  EXPECT_TRUE(window.Commands.empty());
  // The callback does not depend on the window: the click reaches it even when no command can be
  // sent.
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(ButtonFixture, PaintsTheFrameOfItsState) {
  EXPECT_EQ(PaintAt(25, 14), kNormal);
  button->MouseMove(22, 12);
  EXPECT_EQ(PaintAt(25, 14), kWhite);  // the hot frame is transparent
  button->SetDrawBack(true);
  button->SetBackground(0x00FF00);
  // The background is given without alpha and must be painted opaque. Green reads the same in RGB
  // and BGR order, so this check says nothing about the byte order.
  EXPECT_EQ(PaintAt(25, 14), 0xFF00FF00u);  // filled behind it while hot
  button->MouseDown(22, 12);
  EXPECT_EQ(PaintAt(25, 14), kPressed);
  // Disabling in the middle of a press ends the press at once, without waiting for the mouse to be
  // released. The state goes back to normal while the picture shows the disabled frame.
  button->SetEnabled(false);
  EXPECT_EQ(button->State(), bsNormal);
  EXPECT_FALSE(button->Pressed());
  EXPECT_EQ(PaintAt(25, 14), kDisabled);
  EXPECT_FALSE(button->HitTest(22, 12));
  EXPECT_EQ(PaintAt(31, 14), kWhite);  // nothing beyond the frame
}

TEST_F(ButtonFixture, ErrorsOfTheCommandAreShown) {
  // The exception has to be caught inside MouseUp: it becomes one message box, the event still
  // counts as handled and the button does not stay pressed.
  button->SetOnClick([](TCtrlButton*, int32_t, TCtrlButton*, int32_t) { throw Exception(QStringLiteral("fallo")); });
  button->MouseDown(22, 12);
  EXPECT_TRUE(button->MouseUp(22, 12));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("fallo"));
  EXPECT_EQ(gBoxes[0].caption, QStringLiteral("Error"));
  EXPECT_EQ(gBoxes[0].flags, UINT(MB_ICONERROR));
  EXPECT_FALSE(button->Pressed());
}

TEST_F(ButtonFixture, StoredKeysRoundTrip) {
  button->SetDrawBack(true);
  button->SetDownAction(true);
  const QString text = ctrltest::BlockText(button);
  const qsizetype stretch = text.indexOf(u"Stretch=0");
  const qsizetype name = text.indexOf(u"ImageName=Btn.png");
  const qsizetype action = text.indexOf(u"Action=300");
  // indexOf gives -1 for a missing key. Once this position is known to be 0 or more, each "greater
  // than" check below proves both that its key is present and that it comes later.
  ASSERT_GE(stretch, 0);
  EXPECT_GT(text.indexOf(u"Proportional=1"), stretch);
  EXPECT_GT(name, stretch);
  EXPECT_GT(action, name);
  EXPECT_GT(text.indexOf(u"DrawBack=1"), action);
  EXPECT_GT(text.indexOf(u"DownAction=1"), action);
  EXPECT_EQ(text.indexOf(u"TBufferObject"), -1);  // a skin picture travels by name

  auto copy = CreateControlByClassName(QStringLiteral("TCtrlButton"));
  ASSERT_NE(copy, nullptr);
  // The cast relies on the factory having made the class asked for by name; copy keeps the
  // ownership.
  auto* read = static_cast<TCtrlButton*>(copy.get());
  ctrltest::ReadBlockText(read, text);
  EXPECT_EQ(read->Action(), 300);
  EXPECT_TRUE(read->DrawBack());
  EXPECT_TRUE(read->DownAction());
  EXPECT_EQ(read->ImageName(), QStringLiteral("Btn.png"));
  // The text holds just the name, so the picture has to be found again in the installed skin.
  ASSERT_NE(read->Picture(), nullptr);
  EXPECT_EQ(read->Width(), 10);
}

TEST_F(ButtonFixture, PictureWithoutNameTravelsAsBmpBlock) {
  TCtrlBitmap bitmap;
  // Without the last argument the bands lie one above the other, each 6 wide and 3 high. Row 4
  // read below belongs to the second band, so a picture stored upside down would show the first
  // colour and fail.
  auto picture = ctrltest::Bands(6, {{3, 0xFF112233}, {3, 0xFF445566}});
  bitmap.SetImage(picture.get());
  EXPECT_EQ(bitmap.Width(), 6);
  EXPECT_EQ(bitmap.Height(), 6);
  const QString text = ctrltest::BlockText(&bitmap);
  EXPECT_GE(text.indexOf(u"[TBufferObject]"), 0);

  TCtrlBitmap read;
  ctrltest::ReadBlockText(&read, text);
  ASSERT_NE(read.Picture(), nullptr);
  EXPECT_EQ(read.Picture()->GetWidth(), 6u);
  Gdiplus::Color c;
  static_cast<Gdiplus::Bitmap*>(read.Picture())->GetPixel(1, 4, &c);
  EXPECT_EQ(c.GetValue(), 0xFF445566u);
}

TEST_F(ButtonFixture, ProportionalBitmapResize) {
  TCtrlBitmap bitmap;
  auto picture = ctrltest::Bands(20, {{40, 0xFF000000}}, true);  // 40 x 20
  bitmap.SetImage(picture.get());
  // The height is unchanged in the request, so it follows the width: 80 * 20 / 40 = 40.
  bitmap.Resize(80, 20);
  EXPECT_EQ(bitmap.Height(), 40);
  bitmap.Resize(60, 60);  // both sides: ignored
  EXPECT_EQ(bitmap.Width(), 80);
  EXPECT_EQ(bitmap.Height(), 40);

  // A button picture 3 pixels wide has frames 0 pixels wide: its size never becomes -1.
  auto narrow = ctrltest::Bands(8, {{3, 0xFF000000}}, true);
  TCtrlButton tiny;
  tiny.SetImage(narrow.get());
  tiny.SetStretch(true);
  tiny.Resize(1, 30);
  EXPECT_EQ(tiny.Width(), 1);
  EXPECT_EQ(tiny.Height(), 30);
}

}  // namespace

namespace {

TEST(BasicControls, RegisterWithTheFactory) {
  const QString names[] = {QStringLiteral("TCtrlButton"), QStringLiteral("TCtrlLabel"), QStringLiteral("TCtrlImage")};
  // Registering the names without a maker first removes what earlier tests left in the shared
  // factory. The later success can then come only from RegisterPageClasses, which must replace
  // these entries.
  for (const QString& name : names) ASSERT_TRUE(RegisterControlClass(name, nullptr));
  EXPECT_EQ(CreateControlByClassName(names[0]), nullptr);
  RegisterPageClasses();
  for (const QString& name : names) {
    auto made = CreateControlByClassName(name);
    ASSERT_NE(made, nullptr) << name.toStdString();
    EXPECT_EQ(made->GetClassName(), name);
  }
}

}  // namespace
