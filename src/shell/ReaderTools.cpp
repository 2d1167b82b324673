/*
 * Turns book commands into the reader's pop-ups and tool windows. RegisterReaderTools connects the
 * command codes and openers to the handlers here; a tip handler checks its action and that no
 * pop-up is up, builds the window at the pointer and passes it to MakeCurrentPopup. That makes it
 * the book's current pop-up and hooks its destruction, so that ForgetPopup can clear the
 * reference. The dictionary entry is kept apart from this in one shared window pointer, which is
 * reset when that window goes.
 */
#include "shell/ReaderTools.h"

#include "common/ActionBase.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"
#include "page/ElementFiles.h"
#include "page/LstContent.h"
#include "platform/gdiplus/Gdiplus.h"
#include "shell/ElementOpeners.h"
#include "shell/ModalDialog.h"
#include "shell/ShellServices.h"
#include "shell/WndClock.h"
#include "shell/WndContent.h"
#include "shell/WndDiccion.h"
#include "shell/WndEditPoint.h"
#include "shell/LibroPrincipal.h"
#include "shell/WndLibro.h"
#include "shell/WndToolImage.h"
#include "shell/WndToolPostit.h"
#include "shell/WndToolTip.h"

namespace {

constexpr int32_t cmdClock = 106;
constexpr int32_t cmdFindNote = 302;
constexpr int32_t cmdFindReadingPoint = 303;

TWndDiccion* gDictionary = nullptr;

TPoint Pointer() {
  TPoint p;
  GetCursorPos(&p);
  return p;
}

// The book pointer is compared with the live book window before it is used, since the book may be
// gone by then. A pop-up that another has already replaced leaves the current one alone.
void ForgetPopup(TWndBase* window, void* data) {
  auto* book = static_cast<TWndLibro*>(data);
  if (book == BookWindow() && book->CurrentPopup() == window) book->SetCurrentPopup(nullptr);
}

// The pop-up becomes the book window's current one, following the pointer within the anchor, which is in
// the page's units when pageUnits says so (else screen pixels).
void MakeCurrentPopup(TWndLibro& book, TWndPopup* popup, const TRect& anchor, bool pageUnits) {
  TRect area = anchor;
  if (pageUnits) {
    TLstContent* view = book.PageView();
    if (view == nullptr) {
      // Without a page view there is nothing to convert with, and the pop-up gets an empty area.
      area = TRect{};
    } else {
      // Both corners are converted, not one corner plus the size, so any scaling in PageToScreen
      // reaches width and height too.
      const TPoint topLeft = view->PageToScreen(TPoint{anchor.Left, anchor.Top});
      const TPoint bottomRight = view->PageToScreen(TPoint{anchor.Right, anchor.Bottom});
      area = TRect{topLeft.X, topLeft.Y, bottomRight.X, bottomRight.Y};
    }
  }
  popup->SetFollowArea(area);
  popup->SetOnDestroy(&ForgetPopup, &book);
  book.SetCurrentPopup(popup);
}

void ToolTipCommand(TWndLibro& book, TActionBase* action) {
  auto* tip = dynamic_cast<TActionToolTip*>(action);
  // While one pop-up is up no second is made, so repeated commands over the same anchor have no
  // effect.
  if (tip == nullptr || book.CurrentPopup() != nullptr || tip->Text.isEmpty()) return;
  const TPoint p = Pointer();
  MakeCurrentPopup(book, ShowToolTip(&book, p.X, p.Y, nullptr, tip->Text), tip->Anchor, true);
}

void ImageTipCommand(TWndLibro& book, TActionBase* action) {
  auto* tip = dynamic_cast<TActionToolImg*>(action);
  if (tip == nullptr || book.CurrentPopup() != nullptr || book.FlashForm() != nullptr) return;
  bool marked = false;
  // Loaded before any window is made, so a missing picture shows nothing.
  std::unique_ptr<Gdiplus::Image> image = LoadImageElement(tip->Image, marked);
  if (!image) return;
  const TPoint p = Pointer();
  TWndToolImg* popup = ShowToolImage(&book, p.X, p.Y, static_cast<int>(action->Param), action->Value, std::move(image));
  MakeCurrentPopup(book, popup, tip->Anchor, true);
}

void DictionaryWordCommand(TWndLibro& book, TActionBase* action) {
  auto* word = dynamic_cast<TActionDictWord*>(action);
  if (word == nullptr || book.CurrentPopup() != nullptr) return;
  // For " Casa " the result is compared below with "casa", the trimmed lower-case form.
  const QString text = LookupDictionaryWord(word->Word);
  // Without an entry the look-up gives back the word itself: nothing to show.
  if (text.isEmpty() || text == word->Word.trimmed().toLower()) return;
  const TPoint p = Pointer();
  MakeCurrentPopup(book, ShowToolText(&book, p.X, p.Y, text), word->Anchor, true);
}


TStyleInputDialog* InputDialogStyle() { return StyleList != nullptr ? StyleList->InputDialog.get() : nullptr; }

void ShowDictionaryEntry(TWndLibro& book, TActionBase* action) {
  // An open window is reused and only told to show another word.
  if (gDictionary == nullptr) {
    gDictionary = new TWndDiccion;  // freed with its native window
    gDictionary->ApplyStyle(InputDialogStyle());
    gDictionary->SetParent(&book);
    // Lets the next command build a new window once this one has been closed.
    gDictionary->SetOnDestroy([](TWndBase* window, void*) {
      if (window == gDictionary) gDictionary = nullptr;
    }, nullptr);
    gDictionary->Show(true);
  }
  gDictionary->ShowWord(static_cast<int32_t>(action->Param));
}

}  // namespace

