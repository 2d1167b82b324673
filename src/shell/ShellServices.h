// What the shell answers the page views (TPageViewServices): the magnifier window, the page view that a
// content window hosts, the reader's reading-point and note dialogs, the note viewers and the tool tips.
// The program installs one process-wide object at start-up.
#pragma once

#include "page/ViewServices.h"

class TShellPageViewServices : public TPageViewServices {
 public:
  TLstContent* HostedView(TCtrlOwnerWindow* owner) override;
  std::unique_ptr<TMagnifier> CreateMagnifier() override;
  // TWndEditPoint, styled as the skin's input dialog, modal over the owner window.
  int EditReadingPointDialog(TCtrlOwnerWindow* owner, QString& name, bool deleteVisible) override;
  // TWndEditPostit, styled as the skin's input dialog, modal over the owner window.
  int EditPostitDialog(TCtrlOwnerWindow* owner, QString& title, QString& text) override;
  // A balloon (TWndToolTip) owned by the owner window.
  void ShowToolTip(TCtrlOwnerWindow* owner, TPoint screenPoint, const TRect& anchor, const QString& text) override;
  // TWndToolPostit, styled with the skin's note-viewer style, parented to the owner window, not shown.
  std::unique_ptr<TPostitViewer> CreatePostitViewer(TCtrlOwnerWindow* owner) override;
  void RefreshPostitViewers(int userId, bool reload) override;
  // A TActionToolTip record (132) dispatched at the owner window.
  void DispatchToolTip(TCtrlOwnerWindow* owner, void* sender, const QString& text, const TRect& rect) override;
};

// Installs the shell's services as the page views' (idempotent); returns them.
TShellPageViewServices* InstallShellPageViewServices();
