// The layered pop-up windows of the viewer and its skinned message box.
//
// TWndDialog is the base of every pop-up (dialogs, tool bars, tool tips, the magnifier, the message box): a
// top-level layered window whose whole picture, per-pixel alpha included, is drawn by the program into a
// 32-bit bitmap and handed to the window layer (UpdateLayeredWindow) on every change, so rounded and
// shadowed skin frames show what lies below them. Any invalidation renders the whole window again at once;
// the window never paints itself.
//
// TWndDialogBox is the message box built on it: a title, a rich text and the button set of the message-box
// flags, centred on the screen and run modally. ShowSkinnedMessageBox is the program's message-box routine
// (installed with SetMessageBoxProc); it shows the text exactly as given.
//
// Coordinates are screen pixels for the windows and client pixels for their controls. User-interface
// thread only.
#pragma once

#include "shell/WndContainer.h"

#include <QString>

#include <cstdint>
#include <memory>

struct BITMAPINFOHEADER;
struct TBackInfo;
class TCtrlButton;
class TCtrlLabel;
class TCtrlText;

// Command ids of the message box's buttons (the message-box results).
constexpr int32_t kDialogOk = 1;
constexpr int32_t kDialogCancel = 2;
constexpr int32_t kDialogYes = 6;
constexpr int32_t kDialogNo = 7;

class TWndDialog : public TWndBase {
 public:
  // Transparent background colour (clNone), hidden, the inner area made opaque, dragged by empty areas.
  TWndDialog();

  QString GetClassName() const override;
  // A pop-up (WS_POPUP | WS_CLIPSIBLINGS) that is layered (WS_EX_LAYERED); the base style is replaced.
  void CreateParams(DWORD& style, DWORD& exStyle) override;
  // Nothing: the picture is handed over by Update.
  void Paint(HDC dc) override;
  // Both render the whole window at once, whatever they are asked.
  void Invalidate(bool updateNow) override;
  void InvalidateRect(const TRect& rect, bool updateNow) override;
  // Shows or hides; a shown window is rendered.
  bool Show(bool show) override;
  // Sets the modal result 2 when none is set, then destroys the native window (which frees the object).
  bool DestroyHandle() override;
  // Transparent black: the window is cleared to full transparency before it draws.
  uint32_t GetBackColor() override;
  // The layered render, only while the native window exists: the background and the controls into a new
  // 32-bit bitmap, the inner area (the window less its frame's BkRect margins) made opaque when asked, and
  // the picture handed to the window.
  void Update() override;

  // A button showing the named picture of the skin package and sending the command, owned by the dialog.
  TCtrlButton* AddButton(int32_t command, const QString& imageName);
  // A transparent, auto-sized, anti-aliased one-line label in "Arial" 11 at (x, y), owned by the dialog.
  TCtrlLabel* AddLabel(int x, int y);
  // The background: the skin package's picture laid out in the nine-slice frame (background mode 3).
  void SetSkinFrame(const QString& imageName, const TBackInfo& frame);

  // Sets the alpha of every pixel of [left, right) × [top, bottom) (clamped to the bitmap) of a 32-bit
  // bitmap to alpha, and scales each colour byte by alpha / 255 (rounded). The rows lie top-down in memory,
  // as the window layer's bitmaps store them. Nothing for null bits.
  static void PremultiplyRect(const BITMAPINFOHEADER* header, void* bits, uint8_t alpha, int left, int top,
                              int right, int bottom);

  bool OpaqueClient() const { return FOpaqueClient; }
  void SetOpaqueClient(bool value) { FOpaqueClient = value; }

 private:
  bool FOpaqueClient = true;
};

class TWndDialogBox : public TWndDialog {
 public:
  // Flags 0, empty title and text; the title label and the text control are made with it.
  TWndDialogBox();
  ~TWndDialogBox() override;

  QString GetClassName() const override;
  // They take effect when the native window is created.
  void SetFlags(uint32_t flags) { FFlags = flags; }
  void SetTitle(const QString& title) { FTitle = title; }
  // The message in the paragraph markup.
  void SetText(const QString& text) { FText = text; }
  uint32_t Flags() const { return FFlags; }
  const QString& Title() const { return FTitle; }
  const QString& Text() const { return FText; }

  // Builds and places the content: the buttons of the flags (bits 0 to 2: 0 OK; 1 OK, Cancel; 3 Yes, No,
  // Cancel; 4 Yes, No; others none), the title, the text sized inside the frame's ClRect margins, the window
  // sized around them and centred on the screen, the buttons centred in the frame's bottom band, and the
  // close button at the top right.
  void AfterCreateHandle() override;
  // The title and the text (layer 1), then the buttons.
  void DrawControls(Gdiplus::Graphics* graphics) override;
  // Ends the box with the command code as its result; nothing goes to the parent.
  void HandleCommand(TActionBase* action) override;

  TCtrlLabel* TitleLabel() const { return FTitleLabel.get(); }
  TCtrlText* TextControl() const { return FTextControl.get(); }
  // The width of the button row after the window was created (-8 without buttons).
  int RowWidth() const { return FRowWidth; }
  // The flag is set when the object is freed, so that a caller can tell a box freed under it.
  void SetFreedFlag(bool* freed) { FFreed = freed; }

 private:
  uint32_t FFlags = 0;
  QString FTitle;
  QString FText;
  std::unique_ptr<TCtrlLabel> FTitleLabel;
  std::unique_ptr<TCtrlText> FTextControl;
  int FRowWidth = -8;
  bool* FFreed = nullptr;
};

// The text as paragraph markup that shows it literally: every "<" is written "<<>".
QString PlainTextMarkup(const QString& text);

// The program's message box, with the arguments and result of the system box: the text is shown exactly
// as given (left aligned, "Verdana" 11), under the caption, with the buttons of the flags. Owned by the
// given window, or by the active window when none is given. Returns the pressed button (1 OK, 2 Cancel or
// the close button, 6 Yes, 7 No), 2 when the application ends meanwhile or the box is destroyed. The box is
// freed afterwards, also when an error passes, and never twice.
int ShowSkinnedMessageBox(HWND owner, const QString& text, const QString& caption, UINT flags);
// The same with a text that is already paragraph markup (the exam result's bold mark).
int ShowSkinnedMessageBoxMarkup(HWND owner, const QString& markup, const QString& caption, UINT flags);
// The program's message box for a text in paragraph markup: while the skinned box is the installed one it
// renders the markup; any other installed box (the system's, a test's) is given the markup as its text.
int ShowMessageBoxMarkup(const QString& markup, const QString& caption, UINT flags);
