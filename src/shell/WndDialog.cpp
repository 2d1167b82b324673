/*
 * Renders pop-up windows as whole pictures and builds the message box on top of that. Every
 * invalidation, partial or not, ends in Update, which draws the background and controls into a
 * temporary bitmap and hands it to the layered window. The message box fills itself in once its
 * native window exists: it measures the text first, derives the window size from it, and only then
 * places the buttons. A pressed button stores its command as the modal result, which the
 * message-box functions return. Frame, flags, title and text must therefore be set before the
 * window is created.
 */
#include "shell/WndDialog.h"

#include "common/ActionBase.h"
#include "common/Background.h"
#include "common/TextFont.h"
#include "common/Utils.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlText.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/win32/Gdi.h"

#include <algorithm>
#include <cstring>

// ----- TWndDialog -----

TWndDialog::TWndDialog() {
  Background()->SetBackColor(clNone);
  SetVisible(false);
  SetDragAllowed(true);
}

QString TWndDialog::GetClassName() const { return QStringLiteral("TWndDialog"); }

void TWndDialog::CreateParams(DWORD& style, DWORD& exStyle) {
  style = WS_POPUP | WS_CLIPSIBLINGS;
  // UpdateLayeredWindow works only on a window with this extended style, so a derived class that
  // changes the styles has to keep it.
  exStyle = WS_EX_LAYERED;
}

void TWndDialog::Paint(HDC) {}

void TWndDialog::Invalidate(bool) { Update(); }

// Goes through the virtual Invalidate, so a derived class that overrides that one also receives
// the partial requests.
void TWndDialog::InvalidateRect(const TRect&, bool) { Invalidate(true); }

bool TWndDialog::Show(bool show) {
  const bool result = TWndBase::Show(show);
  if (Visible()) Update();
  return result;
}

bool TWndDialog::DestroyHandle() {
  // Only a result of 0 is replaced: a box ended by the Yes button keeps its 6, while one destroyed
  // without a choice reports 2.
  if (ModalResult() == 0) SetModalResult(kDialogCancel);
  return TWndBase::DestroyHandle();
}

uint32_t TWndDialog::GetBackColor() { return 0; }

void TWndDialog::Update() {
  if (!HandleAllocated()) return;
  const int width = Width();
  const int height = Height();
  if (width <= 0 || height <= 0) return;
  BITMAPINFO info;
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows of 32-bit pixels need no padding, so the size is plain width × height × 4: a 420 × 128
  // window takes 215040 bytes.
  info.bmiHeader.biSizeImage = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 4;
  HDC memory = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib == nullptr) {
    DeleteDC(memory);
    return;
  }
  // The previous bitmap is kept because GDI does not delete a bitmap that is still selected into a
  // device context; it is put back before the clean-up below.
  HGDIOBJ previous = SelectObject(memory, dib);
  // The area the background's frame covers follows the window.
  Background()->SetSize(width - Background()->GetLeft(), height - Background()->GetTop());
  {
    std::unique_ptr<Gdiplus::Graphics> graphics = CreateDCGraphics(memory);
    if (graphics) Draw(graphics.get());  // the graphics goes first, also when drawing raises
  }
  if (FOpaqueClient) {
    const TRect& margins = Background()->GetBackInfo().BkRect;
    PremultiplyRect(&info.bmiHeader, bits, 255, margins.Left, margins.Top, width - margins.Right,
                    height - margins.Bottom);
  }
  // The layer takes its size from this value, so the window follows the picture; the null position
  // in the call below leaves it where it is.
  const TSize size{width, height};
  const TPoint source{0, 0};
  BLENDFUNCTION blend;
  blend.BlendOp = AC_SRC_OVER;
  blend.BlendFlags = 0;
  blend.SourceConstantAlpha = 255;
  // With AC_SRC_ALPHA the layer expects colours already multiplied by their alpha. The constant
  // alpha of 255 adds no fading, so the pixels alone decide the transparency.
  blend.AlphaFormat = AC_SRC_ALPHA;
  UpdateLayeredWindow(GetHandle(), nullptr, nullptr, &size, memory, &source, 0, &blend, ULW_ALPHA);
  SelectObject(memory, previous);
  DeleteObject(dib);
  DeleteDC(memory);
}

// The unique_ptr frees the button if a setup call raises. After SetOwnerWindow the dialog owns it,
// so the caller gets a pointer to use but not to delete.
TCtrlButton* TWndDialog::AddButton(int32_t command, const QString& imageName) {
  auto button = std::make_unique<TCtrlButton>();
  button->SetImageName(imageName);
  button->SetAction(command);
  button->SetOwnerWindow(this);  // the dialog's control list takes it
  return button.release();
}

