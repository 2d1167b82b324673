/*
 * Puts the two dialogs of a movie window on screen and plugs them, with the opener for movie
 * elements, into the media and page layers. The chooser runs modally and hands its result back
 * through the caller's choice, while the time list stays open on its own and seeks the window
 * through a callback. RegisterMovieUnits has to run before either is reached through the hooks.
 */
#include "shell/MovieDialogs.h"

#include "media/FormVisorVideo.h"
#include "media/MoviePlayer.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"
#include "page/ElementFiles.h"
#include "shell/ElementOpeners.h"
#include "shell/WndFindMovie.h"
#include "shell/WndTimeList.h"

namespace {

TStyleInputDialog* InputDialogStyle() { return StyleList != nullptr ? StyleList->InputDialog.get() : nullptr; }

// Sets the caller's flag when the chooser is destroyed, so that no freed pointer is read
// afterwards.
void FlagFreed(TWndBase*, void* data) { *static_cast<bool*>(data) = true; }

}  // namespace

bool ChooseMovieForWindow(TMovieWindow& window, TMovieChoice& choice) {
  auto* chooser = new TWndFindMovie();  // freed below, or by its native window if that goes under it
  bool freed = false;
  chooser->SetOnDestroy(&FlagFreed, &freed);
  chooser->ApplyStyle(InputDialogStyle());
  if (window.HandleAllocated()) chooser->SetOwnerHandle(window.Handle());
  if (TWinControl* parent = window.Parent()) {
    chooser->SetPosition(parent->Left() + (parent->Width() - chooser->Width()) / 2,
                         parent->Top() + (parent->Height() - chooser->Height()) / 2);
  }
  // Taken before the modal loop, because a freed chooser could not be asked for its handle later.
  const HWND handle = chooser->GetHandle();
  const int result = chooser->ShowModal();
  // A window destroyed from outside has freed its object.
  if (freed || handle == nullptr || !IsWindow(handle)) return false;
  const bool chosen = result == 1 && chooser->Chosen();
  if (chosen) {
    choice.Code = chooser->ChosenCode();
    choice.Name = chooser->ChosenName();
    choice.Path = chooser->ChosenPath();
  }
  // The flag lives in this stack frame, so the hook is removed before the deliberate delete.
  chooser->SetOnDestroy(nullptr, nullptr);
  delete chooser;
  return chosen;
}

HWND ShowTimeListForWindow(TMovieWindow& window, const QString& timeList) {
  auto* list = new TWndTimeList();  // freed by its native window
  list->ApplyStyle(InputDialogStyle());
  if (window.HandleAllocated()) list->SetOwnerHandle(window.Handle());
  list->SetTimePoints(timeList);
  TMovieWindow* target = &window;  // the window destroys the list before it goes
  list->SetReceiver([target](int64_t position) { target->Seek(position); });
  const HWND handle = list->GetHandle();
  if (handle == nullptr) {
    // Without a native window nothing else would free the object.
    delete list;
    return nullptr;
  }
  list->Show(true);
  return IsWindow(handle) ? handle : nullptr;
}

void RegisterMovieUnits() {
  RegisterElementOpener(kElementTypeMovie, [](const TElementOpenRequest& request) {
    // A film without a file opens nothing.
    if (request.Path.isEmpty()) return;
    OpenMovieElement(request.Owner, request.Code, request.Name, request.Positive, request.Path);
  });
  SetMovieDialogs(&ChooseMovieForWindow, &ShowTimeListForWindow);
}
