// TWndLibro: the book window, the reader's whole working surface. It wraps the main form's native window
// and arranges in it, as child windows, the content window with the book's page view, the index panels at
// the side, the main bar along the bottom and the tool panel at the other side (mirrored when the book
// reads right to left). It builds the drawn buttons of both bars from the skin, maps keys to commands and
// carries out every command that reaches it: its HandleCommand is the viewer's command dispatcher.
//
// The dispatcher is a table of handlers by command code. The codes this unit carries out are registered by
// RegisterBookWindowCommands; the unit that builds a window registers the codes that open it (one
// RegisterBookCommand call at start-up). A code without a handler goes to the base window handling, which
// has no parent to pass it to: the record simply ends. The bars show the button of a code without a
// handler disabled.
//
// Coordinates: the main form's client pixels. Ownership: the child windows belong to the window framework
// (they go with the book window); the history, the book project and the click sound are the book window's.
// One book window exists per process (BookWindow()).
#pragma once

#include "shell/WndContainer.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>

class TBookProject;
class TCustomForm;
class TCtrlButton;
class TCtrlContent;
class THistoryList;
class TLstContent;
class TScriptManager;
class TWndContent;
class TWndIndexer;
class TWndPanel;
class TWndLibro;

// Command codes of the book window's own.
constexpr int32_t cmdClose = 100;
constexpr int32_t cmdMinimize = 101;
constexpr int32_t cmdHome = 103;
constexpr int32_t cmdMail = 104;
constexpr int32_t cmdHelp = 110;
constexpr int32_t cmdGotoAlias = 117;
constexpr int32_t cmdShowAlias = 118;
constexpr int32_t cmdNextPage = 119;
constexpr int32_t cmdPrevPage = 120;
constexpr int32_t cmdHistoryForward = 121;
constexpr int32_t cmdHistoryBack = 122;
constexpr int32_t cmdContentsPanel = 125;
constexpr int32_t cmdDictionaryPanel = 126;
constexpr int32_t cmdMediaPanel = 127;
constexpr int32_t cmdExamPanel = 128;
constexpr int32_t cmdNone = 131;
constexpr int32_t cmdIndexArea = 139;
constexpr int32_t cmdExamResult = 143;
constexpr int32_t cmdSkin = 144;
constexpr int32_t cmdLogo = 146;
constexpr int32_t cmdNextSection = 200;
constexpr int32_t cmdPrevSection = 201;
constexpr int32_t cmdLastRead = 300;
constexpr int32_t cmdFindText = 301;
constexpr int32_t cmdNoteMode = 350;
constexpr int32_t cmdReadingPointMode = 351;
constexpr int32_t cmdPrintPages = 352;
constexpr int32_t cmdMagnifier = 400;
constexpr int32_t cmdBars = 401;
constexpr int32_t cmdZoomToggle = 402;
constexpr int32_t cmdZoomIn = 403;
constexpr int32_t cmdZoomOut = 404;
constexpr int32_t cmdShowBars = 405;
constexpr int32_t cmdFitMode = 406;

// One handler of the dispatcher: it carries out the record and may rewrite its code and parameter and
// hand it to the dispatcher again (TWndLibro::HandleCommand); it never frees the record.
using TBookCommandHandler = std::function<void(TWndLibro& book, TActionBase* action)>;
// Registers (or replaces; null withdraws) the handler of a code.
void RegisterBookCommand(int32_t code, TBookCommandHandler handler);
bool IsBookCommandRegistered(int32_t code);
// The codes this unit carries out (see the table in WndLibro.cpp).
void RegisterBookWindowCommands();

// How a command 134 (a paragraph's element button) opens an element of a type that has a window of its
// own for it (pictures and Flash films, placed at the pointer); registered by the unit that builds it.
// The other types, and these while unregistered, open as command 115 does.
using TElementButtonOpener = std::function<void(TWndLibro& book, TActionBase* action, int elementCode)>;
void RegisterElementButtonOpener(int elementType, TElementButtonOpener opener);

class TWndLibro : public TWndBase {
 public:
  // Wraps the main form's native window (the form keeps it); takes "DefBiDiMode" as its reading order.
  explicit TWndLibro(TCustomForm* mainForm);
  ~TWndLibro() override;

  QString GetClassName() const override;

  // Takes the book project (its two connections); freed with the book window.
  void SetProject(std::unique_ptr<TBookProject> project);
  TBookProject* Project() const { return FProject.get(); }