TCtrlLabel* TWndDialog::AddLabel(int x, int y) {
  auto label = std::make_unique<TCtrlLabel>();
  label->SetTransparent(true);
  label->SetAutoSize(true);
  label->SetAntiAlias(true);
  label->SetSingleLine(true);
  label->Font()->SetFace(QStringLiteral("Arial"));
  label->Font()->SetSize(11);
  label->MoveTo(x, y);
  label->SetOwnerWindow(this);
  return label.release();
}

// The frame set here does more than place the picture: Update reads its BkRect for the opaque
// area, and the message box reads its ClRect for the content margins.
void TWndDialog::SetSkinFrame(const QString& imageName, const TBackInfo& frame) {
  TBackground* background = Background();
  background->LoadImage(SkinPackage, imageName);
  background->SetBackInfo(frame);
  background->SetBackMode(3);
}

// The rectangle is clamped first, so one that is empty or wholly outside the bitmap changes
// nothing. With an alpha below 255 a second run over the same pixels scales them again: at alpha
// 128 a colour of 200 becomes 100, then 50.
void TWndDialog::PremultiplyRect(const BITMAPINFOHEADER* header, void* bits, uint8_t alpha, int left, int top,
                                 int right, int bottom) {
  if (header == nullptr || bits == nullptr) return;
  const int width = header->biWidth;
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width);
  bottom = std::min(bottom, height);
  const int stride = CalcDibStride(width, 32);
  auto* rows = static_cast<uint8_t*>(bits);
  for (int y = top; y < bottom; ++y) {
    // The offset is computed as ptrdiff_t so that large bitmaps do not overflow an int. In a
    // bitmap 100 wide, row 2 and column 3 give 2 × 400 + 12 = 812.
    uint8_t* pixel = rows + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(left) * 4;
    if (alpha == 255) {
      // Scaling by 255 / 255 keeps the colour: only the alpha changes.
      for (int x = left; x < right; ++x, pixel += 4) pixel[3] = 255;
      continue;
    }
    for (int x = left; x < right; ++x, pixel += 4) {
      // A division by 255, rounded: a shift by 8 would darken every opaque pixel by one step.
      for (int c = 0; c < 3; ++c) {
        // For a colour of 200 and alpha 128, v is 25728; adding v >> 8 (100) gives 25828, and the
        // last shift yields 100, the rounded value of 200 × 128 / 255.
        const unsigned v = unsigned(pixel[c]) * alpha + 128;
        pixel[c] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
      }
      pixel[3] = alpha;
    }
  }
}

// ----- TWndDialogBox -----

TWndDialogBox::TWndDialogBox()
    : FTitleLabel(std::make_unique<TCtrlLabel>()), FTextControl(std::make_unique<TCtrlText>()) {}

TWndDialogBox::~TWndDialogBox() {
  // The flag is written through a plain pointer, so the variable behind it must outlive the box.
  if (FFreed != nullptr) *FFreed = true;
}

QString TWndDialogBox::GetClassName() const { return QStringLiteral("TWndDialogBox"); }

