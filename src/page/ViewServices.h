// What the page views ask of the application shell: the reader's dialogs, the note viewer, the magnifier,
// tool tips, the skin's window background, the tool cursors and the interface language.
//
// The page model sits below the shell and must not name its windows, so it calls them through this class.
// The shell installs its own implementation at start-up (SetPageViewServices); until then, and in tests
// that install nothing, the defaults answer as if the reader had cancelled every dialog and nothing else
// were on the screen. Tests install stand-ins that record the calls. Everything runs on the user-interface
// thread.
#pragma once

#include "platform/rtl/Types.h"
#include "platform/win32/WinTypes.h"

#include <QString>

#include <functional>
#include <memory>

namespace Gdiplus {
class Graphics;
}
class TCtrlOwnerWindow;
class TIBSQL;
class TLstContent;
class TPagina;

// Modal results of the reader's dialogs.
constexpr int mrDialogOk = 1;
constexpr int mrDialogCancel = 2;
constexpr int mrDialogDelete = 6;

// The note viewer pop-up of one note item. The item owns this object while the viewer is open and frees it
// (closing the viewer) when the item goes. When the reader closes the viewer, the viewer runs its close
// notification, in which the item lets go of it, and then frees itself.
class TPostitViewer {
 public:
  virtual ~TPostitViewer() = default;
  virtual void SetPosition(int screenLeft, int screenTop) = 0;
  virtual void SetUserId(int userId) = 0;
  virtual void SetOnClose(std::function<void()> onClose) = 0;
  virtual void SetPostitCode(int code) = 0;
  virtual bool IsVisible() const = 0;
  virtual void Show() = 0;
  // Reloads the selected note's title and text and repaints.
  virtual void LoadCurrentPostit() = 0;
  virtual void BringToFront() = 0;
};

// The magnifier pop-up (400 x 200, zoom 2.0). It calls its paint callback with a graphics already scaled
// by its zoom factor.
class TMagnifier {
 public:
  virtual ~TMagnifier() = default;
  virtual void SetOwnerHandle(HWND owner) = 0;
  virtual void SetPaintCallback(std::function<void(Gdiplus::Graphics*)> paint) = 0;
  // Stores the page and centres the magnifier on the mouse cursor.
  virtual void SetPage(TPagina* page) = 0;
  // Stores the view's scroll position and repaints when it changed.
  virtual void SetScrollOffset(int x, int y) = 0;
  virtual void Show(bool show) = 0;
  virtual bool Visible() const = 0;
  // Screen position and size.
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual float Zoom() const = 0;
  // Makes the magnifier the active window.
  virtual void Activate() = 0;
  // A press of the page view while the magnifier is shown, at the page point.
  virtual void MouseDown(int x, int y) = 0;
};

class TPageViewServices {
 public:
  virtual ~TPageViewServices() = default;

  // The reading-point dialog, styled as the skin's input dialog and parented to the owner window; the
  // name is preset and receives the entered text. Returns mrDialogOk, mrDialogDelete (only with the delete
  // button shown) or another result for cancel.
  virtual int EditReadingPointDialog(TCtrlOwnerWindow* owner, QString& name, bool deleteVisible);
  // The note dialog; title and text are preset and receive the entered texts. mrDialogOk only when both
  // are not empty.
  virtual int EditPostitDialog(TCtrlOwnerWindow* owner, QString& title, QString& text);
  // A note viewer parented to the owner window, styled with the skin's note-viewer style, not shown; null
  // when the shell has none.
  virtual std::unique_ptr<TPostitViewer> CreatePostitViewer(TCtrlOwnerWindow* owner);
  // Makes every open note viewer (and the note finder) find its note again, after reloading the reader's
  // list of notes when asked.
  virtual void RefreshPostitViewers(int userId, bool reload);

  // A tool tip at the cursor (screen pixels), anchored to a screen rectangle; it closes itself.
  virtual void ShowToolTip(TCtrlOwnerWindow* owner, TPoint screenPoint, const TRect& anchor, const QString& text);
  // Hands the owner window a tool-tip command (132) with the text and a rectangle in the coordinates of
  // the sender's drawn controls, synchronously.
  virtual void DispatchToolTip(TCtrlOwnerWindow* owner, void* sender, const QString& text, const TRect& rect);
  // The page view that the owner window (a content window) hosts, or null.
  virtual TLstContent* HostedView(TCtrlOwnerWindow* owner);

  // The magnifier, made on first use by the view that owns it; null when the shell has none.
  virtual std::unique_ptr<TMagnifier> CreateMagnifier();
  // The skin's window background for a rectangle of a native window, in the graphics' coordinates (the
  // default: the installed skin's TStyleList::PaintBackground).
  virtual void PaintWindowBackground(Gdiplus::Graphics* graphics, HWND window, const TRect& rect);
  // Shows the shared cursor of a cursor resource (2012 place a reading point, 2013 place a note).
  virtual void ShowToolCursor(int cursorResource);
  // Loads the process-wide interface language table from an open statement on table `idioma` (the
  // default hands it to LanguageTable, nothing without one).
  virtual void LoadLanguageFromQuery(TIBSQL& query, const QString& column);
};

// The installed services; the defaults when none are installed. Never null.
TPageViewServices* PageViewServices();
// Installs services (not owned; null restores the defaults). Returns the ones installed before.
TPageViewServices* SetPageViewServices(TPageViewServices* services);
