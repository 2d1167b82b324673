/*
 * Carries requests from the page views to shell windows and brings the results back. Where a
 * window class is needed, the abstract owner is cast to it, so an owner of another class becomes
 * null instead of a wrong pointer. Both edit dialogs follow one path: style, parent, fill, run
 * modally, check that the window survived, and copy the fields back on OK alone. A single static
 * object serves the whole process and is registered through SetPageViewServices.
 */
#include "shell/ShellServices.h"

#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"
#include "shell/ModalDialog.h"
#include "shell/WndContent.h"
#include "shell/WndCtrlZoom.h"
#include "shell/WndEditPoint.h"
#include "shell/WndToolPostit.h"
#include "shell/WndToolTip.h"

#include "common/ActionBase.h"

namespace {

// Read afresh for each dialog; null before a style list exists, and the style stays owned by the
// list.
TStyleInputDialog* InputDialogStyle() { return StyleList != nullptr ? StyleList->InputDialog.get() : nullptr; }

}  // namespace

TLstContent* TShellPageViewServices::HostedView(TCtrlOwnerWindow* owner) {
  auto* content = dynamic_cast<TWndContent*>(owner);
  return content != nullptr ? content->HostedView() : nullptr;
}

std::unique_ptr<TMagnifier> TShellPageViewServices::CreateMagnifier() { return std::make_unique<TMagnifierWindow>(); }

int TShellPageViewServices::EditReadingPointDialog(TCtrlOwnerWindow* owner, QString& name, bool deleteVisible) {
  TModalDialog<TWndEditPoint> dialog(new TWndEditPoint);
  dialog->ApplyStyle(InputDialogStyle());
  dialog->SetParent(dynamic_cast<TWndBase*>(owner));
  dialog->SetPointName(name);
  dialog->SetDeleteVisible(deleteVisible);
  const int result = dialog.ShowModal();
  // The window may be destroyed while its modal loop runs. This test must come before the dialog
  // is used again, and such an end counts as a cancel.
  if (!dialog.Alive()) return mrDialogCancel;
  if (result == mrDialogOk) name = dialog->GetPointName();
  return result;
}

int TShellPageViewServices::EditPostitDialog(TCtrlOwnerWindow* owner, QString& title, QString& text) {
  TModalDialog<TWndEditPostit> dialog(new TWndEditPostit);
  dialog->ApplyStyle(InputDialogStyle());
  dialog->SetParent(dynamic_cast<TWndBase*>(owner));
  dialog->SetTitle(title);
  dialog->SetText(text);
  const int result = dialog.ShowModal();
  if (!dialog.Alive()) return mrDialogCancel;
  // Title and text are replaced together or not at all; on another result the caller keeps what it
  // passed in.
  if (result == mrDialogOk) {
    title = dialog->GetTitle();
    text = dialog->GetText();
  }
  return result;
}

std::unique_ptr<TPostitViewer> TShellPageViewServices::CreatePostitViewer(TCtrlOwnerWindow* owner) {
  auto viewer = std::make_unique<TWndToolPostit>();
  viewer->ApplyStyle(StyleList != nullptr ? StyleList->ShowPostit.get() : nullptr);
  viewer->SetParent(dynamic_cast<TWndBase*>(owner));
  return viewer;
}

// The leading :: selects the free function; without it the name would find this method and recurse
// without end.
void TShellPageViewServices::RefreshPostitViewers(int userId, bool reload) { ::RefreshPostitViewers(userId, reload); }

void TShellPageViewServices::ShowToolTip(TCtrlOwnerWindow* owner, TPoint screenPoint, const TRect& anchor,
                                         const QString& text) {
  if (text.isEmpty()) return;
  ::ShowToolTip(dynamic_cast<TWndBase*>(owner), screenPoint.X, screenPoint.Y, &anchor, text);
}

void TShellPageViewServices::DispatchToolTip(TCtrlOwnerWindow* owner, void* sender, const QString& text,
                                             const TRect& rect) {
  // Tested before the record is made: the dispatching window frees it, so without an owner nobody
  // would.
  if (owner == nullptr) return;
  auto* action = new TActionToolTip(sender, cmdToolTip);  // the dispatching window frees it
  action->Text = text;
  action->Anchor = rect;
  owner->DispatchControlAction(action);
}

TShellPageViewServices* InstallShellPageViewServices() {
  static TShellPageViewServices services;
  SetPageViewServices(&services);
  return &services;
}
