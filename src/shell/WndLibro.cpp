/*
 * Builds the book window around a page view, with a main bar, a tool panel and index panels, and
 * carries out commands through a table of handlers keyed by code. Keys, buttons and scripts all
 * end in that table, so a command acts alike whatever sent it. Register the handlers before Start,
 * because a skin button is enabled only if its code has one at the time it is made. Changing the
 * page and updating the history are separate steps: GoToPage moves, and the command handlers
 * decide whether to record it. A resize rebuilds both bars from the skin, so pointers to their
 * controls last only until the next BuildBars.
 */
#include "shell/WndLibro.h"

#include "common/ExamResult.h"
#include "common/ListObject.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "page/BookElement.h"
#include "page/BookPage.h"
#include "page/BookProject.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlContent.h"
#include "page/CtrlBitmap.h"
#include "page/CtrlPanel.h"
#include "page/CtrlStyles.h"
#include "page/ElementFiles.h"
#include "page/LstContent.h"
#include "page/LstPagina.h"
#include "platform/rtl/Classes.h"
#include "platform/shell/Shell.h"
#include "platform/vcl/Forms.h"
#include "platform/winmm/PlaySound.h"
#include "shell/BookSettings.h"
#include "shell/ConfigLibro.h"
#include "shell/ElementOpeners.h"
#include "shell/History.h"
#include "shell/ScriptManager.h"
#include "shell/WndContent.h"
#include "shell/WndIdxAnimac.h"
#include "shell/FormBookPrint.h"
#include "shell/FormPrintDictionary.h"
#include "shell/FormSelectPages.h"
#include "shell/WndIdxDiccion.h"
#include "shell/WndIdxExamen.h"
#include "shell/WndIdxMateria.h"
#include "shell/WndPanel.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// Not owned; the window's destructor clears it if it still points to that window.
TWndLibro* gBookWindow = nullptr;

// Created on first use, so registration works even from another unit's static initialisation, when
// a plain global might not exist yet.
std::map<int32_t, TBookCommandHandler>& Handlers() {
  static std::map<int32_t, TBookCommandHandler> handlers;
  return handlers;
}

std::map<int, TElementButtonOpener>& ButtonOpeners() {
  static std::map<int, TElementButtonOpener> openers;
  return openers;
}

QString LanguageText(const QString& key) { return LanguageTable != nullptr ? LanguageTable->GetText(key) : QString(); }

// The text whose address a record's parameter carries (aliases, script names), or empty.
QString ParamText(const TActionBase* action) {
  // The record carries only an address, so the sender's string must stay alive until the handler
  // has run.
  return action->Param != 0 ? *reinterpret_cast<const QString*>(action->Param) : QString();
}

TPoint CursorPosition() {
  TPoint p;
  GetCursorPos(&p);
  return p;
}

constexpr float kZoomStep = 0.01F;
// Lower limit for stepwise zooming: from 1.0 it is reached after about 50 steps of 0.01.
constexpr float kZoomFloor = 0.5F;
constexpr float kZoomLarge = 1.3F;

}  // namespace

// ---- Registration ---------------------------------------------------------------------------------------

void RegisterBookCommand(int32_t code, TBookCommandHandler handler) {
  // An empty handler withdraws the code, and a second registration replaces the first. A code is
  // therefore in the table only with something to call, and HandleCommand need not test the
  // handler.
  if (handler) Handlers()[code] = std::move(handler);
  else Handlers().erase(code);
}

bool IsBookCommandRegistered(int32_t code) { return Handlers().count(code) != 0; }

void RegisterElementButtonOpener(int elementType, TElementButtonOpener opener) {
  if (opener) ButtonOpeners()[elementType] = std::move(opener);
  else ButtonOpeners().erase(elementType);
}

TWndLibro* BookWindow() { return gBookWindow; }
void SetBookWindow(TWndLibro* window) { gBookWindow = window; }

// ---- TWndLibro ------------------------------------------------------------------------------------------

TWndLibro::TWndLibro(TCustomForm* mainForm) : FMainForm(mainForm), FHistory(std::make_unique<THistoryList>()) {
  // The window works on the main form's own handle. Without a form nothing is wrapped, and later
  // uses of the form test for null.
  if (mainForm != nullptr) WrapHandle(mainForm->Handle());
  SetBiDiMode(BookSettings().DefBiDiMode);
}

TWndLibro::~TWndLibro() {
  // Background sound is stopped here as it is on a page change, so it does not play on after the
  // book window is gone.
  ClearBackgroundAudio();
  if (gBookWindow == this) gBookWindow = nullptr;
  // The child windows go with the window framework's list; the pointers to them are not used again.
  FContent = nullptr;
  FMainBar = FToolPanel = nullptr;
  FNavigator = nullptr;
  FBackButton = FForwardButton = nullptr;
}

QString TWndLibro::GetClassName() const { return QStringLiteral("TWndLibro"); }

void TWndLibro::SetProject(std::unique_ptr<TBookProject> project) { FProject = std::move(project); }

// Null until Start has made the content window, so callers must test it.
TLstContent* TWndLibro::PageView() const { return FContent != nullptr ? FContent->HostedView() : nullptr; }