  // Builds the children: bars, panels, the content window and its page view.
  void Start();
  // (Re)builds every drawn control of the main bar and the tool panel from the skin.
  void BuildBars();
  // The base resize, then the bars again.
  void Resize(int width, int height) override;
  void HandleCommand(TActionBase* action) override;
  // The main form's keys; a key it uses is set to 0.
  void KeyDown(WORD& key) override;

  // Plays "Click.wav" of the program folder when "PlayClick" is on.
  void PlayClick();
  void UpdateHistoryButtons();
  // Frees the sounds of the page and the floating Flash form, then shows the page (nothing for a code below
  // 1 or the page already shown). True.
  bool GoToPage(int pageCode, int scrollY);
  // The page of the alias, shown; 0 when the alias is unknown.
  int GoToPageByAlias(const QString& alias, int scrollY);
  void ShowFirstPage();
  void GoHome();
  void RefreshNavigator();
  void ToggleIndexPanel(TWndIndexer* panel);
  // Command 352: the dictionary printing form while the dictionary panel is shown, else the page printing
  // form over the book with the current page checked and the footer lines of the settings.
  void PrintPages();
  // Command 123: the contents panel, the main bar and the tool panel learn which page is shown.
  void PageShown(TActionBase* action);
  // Opens the element whose code is the absolute value of the record's parameter with the opener of its
  // type; false when there is no such element.
  bool OpenElement(TActionBase* action);
  // The answer to the script functions that the script manager leaves to the book window.
  QVariant ScriptCall(void* instance, const QString& className, const QString& methodName,
                      const QVariantList& arguments);
  // The manager of named scripts, made on first use with ScriptCall as its call handler.
  TScriptManager* ScriptManager();

  // ---- Parts, for the dispatcher's handlers and the tests ----
  TCustomForm* MainForm() const { return FMainForm; }
  TWndContent* Content() const { return FContent; }
  TLstContent* PageView() const;
  TWndPanel* MainBar() const { return FMainBar; }
  TWndPanel* ToolPanel() const { return FToolPanel; }
  TWndIndexer* ContentsPanel() const { return FContentsPanel; }
  TWndIndexer* ExamPanel() const { return FExamPanel; }
  TWndIndexer* DictionaryPanel() const { return FDictionaryPanel; }
  TWndIndexer* MediaPanel() const { return FMediaPanel; }
  TCtrlContent* Navigator() const { return FNavigator; }
  THistoryList* History() const { return FHistory.get(); }
  TCtrlButton* BackButton() const { return FBackButton; }
  TCtrlButton* ForwardButton() const { return FForwardButton; }
  // The single floating windows that other units make and forget again.
  TWndBase* CurrentPopup() const { return FCurrentPopup; }
  void SetCurrentPopup(TWndBase* popup) { FCurrentPopup = popup; }
  TCustomForm* FlashForm() const { return FFlashForm; }
  void SetFlashForm(TCustomForm* form) { FFlashForm = form; }
  bool Switching() const { return FSwitching; }
  // A page turn (page buttons, keys, sections) is under way: the page it reaches is not a history entry.
  bool Turning() const { return FTurning; }
  void SetTurning(bool turning) { FTurning = turning; }

 private:
  // The contents panel's width (140 without a contents panel).
  int ContentsPanelWidth() const;
  void BuildToolPanel();
  void BuildMainBar(bool navigatorOpen);
  // A skin button on a bar, enabled only when its command has a handler (and enabled says so).
  TCtrlButton* AddSkinButton(TWndPanel* bar, const QString& name, bool enabled);

  TCustomForm* FMainForm;
  bool FSwitching = false;
  bool FTurning = false;
  TWndContent* FContent = nullptr;
  TWndIndexer* FContentsPanel = nullptr;
  TWndIndexer* FExamPanel = nullptr;
  TWndIndexer* FDictionaryPanel = nullptr;
  TWndIndexer* FMediaPanel = nullptr;
  TWndPanel* FMainBar = nullptr;
  TWndPanel* FToolPanel = nullptr;
  TCtrlContent* FNavigator = nullptr;
  std::unique_ptr<THistoryList> FHistory;
  TCtrlButton* FBackButton = nullptr;
  TCtrlButton* FForwardButton = nullptr;
  TCtrlButton* FPagePrevButton = nullptr;
  TCtrlButton* FPageNextButton = nullptr;
  TWndBase* FCurrentPopup = nullptr;
  TCustomForm* FFlashForm = nullptr;
  QByteArray FClickSound;
  bool FClickSoundMissing = false;
  std::unique_ptr<TScriptManager> FScriptManager;
  std::unique_ptr<TBookProject> FProject;
};

// The process-wide book window, or null.
TWndLibro* BookWindow();
void SetBookWindow(TWndLibro* window);
