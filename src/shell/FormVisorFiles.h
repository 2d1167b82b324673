// The floating viewer forms: a borderless form (TFormVisorBase) with a skinned title bar of its own (close,
// maximise and restore buttons, dragged by the bar, maximised by a double click) over one hosted viewer.
//
// `TFormVisorFiles` hosts a control, either made by CreateContent when it is first shown (freed with the
// form) or lent by its owner (SetContentControl; given back with its old parent and bounds). The form
// frees itself when it closes. `TFormCtrlDBVisor` is the maximised form of a viewer element;
// `TFormVisorWebFile` shows a web page or a document by its element address.
//
// RegisterViewerForms installs the viewer element's form and the web-file opener. Screen pixels for the
// form, client pixels for the bar; user-interface thread only.
#pragma once

#include "media/FormVisorBase.h"
#include "page/CtrlButton.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <memory>
#include <vector>

namespace Gdiplus {
class Image;
}

class TCtrlDBVisor;

// Title-bar button commands.
enum : int { kVisorClose = 100, kVisorMaximize = 101, kVisorRestore = 102 };

class TFormVisorFiles : public TFormVisorBase {
 public:
  explicit TFormVisorFiles(TComponent* owner);
  ~TFormVisorFiles() override;

  // Hosts the control (null: none). A lent control that is replaced goes back to its old parent with its
  // old bounds; a control the form made is freed.
  void SetContentControl(TWinControl* control);
  TWinControl* ContentControl() const { return FContent; }
  void ButtonClick(int command);
  // True while the form moves itself by a drag of its bar.
  bool MovingByDrag() const { return FDragState == 2; }
  // The title picture's height (0 without one).
  int TitleHeight() const;
  // The title-bar button of a command: its client rectangle and whether it shows; false without it.
  bool TitleButton(int command, TRect& bounds, bool& visible) const;

 protected:
  // The control shown when the form is shown without one; the form owns it. None in the base.
  virtual std::unique_ptr<TWinControl> CreateContent();
  // Hosts a control of the form's own in place of the current one (given back, or freed when made here).
  void ReplaceContent(std::unique_ptr<TWinControl> control);
  void DoShow() override;
  void DoClose(TCloseAction& action) override;
  void Resize() override;
  void PaintWindow(HDC dc) override;
  void MouseDown(TMouseButton button, int shift, int x, int y) override;
  void MouseMove(int shift, int x, int y) override;
  void MouseUp(TMouseButton button, int shift, int x, int y) override;

 private:
  struct TTitleButton {
    int Command = 0;
    Gdiplus::Image* Picture = nullptr;  // a strip of state frames; owned by the main style list
    TButtonModel Model;
    TRect Bounds;
    bool Visible = true;
  };
  int ButtonAt(int x, int y) const;
  void ToggleMaximized();

  std::vector<TTitleButton> FButtons;
  TWinControl* FContent = nullptr;
  std::unique_ptr<TWinControl> FMadeContent;
  TWinControl* FOldParent = nullptr;
  TRect FOldBounds;
  bool FLent = false;
  int FDragState = 0;  // 0 none, 1 dragging, 2 moving now
  TPoint FDragStart;
  TPoint FDragOrigin;
  int FPressed = -1;
};

// The maximised form of a viewer element: borrows the element's control, gives it back on closing.
class TFormCtrlDBVisor : public TFormVisorFiles {
 public:
  TFormCtrlDBVisor(TComponent* owner, TCtrlDBVisor* element);
  bool CloseQuery() override;

 private:
  TCtrlDBVisor* FElement;
};

class TFormVisorWebFile : public TFormVisorFiles {
 public:
  explicit TFormVisorWebFile(TComponent* owner);
  // The path itself for "http://", else the element's content address (options bit 1: the data folder's file).
  void SetAddress(int elementCode, const QString& path, int options);
  const QString& Address() const { return FAddress; }

 protected:
  std::unique_ptr<TWinControl> CreateContent() override;

 private:
  QString FAddress;
};

class TFlashPlayer;
class TMovieWindow;

// A Flash movie in a window of its own.
class TFormVisorFlash : public TFormVisorFiles {
 public:
  explicit TFormVisorFlash(TComponent* owner);
  void SetScaleMode(int mode);
  // Only with a player: the element's movie ("http://" addresses as they are). A Flash video plays at
  // once in a movie window that takes the player's place, titled with the form's caption.
  void SetMovie(int elementCode, const QString& path, int options);
  const QString& MovieAddress() const { return FMovieAddress; }
  TFlashPlayer* Player() const;
  // The movie window of a Flash video, or null.
  TMovieWindow* VideoWindow() const;
  // The movie's "quit" (letter case counts) closes the form.
  void FSCommand(const QString& command, const QString& arguments);

 protected:
  std::unique_ptr<TWinControl> CreateContent() override;

 private:
  QString FMovieAddress;
  int FScaleMode = 0;
};

// The small Flash window at the pointer: the size it is given is the movie's, the bar comes on top.
class TFormToolFlash : public TFormVisorFlash {
 public:
  using TFormVisorFlash::TFormVisorFlash;
  void SetBounds(int left, int top, int width, int height) override;
};

// The viewer element's form (owned by the main form), the opener of web files, and the Flash windows
// (type 3 elements, and a paragraph's Flash button at the pointer).
void RegisterViewerForms();