// The order matters: the panels must exist before the bars, because the main bar offers buttons
// only for panels that were made, and the bars are built before the lists are filled. Panels left
// out by the settings stay null, and the code that walks over the panels tests for that.
void TWndLibro::Start() {
  const bool rightToLeft = GetBiDiMode() == 1;
  const uint8_t sideOfTools = rightToLeft ? alLeft : alRight;

  // Owned by the main form as well: the page's edits and lists are made only for a view with an owner.
  auto view = std::make_unique<TLstPagina>(FMainForm);
  view->SetCenterPage(true);
  view->SetFitMode(BookSettings().PageStretch);
  // A plain pointer is kept because the view's ownership moves into the content window on the next
  // line, while its language is loaded further down.
  TLstPagina* pageView = view.get();
  FContent = new TWndContent(std::move(view));  // owned by this window once it is a child

  FMainBar = new TWndPanel;
  FMainBar->SetParent(this);
  FMainBar->SetAlign(alBottom);
  FToolPanel = new TWndPanel;
  FToolPanel->SetParent(this);
  FToolPanel->SetAlign(sideOfTools);

  // The index panels at the other side; the contents panel is wider on a wide screen.
  const TBookSettings& s = BookSettings();
  // A client width of 1280 gives panels of 380 pixels; 1024 or less, or no form at all, gives 254.
  const int panelWidth = FMainForm != nullptr && FMainForm->ClientWidth() > 1024 ? 380 : 254;
  const uint8_t sideOfPanels = rightToLeft ? alRight : alLeft;
  auto panel = [&](TWndIndexer* p, bool visible) {
    p->SetParent(this);
    p->SetAlign(sideOfPanels);
    p->SetWidth(panelWidth);
    p->SetVisible(visible);
    return p;
  };
  FContentsPanel = panel(new TWndIdxMateria, !s.HideContent);
  if (s.ShowElements) FMediaPanel = panel(new TWndIdxAnimac, false);
  if (s.ShowAutoEval) FExamPanel = panel(new TWndIdxExamen, false);
  if (s.ShowDictionary) FDictionaryPanel = panel(new TWndIdxDiccion, false);

  FContent->SetParent(this);
  FContent->SetAlign(alClient);
  pageView->LoadLanguage();
  // Casting a null pointer gives null, so this step is skipped when the settings leave the media
  // panel out.
  if (auto* media = dynamic_cast<TWndIdxAnimac*>(FMediaPanel)) {
    media->MovieCaption = LanguageText(QStringLiteral("IndexMovie"));
    media->FlashCaption = LanguageText(QStringLiteral("IndexFlash"));
    media->WebFileCaption = LanguageText(QStringLiteral("IndexWebFile"));
  }

  AlignWindows();
  BuildBars();
  // With "SelectContent" the reader chooses the pages the contents panel lists; otherwise it lists them all.
  for (TWndIndexer* p : {FContentsPanel, FExamPanel, FDictionaryPanel, FMediaPanel}) {
    if (p == nullptr) continue;
    if (p == FContentsPanel && s.SelectContent) {
      // The form receives the panel and the project, and the contents panel is not reloaded here
      // afterwards, which would replace the reader's choice with the full list.
      TFormSelectContent form(FMainForm);
      form.SetProject(FProject.get());
      form.ContentsPanel = FContentsPanel;
      form.ShowModal();
    } else {
      p->Reload(-1);
    }
  }
  UpdateHistoryButtons();
}

// Null means that the skin has no such button, so callers must test the result before using it.
// The bar's current size is used for placing, so it has to be final before this is called.
TCtrlButton* TWndLibro::AddSkinButton(TWndPanel* bar, const QString& name, bool enabled) {
  TStyleButton* style = nullptr;
  if (StyleList != nullptr) {
    if (bar == FToolPanel) style = StyleList->BookToolPanel->FindButton(name);
    else style = StyleList->BookMainPanel->FindButton(name);
  }
  if (style == nullptr) return nullptr;
  TCtrlButton* button = style->CreateButton(bar);
  style->PlaceControl(button, bar->Width(), bar->Height());
  // A button whose command has no handler is still shown, but disabled. The caller's condition is
  // added to that test and cannot override it.
  button->SetEnabled(enabled && IsBookCommandRegistered(style->Action));
  return button;
}

void TWndLibro::BuildToolPanel() {
  TStyleToolPanel* style = StyleList != nullptr ? StyleList->BookToolPanel.get() : nullptr;
  // The width is set before any button is made, because the buttons are placed from it.
  if (style != nullptr && style->Width > 0) FToolPanel->SetWidth(style->Width);
  const TBookSettings& s = BookSettings();
  // Controls registered later lie above earlier ones, so each backing picture is made before the
  // buttons that stand on it.
  auto backing = [this](int top, const QString& picture) {
    auto* panel = new TCtrlPanel;  // owned by the bar's control register
    panel->LoadImage(SkinPackage, picture);
    panel->MoveTo(0, top);
    panel->SetOwnerWindow(FToolPanel);
  };
  backing(160, QStringLiteral("ImgBaseHerr.png"));
  AddSkinButton(FToolPanel, QStringLiteral("BtnFind"), true);
  AddSkinButton(FToolPanel, QStringLiteral("BtnInsert"), true);
  AddSkinButton(FToolPanel, QStringLiteral("BtnZoom"), true);
  // The button stays in place but disabled when the help file is missing; the mail button does the
  // same without an address.
  AddSkinButton(FToolPanel, QStringLiteral("BtnHelp"), FileExists(GetHelpFilePath()));
  backing(400, QStringLiteral("ImgBaseUtils.png"));
  AddSkinButton(FToolPanel, QStringLiteral("BtnHome"), true);
  AddSkinButton(FToolPanel, QStringLiteral("BtnSound"), true);
  AddSkinButton(FToolPanel, QStringLiteral("BtnMail"), !s.MailTo.isEmpty());
  AddSkinButton(FToolPanel, QStringLiteral("BtnMinim"), true);
  AddSkinButton(FToolPanel, QStringLiteral("BtnClose"), true);
  if (s.ShowClock) AddSkinButton(FToolPanel, QStringLiteral("BtnClock"), true);
}