TWndDiccion* DictionaryWindow() { return gDictionary; }

void ShowReaderHint(TWndBase* owner, TPoint screenPoint, const TRect* anchor, TCtrlObject*, const QString& text) {
  if (text.isEmpty()) return;
  // Tips of other owners are shown but not tracked by the book. The anchor is in screen pixels
  // already, so it is passed on below without conversion.
  TWndToolTip* tip = ShowToolTip(owner, screenPoint.X, screenPoint.Y, anchor, text);
  // The fit mode's tip, shown by the book window itself.
  if (TWndLibro* book = BookWindow(); book != nullptr && owner == book)
    MakeCurrentPopup(*book, tip, anchor != nullptr ? *anchor : TRect{}, false);
}

void FindReadingPoint(TWndLibro& book) {
  TWndContent* content = book.Content();
  TLstContent* view = book.PageView();
  if (content == nullptr || view == nullptr) return;
  TModalDialog<TWndFindPoint> finder(new TWndFindPoint);
  finder->ApplyStyle(InputDialogStyle());
  finder->SetUserCode(view->UserId());
  finder->SetParent(content);
  const int result = finder.ShowModal();
  // The finder can be destroyed during the modal loop, so Alive is asked before its members are
  // read. A block of 0 or less counts as no choice.
  if (!finder.Alive() || result != 1 || finder->ChosenBlock() <= 0) return;
  book.DispatchCommand(new TActionBase(&book, cmdGotoPage, finder->ChosenBlock(), finder->ChosenY()));
  book.RefreshNavigator();
}

void RegisterReaderTools() {
  InstallShellPageViewServices();
  SetShowToolTipProc(&ShowReaderHint);
  RegisterBookCommand(cmdDictionaryEntry, &ShowDictionaryEntry);
  RegisterBookCommand(cmdDictionaryWord, &DictionaryWordCommand);
  RegisterBookCommand(cmdToolTip, &ToolTipCommand);
  RegisterBookCommand(cmdToolImage, &ImageTipCommand);
  RegisterBookCommand(cmdFindReadingPoint, [](TWndLibro& book, TActionBase*) { FindReadingPoint(book); });
  RegisterBookCommand(cmdFindNote, [](TWndLibro& book, TActionBase*) {
    if (book.Content() != nullptr && book.PageView() != nullptr)
      ShowNoteFinder(book.Content(), book.PageView()->UserId());
  });
  RegisterBookCommand(cmdClock, [](TWndLibro& book, TActionBase*) { ToggleClock(&book); });
  RegisterElementOpener(kElementTypeImage, [](const TElementOpenRequest& r) { ShowImageElement(r.Owner, r.Code); });
  RegisterElementOpener(kElementTypeText, [](const TElementOpenRequest& r) { ShowElementTooltip(r.Owner, r.Code); });
  // Unlike the plain image opener, this one also passes on the pointer position and the action's
  // Param and Value.
  RegisterElementButtonOpener(kElementTypeImage, [](TWndLibro& book, TActionBase* action, int elementCode) {
    const TPoint p = Pointer();
    ShowImageElementAt(book.MainForm(), elementCode, p.X, p.Y, static_cast<int>(action->Param), action->Value);
  });
  MainFormServices().ShowSplash = &ShowSplash;
}
