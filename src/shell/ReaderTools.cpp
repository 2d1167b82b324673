#include "shell/ReaderTools.h"

#include "common/ActionBase.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"
#include "page/LstContent.h"
#include "shell/ModalDialog.h"
#include "shell/ShellServices.h"
#include "shell/WndContent.h"
#include "shell/WndDiccion.h"
#include "shell/WndEditPoint.h"
#include "shell/WndLibro.h"

namespace {

constexpr int32_t cmdFindReadingPoint = 303;

TWndDiccion* gDictionary = nullptr;

TStyleInputDialog* InputDialogStyle() { return StyleList != nullptr ? StyleList->InputDialog.get() : nullptr; }

void ShowDictionaryEntry(TWndLibro& book, TActionBase* action) {
  if (gDictionary == nullptr) {
    gDictionary = new TWndDiccion;  // freed with its native window
    gDictionary->ApplyStyle(InputDialogStyle());
    gDictionary->SetParent(&book);
    gDictionary->SetOnDestroy([](TWndBase* window, void*) {
      if (window == gDictionary) gDictionary = nullptr;
    }, nullptr);
    gDictionary->Show(true);
  }
  gDictionary->ShowWord(static_cast<int32_t>(action->Param));
}

}  // namespace

TWndDiccion* DictionaryWindow() { return gDictionary; }

void FindReadingPoint(TWndLibro& book) {
  TWndContent* content = book.Content();
  TLstContent* view = book.PageView();
  if (content == nullptr || view == nullptr) return;
  TModalDialog<TWndFindPoint> finder(new TWndFindPoint);
  finder->ApplyStyle(InputDialogStyle());
  finder->SetUserCode(view->UserId());
  finder->SetParent(content);
  const int result = finder.ShowModal();
  if (!finder.Alive() || result != 1 || finder->ChosenBlock() <= 0) return;
  book.DispatchCommand(new TActionBase(&book, cmdGotoPage, finder->ChosenBlock(), finder->ChosenY()));
  book.RefreshNavigator();
}

void RegisterReaderTools() {
  InstallShellPageViewServices();
  RegisterBookCommand(cmdDictionaryEntry, &ShowDictionaryEntry);
  RegisterBookCommand(cmdFindReadingPoint, [](TWndLibro& book, TActionBase*) { FindReadingPoint(book); });
}