// The caller passes the navigator's open state, because the old navigator has already been
// destroyed when this runs.
void TWndLibro::BuildMainBar(bool navigatorOpen) {
  TStyleMainPanel* style = StyleList != nullptr ? StyleList->BookMainPanel.get() : nullptr;
  if (style != nullptr && style->Height > 0) FMainBar->SetHeight(style->Height);
  const TBookSettings& s = BookSettings();
  const int width = FMainBar->Width();
  const int height = FMainBar->Height();

  auto* back = new TCtrlPanel;  // the bar's backing panel, owned by the bar's control register
  back->SetBackground(StyleList != nullptr ? StyleList->ColorTools : clBtnFace);
  back->MoveTo(10, 10);
  // The size is kept at 1 or more, since a bar of 20 pixels or less would otherwise give zero or a
  // negative size.
  back->Resize(std::max(1, width - 20), std::max(1, height - 20));
  back->SetOwnerWindow(FMainBar);

  // The logo, a button when it leads to an address.
  if (!s.Logotipo.isEmpty()) {
    const QString logo = ExpandExeRelativePath(s.Logotipo);
    if (FileExists(logo)) {
      if (!s.LogoToUrl.isEmpty()) {
        auto* button = new TCtrlButton;
        button->LoadImageFile(logo);
        button->SetAction(cmdLogo);
        button->MoveTo(s.LogoCrdX, s.LogoCrdY);
        button->SetOwnerWindow(FMainBar);
      } else {
        auto* picture = new TCtrlBitmap;
        picture->LoadImageFile(logo);
        picture->MoveTo(s.LogoCrdX, s.LogoCrdY);
        picture->SetOwnerWindow(FMainBar);
      }
    }
  }

  // The title picture, centred in the width the panels leave free.
  if (style != nullptr && !style->Logotype.isEmpty() && SkinPackage != nullptr) {
    auto* title = new TCtrlBitmap;
    title->SetImageName(style->Logotype);
    // A picture no wider than 1 pixel counts as not loaded. It has not been handed to the bar yet,
    // so it must be deleted here.
    if (title->Width() > 1) {
      const int contents = ContentsPanelWidth();
      // With a window of 1200, a contents panel of 254, a tool panel of 100 and a title of 300,
      // the free rest is 546 and the title starts at 254 + 273 = 527.
      const int x = contents + (Width() - contents - FToolPanel->Width() - title->Width()) / 2;
      title->MoveTo(x, (height - title->Height()) / 2);
      title->SetOwnerWindow(FMainBar);
    } else {
      delete title;
    }
  }

  if (FContentsPanel != nullptr && s.ShowContent) AddSkinButton(FMainBar, QStringLiteral("BtnBookIndex"), true);
  if (FMediaPanel != nullptr) AddSkinButton(FMainBar, QStringLiteral("BtnBookMedia"), true);
  if (FDictionaryPanel != nullptr) AddSkinButton(FMainBar, QStringLiteral("BtnBookDiction"), true);
  if (FExamPanel != nullptr) AddSkinButton(FMainBar, QStringLiteral("BtnBookAutoEva"), true);
  // The earlier buttons went with the bar's controls. The pointers are cleared even if the
  // settings or the skin give no new ones, so later updates find null.
  FBackButton = FForwardButton = nullptr;
  FPagePrevButton = FPageNextButton = nullptr;
  if (s.ShowHistory) {
    FBackButton = AddSkinButton(FMainBar, QStringLiteral("BtnHistPrev"), true);
    FForwardButton = AddSkinButton(FMainBar, QStringLiteral("BtnHistNext"), true);
  }

  // The page buttons in their own panel, 10 pixels from the bar's right end, centred on the backing panel.
  TCtrlButton* prev = AddSkinButton(FMainBar, QStringLiteral("BtnPagePrev"), true);
  TCtrlButton* next = AddSkinButton(FMainBar, QStringLiteral("BtnPageNext"), true);
  FPagePrevButton = prev;
  FPageNextButton = next;
  // The frame and the navigator are made only when the skin supplies both page buttons, because
  // their places are computed from these.
  if (prev != nullptr && next != nullptr) {
    constexpr int border = 4;
    auto* frame = new TCtrlPanel;
    frame->SetBrdSize(border);
    frame->SetShadowSize(0);
    frame->SetFillMode(2);
    frame->SetBackground(255);
    frame->SetBorderColor(StyleList != nullptr ? StyleList->ColorPages : clBtnFace);
    const int frameWidth = prev->Width() + next->Width() + 2 * border;
    const int frameHeight = prev->Height() + 2 * border;
    // With a bar of 1000 and two buttons of 40, the frame is 88 wide and starts at 902.
    const int frameLeft = width - 10 - frameWidth;
    // Centred inside the backing panel, which is inset by 10 on each side: a bar 80 high and a
    // frame 48 high give 10 + 12 / 2 = 16.
    const int frameTop = 10 + (height - 20 - frameHeight) / 2;
    frame->MoveTo(frameLeft, frameTop);
    frame->Resize(frameWidth, frameHeight);
    frame->SetOwnerWindow(FMainBar);
    // The frame was registered last: the buttons go above it again.
    prev->MoveTo(frameLeft + border, frameTop + border);
    next->MoveTo(frameLeft + border + prev->Width(), frameTop + border);
    prev->SetOwnerWindow(nullptr);
    prev->SetOwnerWindow(FMainBar);
    next->SetOwnerWindow(nullptr);
    next->SetOwnerWindow(FMainBar);

    // The topic navigator, just left of the page buttons' frame, centred in the bar.
    if (s.ShowBrowser) {
      auto* navigator = new TCtrlContent;  // owned by the bar's control register
      navigator->SetExpanded(navigatorOpen);
      TBackground* frameBack = navigator->GetBackground();
      frameBack->LoadImage(SkinPackage, QStringLiteral("CtrlTopic.png"));
      TBackInfo info;
      info.SizeLT = TSize{12, 12};
      info.SizeLB = TSize{12, 14};
      info.SizeRT = TSize{80, 16};
      info.SizeRB = TSize{12, 14};
      info.StRect = TRect{12, 12, 80, 14};
      info.ClRect = TRect{10, 8, 10, 8};
      info.BkRect = TRect{12, 12, 12, 14};
      info.BkType = 0;
      info.Color = TPoint{0, 0};
      frameBack->SetBackInfo(info);
      frameBack->SetBackColor(clNone);
      navigator->SetBiDiMode(FMainBar->GetBiDiMode());
      // The navigator is narrower when the history buttons share the bar. Its right end meets the
      // frame in both cases, so the difference shows at its left.
      const int navigatorWidth = s.ShowHistory ? 512 : 650;
      navigator->Resize(navigatorWidth, navigator->Height());
      navigator->MoveTo(frameLeft - navigatorWidth, (height - navigator->Height()) / 2);
      navigator->SetOwnerWindow(FMainBar);
      FNavigator = navigator;
    }
  }
}

