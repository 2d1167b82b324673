/*
 * Opens the skinned message box for real and checks its buttons, layout, text, layered picture,
 * owner and result. The box blocks in a modal loop, so Run queues a callback that finds the box
 * from inside that loop and hands it to the test's lambda. The lambda does its checks and then
 * ends the box by a click, a modal result or the destruction of its window, which lets Run return
 * the result. The final test needs no window: it runs the alpha multiplication on a small byte
 * array.
 */
#include "shell/WndDialog.h"

#include "ShellTestSupport.h"
#include "page/ControlTestSupport.h"
#include "page/FixedMeasurer.h"
#include "common/Background.h"
#include "page/CtrlButton.h"
#include "page/CtrlLabel.h"
#include "page/CtrlText.h"
#include "platform/win32/Gdi.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using ctrltest::Bands;
using ctrltest::SkinScope;
using ctrltest::TestPackage;

// The message box's skin: a 48 × 96 frame picture, white inside, whose corner pixels are half transparent,
// and button strips of four 40 × 20 frames (the close button 16 × 16).
class SkinnedBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    SetManualTimerClock(true);
    // Run terminates the application when it finds no box; without this reset that state would
    // carry over into the next test.
    Application()->ClearTerminated();
    auto frame = std::make_unique<Gdiplus::Bitmap>(48, 96, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 48; ++x) frame->SetPixel(x, y, Gdiplus::Color(0xFFFFFFFF));
    // The layered picture test reads its half-transparent pixel (1, 1) from this 3 × 3 corner.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) frame->SetPixel(x, y, Gdiplus::Color(0x80204060));
    package.Add(QStringLiteral("DialogoA.png"), frame.get());
    // The 40-pixel frame width enters the layout checks: three buttons with gaps of 8 make a row
    // of 136.
    for (const char* name : {"DlgAceptar.png", "DlgCancelar.png", "DlgSi.png", "DlgNo.png"})
      package.Add(QString::fromLatin1(name), Bands(20, {{160, 0xFF3050A0}}, true).get());
    package.Add(QStringLiteral("DlgCerrar.png"), Bands(16, {{64, 0xFFA00000}}, true).get());
    files = package.Open();
    skin = std::make_unique<SkinScope>(files.get());
  }
  void TearDown() override {
    skin.reset();
    FlushDestroyedWindows();
    SetManualTimerClock(false);
  }

  // Runs the box with the flags and text; inside runs in its modal loop with the box and its window.
  int Run(UINT flags, const QString& text, const std::function<void(TWndDialogBox*, HWND)>& inside) {
    // The callback fires while Run is still blocked in the modal call below, so the captured
    // references are still alive.
    QTimer::singleShot(0, [&] {
      TWndDialogBox* box = nullptr;
      HWND handle = nullptr;
      for (HWND h : GetTopLevelWindows()) {
        // The window's user data holds its TWndBase pointer; the cast leaves out top-level windows
        // of other classes.
        if (auto* b = dynamic_cast<TWndDialogBox*>(reinterpret_cast<TWndBase*>(GetWindowLongPtrW(h, GWLP_USERDATA)))) {
          box = b;
          handle = h;
        }
      }
      if (box == nullptr) {
        ADD_FAILURE() << "no message box on the screen";
        Application()->Terminate();  // ends the modal loop
        return;
      }
      inside(box, handle);
      // IsWindow comes first because the lambda may have destroyed the box, and then box must not
      // be read. 99 is a result that no case expects, so a box left open shows up as a wrong
      // result.
      if (IsWindow(handle) && box->ModalResult() == 0) box->SetModalResult(99);  // never hang the test
    });
    return ShowSkinnedMessageBox(nullptr, text, QStringLiteral("Aviso"), flags);
  }

  static std::vector<int32_t> Commands(TWndDialogBox* box) {
    std::vector<int32_t> commands;
    for (int i = 0; i < box->ControlCount(); ++i)
      if (auto* button = dynamic_cast<TCtrlButton*>(box->GetControl(i))) commands.push_back(button->Action());
    return commands;
  }
  // The index counts all controls, not just buttons, and gives null for another kind. The callers
  // rely on the row buttons coming first and the close button last.
  static TCtrlButton* ButtonOf(TWndDialogBox* box, int index) { return dynamic_cast<TCtrlButton*>(box->GetControl(index)); }
  static void Click(HWND h, TCtrlButton* button) {
    // Worked out once beforehand, so that nothing is read from the button after the release, which
    // may end the box.
    const QPoint at(button->Left() + button->Width() / 2, button->Top() + button->Height() / 2);
    shelltest::SendMouse(h, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    shelltest::SendMouse(h, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    shelltest::SendMouse(h, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }

  TestPackage package;
  std::unique_ptr<TFileList> files;
  std::unique_ptr<SkinScope> skin;
};

TEST_F(SkinnedBoxTest, TheFlagsGiveTheirButtonsAndEachPressEndsTheBox) {
  // The commands are the Win32 button codes: 1 OK, 2 Cancel, 6 Yes, 7 No. Flags 2, 5, 6 and 7 get
  // no row buttons, just the close button. The last case adds an icon flag to 4, which must not
  // change the buttons, and presses the close button at index 2.
  const struct {
    UINT flags;
    std::vector<int32_t> buttons;  // in row order, the close button (2) last
    int press;                     // the control pressed
    int result;
  } cases[] = {
      {0, {1, 2}, 0, 1},          {1, {1, 2, 2}, 1, 2},       {2, {2}, 0, 2},
      {3, {6, 7, 2, 2}, 0, 6},    {4, {6, 7, 2}, 1, 7},       {5, {2}, 0, 2},
      {6, {2}, 0, 2},             {7, {2}, 0, 2},             {4 | MB_ICONERROR, {6, 7, 2}, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const int result = Run(c.flags, QStringLiteral("¿Seguro?"), [&](TWndDialogBox* box, HWND h) {
      EXPECT_EQ(Commands(box), c.buttons);
      const int rowButtons = static_cast<int>(c.buttons.size()) - 1;
      // There is one gap fewer than there are buttons: three give 3 × 40 + 2 × 8 = 136, one gives
      // 40, and an empty row comes out at −8 rather than 0.
      EXPECT_EQ(box->RowWidth(), rowButtons == 0 ? -8 : rowButtons * 40 + (rowButtons - 1) * 8);
      const TRect client = box->Background()->GetBackInfo().ClRect;
      if (rowButtons > 0) {
        // Centred in the frame's bottom band.
        EXPECT_EQ(ButtonOf(box, 0)->Left(), (box->Width() - box->RowWidth()) / 2);
        EXPECT_EQ(ButtonOf(box, 0)->Top(), box->Height() - client.Bottom + 16);
      }
      TCtrlButton* close = ButtonOf(box, box->ControlCount() - 1);
      EXPECT_EQ(close->Left(), box->Width() - 16 - 12);
      EXPECT_EQ(close->Top(), 5);
      EXPECT_EQ(box->TitleLabel()->Width(), close->Left() - 16 - 4);
      EXPECT_EQ(box->TitleLabel()->Text(), QStringLiteral("Aviso"));
      // Centred on the screen.
      EXPECT_EQ(box->Left(), (GetSystemMetrics(SM_CXSCREEN) - box->Width()) / 2);
      // Comes last because the click ends the box.
      Click(h, ButtonOf(box, c.press));
    });
    EXPECT_EQ(result, c.result);
  }
}

// For the short text the row of 136 plus 24 on each side decides the width, 184. The long text is
// a single word of 200 letters, so it has to be broken inside the word to stay within 500.
TEST_F(SkinnedBoxTest, TheBoxFitsItsTextWithinTheGivenWidth) {
  int shortWidth = 0, longWidth = 0, height = 0;
  Run(MB_YESNOCANCEL, QStringLiteral("Sí"), [&](TWndDialogBox* box, HWND) {
    shortWidth = box->Width();
    height = box->Height();
    box->SetModalResult(2);
  });
  // A short text: as wide as the button row and the margins.
  EXPECT_EQ(shortWidth, 24 + (3 * 40 + 16) + 24);
  EXPECT_GT(height, 48 + 64);
  Run(MB_OK, QString(200, u'x'), [&](TWndDialogBox* box, HWND) {
    longWidth = box->Width();
    EXPECT_GT(box->Height(), height);  // wrapped onto more lines
    box->SetModalResult(2);
  });
  EXPECT_GT(longWidth, shortWidth);
  EXPECT_LE(longWidth, 500);
}

TEST_F(SkinnedBoxTest, TextIsShownAsTyped) {
  Run(MB_OK, QStringLiteral("a<b <L 7>c"), [&](TWndDialogBox* box, HWND) {
    // Each opening angle bracket of the message is escaped, so the part that looks like a tag
    // stays text; the alignment, font and size tags in front are the box's own.
    EXPECT_EQ(box->TextControl()->GetText(), QStringLiteral("<a l><F \"Verdana\"><S 11>a<<>b <<>L 7>c"));
    TFixedMeasurer measurer;
    TParaDrawList out;
    box->TextControl()->Paragraph()->Draw(measurer, out, 0, 0);
    QString shown;
    for (const TParaDrawOp& op : out.Ops)
      if (op.Kind == TParaDrawOp::dkText) shown += op.Text;
    // Spaces are dropped, so the comparison does not depend on how the paragraph splits them among
    // its draw operations.
    EXPECT_EQ(shown.remove(u' '), QStringLiteral("a<b<L7>c"));
    box->SetModalResult(3);
  });
}

TEST_F(SkinnedBoxTest, TheLayeredPictureIsOpaqueInsideAndKeepsTheFramesAlpha) {
  Run(MB_OK, QStringLiteral("Hola"), [&](TWndDialogBox* box, HWND h) {
    const QImage* layered = LayeredPictureOfWindow(h);
    // A failed ASSERT leaves just this lambda; Run then closes the box with 99.
    ASSERT_NE(layered, nullptr);
    // This format keeps colours unmultiplied, so alpha and colour can be checked separately.
    const QImage picture = layered->convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.width(), box->Width());
    // Inside the BkRect margins (8, 4, 8, 12): opaque, and white stays white.
    const QRgb inner = picture.pixel(box->Width() / 2, 30);
    EXPECT_EQ(qAlpha(inner), 255);
    EXPECT_EQ(qRed(inner), 255);
    EXPECT_EQ(qGreen(inner), 255);
    EXPECT_EQ(qBlue(inner), 255);
    EXPECT_EQ(qAlpha(picture.pixel(10, 5)), 255);
    // The frame's corner keeps the picture's own alpha.
    EXPECT_NEAR(qAlpha(picture.pixel(1, 1)), 0x80, 1);
    box->SetModalResult(1);
  });
}

TEST_F(SkinnedBoxTest, WithoutAnOwnerTheActiveWindowOwnsTheBox) {
  auto* form = new shelltest::TopWindow;  // freed with its native window
  form->SetBounds(0, 0, 200, 100);
  HWND active = form->GetHandle();
  // Run passes a null owner, so the box has to pick up the window made active here.
  SetActiveWindow(active);
  HWND owner = nullptr;
  Run(MB_OK, QStringLiteral("Hola"), [&](TWndDialogBox* box, HWND) {
    owner = box->OwnerHandle();
    box->SetModalResult(1);
  });
  EXPECT_EQ(owner, active);
  form->DestroyHandle();
}

TEST_F(SkinnedBoxTest, ABoxDestroyedDuringItsLoopIsFreedOnceAndGives2) {
  // The destruction itself must end the modal loop, as no modal result is set.
  const int result = Run(MB_OK, QStringLiteral("Adiós"), [&](TWndDialogBox*, HWND h) { DestroyWindow(h); });
  EXPECT_EQ(result, 2);  // the sanitizer checks that the box is not freed again
}

TEST(WndDialogTest, PremultiplyRectDividesBy255AndStaysInside) {
  BITMAPINFOHEADER header;
  header.biWidth = 3;
  header.biHeight = 2;
  header.biBitCount = 32;
  // Two rows of three pixels, four bytes each with alpha last, so the second row starts at byte
  // 12.
  std::vector<uint8_t> bits = {255, 255, 255, 255, 200, 100, 50, 255, 1, 2, 3, 4,
                               255, 255, 255, 0,   128, 128, 128, 0,  9, 9, 9, 9};
  // The right and bottom edges are exclusive: columns 0 and 1 are changed, the third pixel is not.
  // At 255 the colours stay exact, since 255 × 255 / 255 is 255, and the alpha byte is
  // overwritten, so byte 15 goes from 0 to 255.
  TWndDialog::PremultiplyRect(&header, bits.data(), 255, 0, 0, 2, 2);
  EXPECT_EQ(std::vector<uint8_t>(bits.begin(), bits.begin() + 8), (std::vector<uint8_t>{255, 255, 255, 255, 200, 100, 50, 255}));
  EXPECT_EQ(std::vector<uint8_t>(bits.begin() + 8, bits.begin() + 12), (std::vector<uint8_t>{1, 2, 3, 4}));  // outside
  EXPECT_EQ(bits[15], 255);
  // Works on what the first call left; the quotients are cut off, not rounded. Now the third pixel
  // is covered too, and its alpha of 4 is replaced by 128, not multiplied.
  TWndDialog::PremultiplyRect(&header, bits.data(), 128, -5, -5, 99, 99);  // clamped to the bitmap
  EXPECT_EQ(bits[0], 128);   // 255 × 128 / 255
  EXPECT_EQ(bits[4], 100);   // 200 × 128 / 255 = 100.4
  EXPECT_EQ(bits[6], 25);    // 50 × 128 / 255 = 25.1
  EXPECT_EQ(bits[11], 128);
  TWndDialog::PremultiplyRect(&header, nullptr, 255, 0, 0, 3, 2);  // nothing
}

}  // namespace