void TWndDialogBox::AfterCreateHandle() {
  TWndDialog::AfterCreateHandle();
  const TRect client = Background()->GetBackInfo().ClRect;

  // 1. The buttons of the flags, 8 pixels apart.
  struct TButton {
    int32_t Command;
    const char16_t* Image;
  };
  const TButton ok{kDialogOk, u"DlgAceptar.png"}, cancel{kDialogCancel, u"DlgCancelar.png"},
      yes{kDialogYes, u"DlgSi.png"}, no{kDialogNo, u"DlgNo.png"};
  std::vector<TButton> set;
  // Only the low three bits choose the buttons, so icon bits do not matter: 0x24 gives 4, Yes and
  // No. A value without a case leaves the row empty, and the box can still be ended with its close
  // button.
  switch (FFlags & 7) {
    case 0: set = {ok}; break;
    case 1: set = {ok, cancel}; break;
    case 3: set = {yes, no, cancel}; break;
    case 4: set = {yes, no}; break;
    default: break;
  }
  // Starts one gap short because each button adds its width plus 8: three buttons of 80 give -8 +
  // 3 × 88 = 256, which is 240 plus two gaps.
  FRowWidth = -8;
  std::vector<TCtrlButton*> buttons;
  for (const TButton& b : set) {
    TCtrlButton* button = AddButton(b.Command, QString::fromUtf16(b.Image));
    FRowWidth += button->Width() + 8;
    buttons.push_back(button);
  }

  // 2. The title.
  FTitleLabel->SetAutoSize(false);
  FTitleLabel->SetSingleLine(true);
  FTitleLabel->Font()->SetFace(QStringLiteral("Arial"));
  FTitleLabel->Font()->SetBold(true);
  FTitleLabel->Font()->SetSize(10);
  FTitleLabel->Font()->SetColor(clWhite);
  FTitleLabel->SetAntiAlias(true);
  FTitleLabel->SetText(FTitle);
  FTitleLabel->MoveTo(16, 5);

  // 3. The text, laid out to its size inside the frame's client margins.
  FTextControl->SetLineBreaks(true);
  FTextControl->SetHorzAlign(0);  // not justified: the control takes the width of its widest line
  FTextControl->SetAutoSize(true);
  FTextControl->SetText(FText);
  FTextControl->MoveTo(client.Left, client.Top);
  // The width set before creation limits the line length: 500 less margins of 24 on both sides
  // leaves 452.
  FTextControl->SetWidth(Width() - client.Left - client.Right);
  FTextControl->SetHeight(0);
  FTextControl->UpdateLayout(nullptr);

  // 4. The window around them, centred on the screen.
  const int width = std::max(client.Left + FTextControl->Width() + client.Right, client.Left + FRowWidth + client.Right);
  const int height = client.Top + FTextControl->Height() + client.Bottom;
  SetBounds((GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height);

  // 5. The buttons centred in the frame's bottom band.
  int x = (width - FRowWidth) / 2;
  for (TCtrlButton* button : buttons) {
    // The bottom margin is the button band, so the row starts 16 pixels below the text. A row of
    // 256 in a window 500 wide starts at x = 122.
    button->MoveTo(x, height - client.Bottom + 16);
    x += button->Width() + 8;
  }

  // 6. The close button at the top right; the title fills the room left of it.
  TCtrlButton* close = AddButton(kDialogCancel, QStringLiteral("DlgCerrar.png"));
  close->MoveTo(width - close->Width() - 12, 5);
  FTitleLabel->SetWidth(close->Left() - FTitleLabel->Left() - 4);
  FTitleLabel->SetHeight(16);
}

void TWndDialogBox::DrawControls(Gdiplus::Graphics* graphics) {
  if (graphics != nullptr) {
    // These two controls are members outside the window's control list, so they are painted here,
    // before the base draws the buttons.
    FTitleLabel->PaintControl(graphics, 0, 0, clLayerBottom);
    FTextControl->PaintControl(graphics, 0, 0, clLayerBottom);
  }
  TWndDialog::DrawControls(graphics);
}

void TWndDialogBox::HandleCommand(TActionBase* action) {
  // The command ids double as results, so no translation is needed.
  if (action != nullptr) SetModalResult(action->Code);
}

// ----- the message box -----

QString PlainTextMarkup(const QString& text) {
  QString markup;
  markup.reserve(text.size());
  for (QChar c : text) {
    // The text "a<b" becomes "a<<>b", so the markup parser does not take the rest for a tag.
    if (c == u'<') markup += QStringLiteral("<<>");
    else markup += c;
  }
  return markup;
}

int ShowSkinnedMessageBoxMarkup(HWND owner, const QString& markup, const QString& caption, UINT flags) {
  TBackInfo frame;  // every member zero but these
  frame.SizeLT = {12, 32};
  frame.SizeLB = {12, 16};
  frame.SizeRT = {12, 32};
  frame.SizeRB = {12, 16};
  frame.StRect = {8, 32, 8, 16};
  frame.ClRect = {24, 48, 24, 64};
  frame.BkRect = {8, 4, 8, 12};
  frame.BkType = 0;
  frame.Color = {16, 32};

  auto* box = new TWndDialogBox;  // freed below, or by its native window when that is destroyed under it
  bool freed = false;
  box->SetFreedFlag(&freed);
  // Declared after the flag and so destroyed before it: the box's destructor can still write to
  // the flag when it is deleted here. It also covers errors raised during the setup below.
  struct TFree {
    TWndDialogBox* box;
    const bool& freed;
    ~TFree() {
      if (!freed) delete box;
    }
  } release{box, freed};

  TBackground* background = box->Background();
  background->SetBackMode(3);
  background->LoadImage(SkinPackage, QStringLiteral("DialogoA.png"));
  background->SetBackInfo(frame);
  if (background->GetImage() == nullptr) background->SetBackColor(clWhite);  // readable without a skin
  // Starting size only: the width bounds the text layout, and AfterCreateHandle replaces both
  // values with the fitted size.
  box->SetWidth(500);
  box->SetHeight(300);
  box->SetFlags(flags);
  box->SetTitle(caption);
  box->SetText(QStringLiteral("<a l><F \"Verdana\"><S 11>") + markup);
  box->SetOwnerHandle(owner != nullptr ? owner : GetActiveWindow());
  return box->ShowModal();
}

int ShowSkinnedMessageBox(HWND owner, const QString& text, const QString& caption, UINT flags) {
  return ShowSkinnedMessageBoxMarkup(owner, PlainTextMarkup(text), caption, flags);
}

int ShowMessageBoxMarkup(const QString& markup, const QString& caption, UINT flags) {
  // The installed routine is recognised by its address. The null owner makes the active window the
  // owner.
  if (GetMessageBoxProc() == &ShowSkinnedMessageBox) return ShowSkinnedMessageBoxMarkup(nullptr, markup, caption, flags);
  return ShowMessageBox(markup, caption, flags);
}