// The fixed width serves layout when there is no contents panel. A hidden panel still counts with
// its full width.
int TWndLibro::ContentsPanelWidth() const { return FContentsPanel != nullptr ? FContentsPanel->Width() : 140; }

void TWndLibro::BuildBars() {
  // Resize calls this and can run before Start has made the bars.
  if (FMainBar == nullptr || FToolPanel == nullptr) return;
  // Must be read before ClearControls, which destroys the navigator; otherwise it would close at
  // every resize.
  const bool navigatorOpen = FNavigator != nullptr && FNavigator->Expanded();
  FMainBar->ClearControls();
  FToolPanel->ClearControls();
  FNavigator = nullptr;
  if (StyleList != nullptr) {
    if (FContent != nullptr) FContent->ApplyStyle(StyleList->PageContent.get());
    if (FContentsPanel != nullptr) FContentsPanel->ApplyStyle(StyleList->MainIndex.get());
    if (FMediaPanel != nullptr) FMediaPanel->ApplyStyle(StyleList->MediaIndex.get());
    if (FExamPanel != nullptr) FExamPanel->ApplyStyle(StyleList->AutoEvaIndex.get());
    if (FDictionaryPanel != nullptr) FDictionaryPanel->ApplyStyle(StyleList->DictionIndex.get());
  }
  // The exam-result plug-in takes over the exam button's command.
  if (BookSettings().ExamResult && StyleList != nullptr && StyleList->BookMainPanel->BtnBookAutoEva)
    StyleList->BookMainPanel->BtnBookAutoEva->Action = cmdExamResult;
  // The tool panel comes first because the skin may change its width. The alignment then settles
  // the sizes, and the main bar uses the tool panel's width to centre its title.
  BuildToolPanel();
  AlignWindows();
  BuildMainBar(navigatorOpen);
  // The new buttons and navigator show the history and the section of the page shown.
  UpdateHistoryButtons();
  RefreshNavigator();
  FMainBar->Invalidate(false);
  FToolPanel->Invalidate(false);
  Invalidate(false);
  // Mirroring comes last because it needs every control in its final place. Each pair of buttons
  // exchanges pictures before the bar is flipped. Since the controls are new at each build, the
  // flip always starts from the unmirrored layout.
  if (GetBiDiMode() == 1) {
    if (FBackButton != nullptr && FForwardButton != nullptr) FBackButton->SwapImage(FForwardButton);
    if (FPagePrevButton != nullptr && FPageNextButton != nullptr) FPagePrevButton->SwapImage(FPageNextButton);
    FMainBar->FlipControls();
  }
}

void TWndLibro::Resize(int width, int height) {
  TWndBase::Resize(width, height);
  // The whole layout depends on the size, so the controls are made again rather than moved.
  BuildBars();
}

// Translates a key into a command code and sends it, so keys have no behaviour of their own apart
// from the configuration dialog. Keys not listed return untouched for others to handle.
void TWndLibro::KeyDown(WORD& key) {
  // GetKeyState sets the high bit while a key is held, which makes the value negative.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  int32_t code = 0;
  bool consume = true;
  switch (key) {
    case VK_ESCAPE: code = cmdShowBars; break;
    case VK_PRIOR: code = ctrl ? cmdPrevSection : cmdPrevPage; break;
    case VK_NEXT: code = ctrl ? cmdNextSection : cmdNextPage; break;
    case VK_BROWSER_BACK: code = cmdPrevPage; break;
    case VK_BROWSER_FORWARD: code = cmdNextPage; break;
    case VK_ADD:
    case VK_F8: code = cmdZoomIn; break;
    case VK_SUBTRACT:
    case VK_F7: code = cmdZoomOut; break;
    case VK_F1: code = cmdHelp; break;
    case VK_F3: code = cmdFitMode; break;
    case VK_F4:
      // Alt+F4 must leave with the key unchanged, or the form would not receive its close key.
      if (alt) return;  // the form's normal close
      code = cmdIndexArea;
      break;
    case VK_F5: code = cmdBars; break;
    case VK_F6: code = cmdZoomToggle; break;
    case VK_F9: code = cmdMagnifier; break;
    case VK_F11:
      code = cmdExamResult;
      // This key is passed on after its command has run, unlike most of the others.
      consume = false;
      break;
    case VK_F12:
      if (!ctrl) return;
      consume = false;
      RunConfigurationDialog(FMainForm);
      return;
    default: return;
  }
  // The key is cleared before the command is sent, so it already counts as used whatever the
  // command does.
  if (consume) key = 0;
  SendCommand(code, 0);
}

