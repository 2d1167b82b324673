/*
 * Holds the neutral answers that page views get from default services, and the process-wide
 * pointer that chooses between these and an installed object. PageViewServices reads the pointer
 * at each call, so a change through SetPageViewServices takes effect with the next call.
 */
#include "page/ViewServices.h"

#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"

int TPageViewServices::EditReadingPointDialog(TCtrlOwnerWindow*, QString&, bool) { return mrDialogCancel; }

int TPageViewServices::EditPostitDialog(TCtrlOwnerWindow*, QString&, QString&) { return mrDialogCancel; }

std::unique_ptr<TPostitViewer> TPageViewServices::CreatePostitViewer(TCtrlOwnerWindow*) { return nullptr; }

void TPageViewServices::RefreshPostitViewers(int, bool) {}

void TPageViewServices::ShowToolTip(TCtrlOwnerWindow*, TPoint, const TRect&, const QString&) {}

void TPageViewServices::DispatchToolTip(TCtrlOwnerWindow*, void*, const QString&, const TRect&) {}

TLstContent* TPageViewServices::HostedView(TCtrlOwnerWindow*) { return nullptr; }

std::unique_ptr<TMagnifier> TPageViewServices::CreateMagnifier() { return nullptr; }

void TPageViewServices::PaintWindowBackground(Gdiplus::Graphics* graphics, HWND window, const TRect& rect) {
  if (StyleList) StyleList->PaintBackground(graphics, window, rect.Left, rect.Top, rect.Width(), rect.Height());
}

void TPageViewServices::ShowToolCursor(int) {}

void TPageViewServices::LoadLanguageFromQuery(TIBSQL& query, const QString& column) {
  if (LanguageTable) LanguageTable->LoadFromQuery(query, column);
}

namespace {

TPageViewServices gDefaultServices;
// Null selects the defaults. The object is not owned, so it must outlive its time as the installed
// one.
TPageViewServices* gServices = nullptr;

}  // namespace

TPageViewServices* PageViewServices() { return gServices ? gServices : &gDefaultServices; }

// Returns null when the defaults were in use; handing the result back later restores the earlier
// state.
TPageViewServices* SetPageViewServices(TPageViewServices* services) {
  TPageViewServices* old = gServices;
  gServices = services;
  return old;
}