void TWndLibro::PlayClick() {
  // A sound file that could not be opened is remembered, so later clicks do not try the disk
  // again.
  if (!BookSettings().PlayClick || FClickSoundMissing) return;
  if (FClickSound.isEmpty()) {
    QFile file(ExpandExeRelativePath(QStringLiteral("Click.wav")));
    if (!file.open(QIODevice::ReadOnly)) {
      FClickSoundMissing = true;
      return;
    }
    // Read once and kept in a member. Asynchronous playing from memory returns at once and goes on
    // reading the buffer, so a local one would be freed while it is still heard.
    FClickSound = file.readAll();
  }
  PlaySoundW(FClickSound.constData(), static_cast<size_t>(FClickSound.size()), SND_MEMORY | SND_ASYNC | SND_NOWAIT);
}

// Call this after every change of the history or of the buttons. Either button may be null if the
// settings or the skin leave it out.
void TWndLibro::UpdateHistoryButtons() {
  if (FBackButton != nullptr) FBackButton->SetEnabled(FHistory->CanGoBack());
  if (FForwardButton != nullptr) FForwardButton->SetEnabled(FHistory->CanGoForward());
  if (FMainBar != nullptr) FMainBar->Invalidate(false);
}

// Stops what belongs to the page being left, its sound and an open Flash window, before the new
// page is shown. The history is not touched, so stepping back and forward can use this without
// adding entries.
bool TWndLibro::GoToPage(int pageCode, int scrollY) {
  ClearBackgroundAudio();
  if (FFlashForm != nullptr) FFlashForm->Close();
  if (FContent != nullptr) FContent->GotoPage(pageCode, 0, scrollY);
  return true;
}

int TWndLibro::GoToPageByAlias(const QString& alias, int scrollY) {
  TLstContent* view = PageView();
  // Code 0 stands for an unknown alias or a missing view; the page then stays, and the caller can
  // tell from the result.
  const int code = view != nullptr ? view->FindPageByAlias(alias) : 0;
  if (code != 0) GoToPage(code, scrollY);
  return code;
}

void TWndLibro::ShowFirstPage() {
  // Sent as a command rather than by calling GoToPage, so the visit is recorded in the history
  // like any other.
  if (FContentsPanel != nullptr) DispatchCommand(new TActionBase(this, cmdGotoPage, FContentsPanel->GetFirstCode(), 0));
  RefreshNavigator();
}

void TWndLibro::GoHome() {
  // Uses the panel's start code, which falls back to its first code when none is set.
  if (FContentsPanel != nullptr) DispatchCommand(new TActionBase(this, cmdGotoPage, FContentsPanel->GetStartCode(), 0));
  RefreshNavigator();
}

// Takes names and number from the contents panel, so it must run after that panel has learned of
// the new page.
void TWndLibro::RefreshNavigator() {
  if (FNavigator != nullptr && FContentsPanel != nullptr) {
    QString previous;
    QString next;
    QString current;
    int number = 0;
    FContentsPanel->GetSectionNames(previous, next, number, current);
    FNavigator->SetTopics(previous, next, number, current);
  }
  if (FMainBar != nullptr) FMainBar->Invalidate(false);
}

void TWndLibro::ToggleIndexPanel(TWndIndexer* panel) {
  if (panel == nullptr) return;
  // At most one index panel stays visible after opening one here: the others are hidden first.
  // Toggling the visible panel leaves the area empty.
  if (panel->Visible()) {
    panel->SetVisible(false);
  } else {
    for (TWndIndexer* other : {FContentsPanel, FExamPanel, FDictionaryPanel, FMediaPanel})
      if (other != nullptr && other != panel) other->SetVisible(false);
    panel->SetVisible(true);
  }
  AlignWindows();
}

bool TWndLibro::OpenElement(TActionBase* action) {
  // The sign of the parameter is a separate flag: -57 opens element 57 with Positive false, and 57
  // opens the same element with Positive true.
  const int code = static_cast<int>(std::llabs(static_cast<long long>(action->Param)));
  TConnection* connection = FProject != nullptr ? FProject->BookConnection() : nullptr;
  if (connection == nullptr) return false;
  TIBSQL* q = connection->GetQuery();
  // Closes the query on every way out, including the return for an unknown code and an exception
  // while the fields are read.
  struct TClose {
    TIBSQL* q;
    ~TClose() { SqlClose(*q); }
  } close{q};
  SqlOpenByInt(*q, QStringLiteral("SELECT tipo_elem, ruta, nombre, opciones FROM elemento WHERE codigo= :codigo"),
               QStringLiteral("codigo"), code);
  if (q->Eof()) return false;
  TElementOpenRequest request;
  request.Owner = FMainForm;
  request.Sender = action->Sender;
  request.Code = code;
  request.Type = SqlGetInt(*q, QStringLiteral("tipo_elem"));
  request.Path = SqlGetString(*q, QStringLiteral("ruta"));
  request.Name = SqlGetString(*q, QStringLiteral("nombre"));
  request.Options = SqlGetInt(*q, QStringLiteral("opciones"));
  request.Positive = action->Param > 0;
  // Everything needed has been copied into the request, so the query is closed before the opener
  // runs instead of being held open for as long as that takes.
  SqlClose(*q);
  RunElementOpener(request);
  return true;
}

// Serves method calls from page scripts. Names are compared in lower case, so the script's
// spelling does not matter; an unknown name does nothing and gives an empty value, and a missing
// argument counts as an empty one.
QVariant TWndLibro::ScriptCall(void*, const QString&, const QString& methodName, const QVariantList& arguments) {
  const QString name = methodName.toLower();
  const QVariant first = arguments.isEmpty() ? QVariant() : arguments.front();
  TLstContent* view = PageView();
  TPagina* page = view != nullptr ? view->GetPagina() : nullptr;
  if (name == u"findctrl") {
    // A typed null is returned, so the script receives an object value in both cases and can
    // compare it.
    if (page == nullptr) return QVariant::fromValue<TCtrlObject*>(nullptr);
    const QString wanted = first.toString();
    // Searches forwards, so the first control with the name is found; findbytype searches
    // backwards and gives the last element of its type.
    for (int i = 0; i < page->Count(); ++i)
      if (auto* control = dynamic_cast<TCtrlObject*>(page->GetItem(i)); control != nullptr && control->Name() == wanted)
        return QVariant::fromValue(control);
    return QVariant::fromValue<TCtrlObject*>(nullptr);
  }
  if (name == u"findbytype") {
    if (page == nullptr) return QVariant::fromValue<TCtrlObject*>(nullptr);
    const int type = first.toInt();
    for (int i = page->Count() - 1; i >= 0; --i)
      if (auto* element = dynamic_cast<TBookElement*>(page->GetItem(i)); element != nullptr && element->GetElementType() == type)
        return QVariant::fromValue<TCtrlObject*>(element);
    return QVariant::fromValue<TCtrlObject*>(nullptr);
  }
  if (name == u"nextpage") SendCommand(cmdNextPage, 0);
  else if (name == u"prevpage") SendCommand(cmdPrevPage, 0);
  else if (name == u"gotopage") {
    // The command carries the address of this local string, so it has to be handled before the
    // block ends. It is sent rather than queued for that reason.
    const QString alias = first.toString().toLower();
    SendCommand(cmdGotoAlias, reinterpret_cast<intptr_t>(&alias));
  } else if (name == u"showelement") {
    const QString alias = first.toString();
    SendCommand(cmdShowAlias, reinterpret_cast<intptr_t>(&alias));
  } else if (name == u"invalidate") {
    if (view != nullptr) view->PaintNow();
  }
  return QVariant();
}

void TWndLibro::PageShown(TActionBase* action) {
  // A panel that reacts to the page could cause the same command again; the flag ends such a round
  // at once.
  if (FSwitching) return;
  FSwitching = true;
  struct TClear {
    // Clears the flag even if a panel throws, since otherwise later page changes would be ignored.
    bool& flag;
    ~TClear() { flag = false; }
  } clear{FSwitching};
  // The panels are called directly. The contents panel marks its row here, and the navigator is
  // refreshed afterwards because it shows the number stored by that step.
  for (TWndBase* w : std::initializer_list<TWndBase*>{FContentsPanel, FMainBar, FToolPanel})
    if (w != nullptr) w->HandleCommand(action);
  RefreshNavigator();
}

// Made on first request, so a book without scripts does not pay for it. The handler holds this
// window's pointer, so the manager must not be used beyond the window's life.
TScriptManager* TWndLibro::ScriptManager() {
  if (!FScriptManager) {
    FScriptManager = std::make_unique<TScriptManager>();
    FScriptManager->SetCallHandler(
        [this](void* instance, const QString& className, const QString& methodName, const QVariantList& arguments) {
          return ScriptCall(instance, className, methodName, arguments);
        });
  }
  return FScriptManager.get();
}

void TWndLibro::HandleCommand(TActionBase* action) {
  if (action == nullptr) return;
  // A registered handler takes the command completely; the base class sees only the codes without
  // one.
  const auto it = Handlers().find(action->Code);
  if (it == Handlers().end()) {
    TWndBase::HandleCommand(action);
    return;
  }
  // A copy: a handler may register or withdraw handlers while it runs.
  const TBookCommandHandler handler = it->second;
  handler(*this, action);
}

// ---- The codes this unit carries out --------------------------------------------------------------------

namespace {

void GotoPageCommand(TWndLibro& book, TActionBase* action) {
  const int code = static_cast<int>(action->Param);
  // The value carries the scroll position, so the page can open at a given height.
  book.GoToPage(code, action->Value);
  // A code that names no page (no contents read) leaves the history as it is, and so does a page turn.
  if (code >= 1 && !book.Turning()) book.History()->Push(new THistoryItem(code, 0));
  book.UpdateHistoryButtons();
}

// Moves within the history and adds nothing to it, which keeps the forward entries in place. At
// either end there is no item, and neither the page nor the buttons change.
void HistoryStep(TWndLibro& book, bool forward) {
  book.PlayClick();
  THistoryItem* item = forward ? book.History()->Forward() : book.History()->Back();
  if (item != nullptr && book.GoToPage(item->PageCode, item->ScrollY)) {
    book.RefreshNavigator();
    book.UpdateHistoryButtons();
  }
}

void ZoomBy(TWndLibro& book, float delta) {
  TWndContent* content = book.Content();
  // The zoom stays fixed while the magnifier is active, as in the zoom toggle.
  if (content == nullptr || content->IsMagnifierActive()) return;
  const float zoom = content->GetZoom() + delta;
  // Only the lower end is limited here: 0.505 less one step gives 0.5, not 0.495.
  content->SetZoom(std::max(zoom, kZoomFloor));
}

}  // namespace

// A page turn goes through the contents panel, which asks for the page with command 111; a turn is not a
// step of the reader's own navigation, so it leaves the history as it is.
void TurnPage(TWndLibro& book, void (TWndIndexer::*step)()) {
  book.PlayClick();
  if (TWndIndexer* contents = book.ContentsPanel()) {
    // The flag is read by the page command that the step causes, so it must be set before the step
    // and holds just while the step runs. A page request handled after that would be recorded as a
    // normal visit.
    book.SetTurning(true);
    struct TDone {
      TWndLibro& book;
      // Clearing it in a destructor covers an exception too; a flag left set would stop the
      // history from growing.
      ~TDone() { book.SetTurning(false); }
    } done{book};
    (contents->*step)();
  }
  book.RefreshNavigator();
}

// Printing follows what the reader sees: with the dictionary panel open the dictionary is printed,
// otherwise the book, starting from the page shown. Page code 0 is passed when there is no page.
void TWndLibro::PrintPages() {
  if (FDictionaryPanel != nullptr && FDictionaryPanel->Visible()) {
    RunDictionaryPrint(FMainForm, FProject != nullptr ? FProject->BookConnection() : nullptr);
    return;
  }
  TLstContent* view = PageView();
  TPagina* page = view != nullptr ? view->GetPagina() : nullptr;
  RunBookPrint(FMainForm, FProject.get(), page != nullptr ? page->GetCode() : 0);
}

// Fills the table with the commands of this unit. A handler registered earlier for one of these
// codes is replaced, so a unit that wants to override one must register after this call.
void RegisterBookWindowCommands() {
  RegisterBookCommand(cmdHome, [](TWndLibro& book, TActionBase*) { book.GoHome(); });
  RegisterBookCommand(cmdPrintPages, [](TWndLibro& book, TActionBase*) { book.PrintPages(); });
  RegisterBookCommand(cmdNextPage, [](TWndLibro& book, TActionBase*) { TurnPage(book, &TWndIndexer::NextPage); });
  RegisterBookCommand(cmdPrevPage, [](TWndLibro& book, TActionBase*) { TurnPage(book, &TWndIndexer::PrevPage); });
  RegisterBookCommand(cmdNextSection, [](TWndLibro& book, TActionBase*) {
    TurnPage(book, &TWndIndexer::SelectNextSection);
  });
  RegisterBookCommand(cmdPrevSection, [](TWndLibro& book, TActionBase*) {
    TurnPage(book, &TWndIndexer::SelectPrevSection);
  });
  RegisterBookCommand(cmdPageShown, [](TWndLibro& book, TActionBase* action) { book.PageShown(action); });
  RegisterBookCommand(cmdTopicOpen, [](TWndLibro& book, TActionBase*) {
    // The skin or the settings may leave the navigator out, so it is tested; the bar is redrawn in
    // either case.
    if (book.Navigator() != nullptr) book.Navigator()->Open();
    book.MainBar()->Invalidate(false);
  });
  RegisterBookCommand(cmdTopicClose, [](TWndLibro& book, TActionBase*) {
    if (book.Navigator() != nullptr) book.Navigator()->Close();
    book.MainBar()->Invalidate(false);
  });
  RegisterBookCommand(cmdContentsPanel, [](TWndLibro& book, TActionBase*) { book.ToggleIndexPanel(book.ContentsPanel()); });
  RegisterBookCommand(cmdDictionaryPanel, [](TWndLibro& book, TActionBase*) {
    book.ToggleIndexPanel(book.DictionaryPanel());
  });
  RegisterBookCommand(cmdMediaPanel, [](TWndLibro& book, TActionBase*) { book.ToggleIndexPanel(book.MediaPanel()); });
  RegisterBookCommand(cmdExamPanel, [](TWndLibro& book, TActionBase*) { book.ToggleIndexPanel(book.ExamPanel()); });
  RegisterBookCommand(cmdIndexArea, [](TWndLibro& book, TActionBase*) {
    // Works on the panel area as a whole. If any panel is visible all are hidden; if none is, the
    // contents panel comes back, not the one that was open before.
    bool anyShown = false;
    for (TWndIndexer* p : {book.ContentsPanel(), book.ExamPanel(), book.DictionaryPanel(), book.MediaPanel()})
      if (p != nullptr && p->Visible()) anyShown = true;
    if (anyShown) {
      for (TWndIndexer* p : {book.ContentsPanel(), book.ExamPanel(), book.DictionaryPanel(), book.MediaPanel()})
        if (p != nullptr) p->SetVisible(false);
    } else if (book.ContentsPanel() != nullptr) {
      book.ContentsPanel()->SetVisible(true);
    }
    book.AlignWindows();
  });
  // Posted, not sent, so the window closes after this command has returned and no handler runs on
  // a destroyed window.
  RegisterBookCommand(cmdClose, [](TWndLibro& book, TActionBase*) { PostMessageW(book.GetHandle(), WM_CLOSE, 0, 0); });
  RegisterBookCommand(cmdMinimize, [](TWndLibro&, TActionBase*) { Application()->Minimize(); });
  RegisterBookCommand(cmdMail, [](TWndLibro&, TActionBase*) {
    OpenAddress(QStringLiteral("mailto:") + BookSettings().MailTo);
  });
  RegisterBookCommand(cmdHelp, [](TWndLibro& book, TActionBase*) {
    ShowHelp(book.MainForm() != nullptr ? book.MainForm()->Handle() : nullptr, 100);
  });
  RegisterBookCommand(cmdGotoPage, &GotoPageCommand);
  RegisterBookCommand(cmdOpenMedia, [](TWndLibro& book, TActionBase* action) { book.OpenElement(action); });
  RegisterBookCommand(cmdGotoAlias, [](TWndLibro& book, TActionBase* action) {
    const int code = book.GoToPageByAlias(ParamText(action), action->Value);
    // An unknown alias gives 0 and leaves the history alone. The scroll position goes to the page
    // but is not stored in the new entry.
    if (code != 0) book.History()->Push(new THistoryItem(code, 0));
    book.UpdateHistoryButtons();
  });
  RegisterBookCommand(cmdShowAlias, [](TWndLibro& book, TActionBase* action) {
    TLstContent* view = book.PageView();
    // The text is read before the parameter is overwritten with the element's code. The same
    // record then goes through the table again as an open command, so a replaced handler for that
    // code is respected. An unknown alias becomes code 0.
    action->Param = view != nullptr ? view->FindElementByAlias(ParamText(action)) : 0;
    action->Code = cmdOpenMedia;
    book.HandleCommand(action);
  });
  RegisterBookCommand(cmdHistoryForward, [](TWndLibro& book, TActionBase*) { HistoryStep(book, true); });
  RegisterBookCommand(cmdHistoryBack, [](TWndLibro& book, TActionBase*) { HistoryStep(book, false); });
  // An empty handler still counts as registered: the command ends here instead of going to the
  // base class, and a skin button with this code stays enabled.
  RegisterBookCommand(cmdNone, [](TWndLibro&, TActionBase*) {});
  RegisterBookCommand(cmdToolButton, [](TWndLibro& book, TActionBase* action) {
    auto* button = dynamic_cast<TActionToolBtn*>(action);
    // A button on the page does nothing while a popup or a Flash window is open, so a second one
    // cannot be stacked on it.
    if (button == nullptr || book.CurrentPopup() != nullptr || book.FlashForm() != nullptr) return;
    QString path;
    int options = 0;
    const int type = GetElementInfo(button->Element, path, options);
    // Element types with their own opener go there; the rest become a normal open command with the
    // button's element as code.
    const auto it = ButtonOpeners().find(type);
    if (it != ButtonOpeners().end()) {
      // Copied for the same reason as in HandleCommand: the opener may change the table while it
      // runs.
      const TElementButtonOpener opener = it->second;
      opener(book, action, button->Element);
      return;
    }
    action->Code = cmdOpenMedia;
    action->Param = button->Element;
    book.OpenElement(action);
  });
  RegisterBookCommand(cmdExamResult, [](TWndLibro& book, TActionBase*) {
    TLstContent* view = book.PageView();
    // The plug-in is loaded when the command is first needed; without it or without a page view
    // the command ends quietly.
    if (view == nullptr || !LoadExamResultPlugin()) return;
    TPagina* page = view->GetPagina();
    RestoreExamResult(book.MainForm(), page != nullptr ? page->GetCode() : 0, [view](const char16_t* answers) {
      view->RestoreAnswers(QString::fromUtf16(answers));
    });
  });
  RegisterBookCommand(cmdLinkUrl, [](TWndLibro&, TActionBase* action) {
    if (auto* link = dynamic_cast<TActionLinkUrl*>(action)) OpenAddress(link->Url);
  });
  RegisterBookCommand(cmdLogo, [](TWndLibro&, TActionBase*) { OpenAddress(BookSettings().LogoToUrl); });
  RegisterBookCommand(cmdLastRead, [](TWndLibro& book, TActionBase* action) {
    // Turned into a page command and sent through the table, so the visit enters the history.
    // Without a content window the code is 0, which is not recorded.
    action->Code = cmdGotoPage;
    action->Param = book.Content() != nullptr ? book.Content()->GetLastVisitedPage() : 0;
    book.HandleCommand(action);
  });
  RegisterBookCommand(cmdFindText, [](TWndLibro&, TActionBase*) {});
  RegisterBookCommand(cmdNoteMode, [](TWndLibro& book, TActionBase*) {
    if (book.Content() != nullptr) book.Content()->SetToolMode(cmdNoteMode);
  });
  RegisterBookCommand(cmdReadingPointMode, [](TWndLibro& book, TActionBase*) {
    if (book.Content() != nullptr) book.Content()->SetToolMode(cmdReadingPointMode);
  });
  RegisterBookCommand(cmdMagnifier, [](TWndLibro& book, TActionBase*) {
    TWndContent* content = book.Content();
    if (content == nullptr) return;
    // The zoom returns to 1.0 whether the magnifier is being shown or hidden, and before the
    // switch, because the zoom commands do nothing while it is active.
    content->SetZoom(1.0F);
    content->ShowMagnifier(!content->IsMagnifierActive());
  });
  RegisterBookCommand(cmdBars, [](TWndLibro& book, TActionBase*) {
    // Each bar is switched by its own state, so if just one is visible they change places. The
    // show command sets both to visible regardless.
    book.MainBar()->SetVisible(!book.MainBar()->Visible());
    book.ToolPanel()->SetVisible(!book.ToolPanel()->Visible());
    book.AlignWindows();
  });
  RegisterBookCommand(cmdZoomToggle, [](TWndLibro& book, TActionBase*) {
    TWndContent* content = book.Content();
    if (content == nullptr || content->IsMagnifierActive()) return;
    // A zoom reached by steps of 0.01 is 1.0 within rounding.
    content->SetZoom(std::fabs(content->GetZoom() - 1.0F) <= 0.001F ? kZoomLarge : 1.0F);
  });
  // Both directions share one routine and differ in the sign of the step, so the limit and the
  // magnifier test apply to both.
  RegisterBookCommand(cmdZoomIn, [](TWndLibro& book, TActionBase*) { ZoomBy(book, kZoomStep); });
  RegisterBookCommand(cmdZoomOut, [](TWndLibro& book, TActionBase*) { ZoomBy(book, -kZoomStep); });
  RegisterBookCommand(cmdShowBars, [](TWndLibro& book, TActionBase*) {
    book.MainBar()->SetVisible(true);
    book.ToolPanel()->SetVisible(true);
    book.AlignWindows();
  });
  RegisterBookCommand(cmdFitMode, [](TWndLibro& book, TActionBase*) {
    TWndContent* content = book.Content();
    if (content == nullptr) return;
    // Goes through the modes 0 to 3 and back: from 3 the sum is 4, and the remainder is 0.
    const int mode = (content->GetFitMode() + 1) % 4;
    content->SetFitMode(mode);
    // The text keys are shifted by one against the modes: mode 0 uses the key ending in 3, and
    // mode 1 the key ending in 0. Sorting this list would show the wrong names.
    static const char16_t* const keys[] = {u"PageStretch3", u"PageStretch0", u"PageStretch1", u"PageStretch2"};
    const QString text = LanguageText(QString::fromUtf16(keys[mode]));
    const TPoint at = CursorPosition();
    // A square of 20 pixels around the pointer is handed over with the tip, centred on the place
    // where it appears.
    const TRect follow{at.X - 10, at.Y - 10, at.X + 10, at.Y + 10};
    ShowToolTipAt(&book, at, &follow, text);
  });
}
