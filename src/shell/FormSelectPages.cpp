/*
 * Lets the reader choose pages in a check-box tree, then turns the checks into contents rows or a
 * file of page codes. The tree's check states carry the choice: the buttons, the pop-up menu and
 * an opened file write them, closing and saving read them. Placing is held back until
 * ControlsMade; after that each Resize places the tree, calls LayoutControls and mirrors last. The
 * project and the contents panel come from outside, the tree is built on show, and the panel's
 * rows are rebuilt on close.
 */
#include "shell/FormSelectPages.h"

#include "common/Utils.h"
#include "page/CtrlCommon.h"
#include "page/BookNodeData.h"
#include "page/BookPage.h"
#include "page/BookProject.h"
#include "page/BookTreeView.h"
#include "page/ListIndex.h"
#include "page/LstContent.h"
#include "platform/rtl/Classes.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/BookSettings.h"
#include "shell/WndIndexer.h"

#include <QDir>
#include <QFileInfo>

#include <unordered_map>
#include <vector>


namespace {

constexpr int kStatusHeight = 19;
constexpr int kToolHeight = 26;
// Codes read from a selection file at a time.
constexpr int kCodeBlock = 4096;

// Low byte first whatever the machine's own order: 0xA1B2C3D4 is stored as D4 C3 B2 A1. The caller
// must supply four writable bytes.
void PutInt32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
uint32_t GetInt32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

// A control's distance from the left edge becomes its distance from the right: in a parent 500
// wide, one at 10 with width 60 goes to 430. A second run would put everything back, so each run
// needs a fresh placing before it.
void MirrorControls(TWinControl* parent) {
  const int width = parent->ClientWidth();
  for (TWinControl* c : parent->Controls()) {
    c->SetBounds(width - c->Left() - c->Width(), c->Top(), c->Width(), c->Height());
    // Into the forms' own boxes only: a page view or a tree places what it holds itself.
    if (dynamic_cast<TGroupBox*>(c) != nullptr) MirrorControls(c);
  }
}

// ---- TFormSelectBasePages ----

TFormSelectBasePages::TFormSelectBasePages(TComponent* owner) : TForm(owner) {
  SetCaption(QStringLiteral("Selection of book pages"));
  SetBorderIcons(biSystemMenu | biMaximize);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientWidth(532);
  SetClientHeight(543);
  VirtualTree = new TFrameBookTreeView(this);
  VirtualTree->SetParent(this);
  StatusBar = new TLabel(this);
  StatusBar->SetParent(this);
  FMirrored = ApplicationHost().RightToLeftReading();
}

TFormSelectBasePages::~TFormSelectBasePages() {
  // The tree outlives the form's own fields: it calls the form no more.
  Tree()->OnChecked = nullptr;
  Tree()->OnFocusChanged = nullptr;
  Tree()->OnNodeMouseUp = nullptr;
}

void TFormSelectBasePages::SetProject(TBookProject* project) {
  FProject = project;
  VirtualTree->Connection = GetBookConnection();
}

TConnection* TFormSelectBasePages::GetBookConnection() const {
  return FProject != nullptr ? FProject->BookConnection() : nullptr;
}

TConnection* TFormSelectBasePages::GetUserConnection() const {
  return FProject != nullptr ? FProject->UserConnection() : nullptr;
}

TBasicNodeData* TFormSelectBasePages::GetNodeData(PVirtualNode node) const {
  return node != nullptr ? VirtualTree->GetNodeData(node) : nullptr;
}

TVirtualStringTree* TFormSelectBasePages::Tree() const { return VirtualTree->TreeView; }

// Setting a size during construction can already call Resize, before the derived form's controls
// exist. The flag holds placing back until then, and the call here makes up for what was skipped.
void TFormSelectBasePages::ControlsMade() {
  FControlsMade = true;
  Resize();
}

void TFormSelectBasePages::Resize() {
  TForm::Resize();
  if (!FControlsMade) return;
  const int w = ClientWidth();
  const int h = ClientHeight();
  StatusBar->SetBounds(0, h - kStatusHeight, w, kStatusHeight);
  // FTreeWidth keeps the wanted width and just the placed one is cut: with 361 wanted and a window
  // 300 wide the tree gets 300, and 361 again once there is room.
  VirtualTree->SetBounds(0, 0, std::min(FTreeWidth, w), std::max(0, h - kStatusHeight));
  LayoutControls();
  // Has to come last, as everything before it is placed from left to right. Since each resize sets
  // those positions anew, the flips do not add up.
  if (FMirrored) MirrorControls(this);
}

// ---- TFormSelectContent ----

TFormSelectContent::TFormSelectContent(TComponent* owner) : TFormSelectBasePages(owner) {
  SetCaption(QStringLiteral("Content selection"));
  SetPosition(TPosition::poScreenCenter);
  FTreeWidth = 361;
  VirtualTree->IncludePages = true;
  VirtualTree->CheckRootAndBooks = true;
  VirtualTree->CheckSections = true;
  VirtualTree->CheckPages = true;
  Tree()->SetMultiSelect(true);
  Tree()->OnFocusChanged = [this](TVirtualStringTree*, PVirtualNode node) { VirtualTreeTreeViewFocusChanged(node); };

  auto button = [this](const QString& caption, const QString& hint, std::function<void()> click) {
    auto* b = new TButton(this);
    b->SetParent(this);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->OnClick = [click = std::move(click)](TWinControl*) { click(); };
    return b;
  };
  BtnCheckAll = button(QStringLiteral("All"), QStringLiteral("Mark all"), [this] { CmdCheckAllClick(); });
  BtnUncheckAll = button(QStringLiteral("None"), QStringLiteral("Unmark all"), [this] { CmdUncheckAllClick(); });
  BtnCheckSelect = button(QStringLiteral("Mark"), QStringLiteral("Mark the selection"), [this] { CmdCheckSelectionClick(); });
  BtnUncheckSelect =
      button(QStringLiteral("Unmark"), QStringLiteral("Unmark the selection"), [this] { CmdUncheckSelectionClick(); });
  BtnOpen = button(QStringLiteral("Open"), QStringLiteral("Open"), [this] { BtnOpenClick(); });
  BtnSave = button(QStringLiteral("Save"), QStringLiteral("Save"), [this] { BtnSaveClick(); });
  BtnOpenBook = button(QStringLiteral("Book"), QStringLiteral("Open the book"), [this] { BtnOpenBookClick(); });

  PopupMenu = new TPopupMenu(this);
  PopupMenu->Add(QStringLiteral("Mark the selection"), [this](TMenuItem*) { CmdCheckSelectionClick(); });
  PopupMenu->Add(QStringLiteral("Unmark the selection"), [this](TMenuItem*) { CmdUncheckSelectionClick(); });
  PopupMenu->Add(QStringLiteral("-"));
  PopupMenu->Add(QStringLiteral("Mark all"), [this](TMenuItem*) { CmdCheckAllClick(); });
  PopupMenu->Add(QStringLiteral("Unmark all"), [this](TMenuItem*) { CmdUncheckAllClick(); });
  Tree()->PopupMenu = PopupMenu;

  const QString filter = QStringLiteral("Book index (*.idx)|*.idx|All files (*.*)|*.*");
  OpenDialog = new TOpenDialog(this);
  OpenDialog->Filter = filter;
  OpenDialog->Options = ofPathMustExist | ofFileMustExist;
  SaveDialog = new TSaveDialog(this);
  SaveDialog->Filter = filter;
  SaveDialog->Options = ofOverwritePrompt;

  Preview = new TLstContent(this);
  Preview->SetPagina(std::make_unique<TPagina>());
  Preview->SetBookPageSize(BookSettings().PageViewWidth, BookSettings().PageViewHeight);
  Preview->SetParent(this);
  Preview->SetVisible(false);
  Splitter = new TSplitter(this);
  Splitter->SetParent(this);
  Splitter->SetControl(VirtualTree);
  // The dragged width must be stored before Resize, which would otherwise set the tree back to the
  // old one.
  Splitter->OnMoved = [this](TSplitter*) {
    FTreeWidth = VirtualTree->Width();
    Resize();
  };

  OnShow = [this](TCustomForm*) { FormShow(); };
  OnClose = [this](TCustomForm*, TCloseAction&) { FormClose(); };
  SetClientWidth(923);
  SetClientHeight(587);
  ControlsMade();
}

TFormSelectContent::~TFormSelectContent() { Tree()->PopupMenu = nullptr; }

void TFormSelectContent::LayoutControls() {
  const int treeWidth = std::min(FTreeWidth, ClientWidth());
  const int bodyHeight = std::max(0, ClientHeight() - kStatusHeight);
  Splitter->SetBounds(treeWidth, 0, Splitter->Width(), bodyHeight);
  const int left = treeWidth + Splitter->Width();
  const int width = std::max(0, ClientWidth() - left);
  int x = left + 2;
  // A null entry is a gap of 8 between groups. Buttons are 60 wide and step by 62, so counted from
  // the splitter's right edge they start at 2, 64, 134, 196, 266, 328 and 398.
  for (TButton* b : std::initializer_list<TButton*>{BtnCheckAll, BtnUncheckAll, nullptr, BtnCheckSelect, BtnUncheckSelect, nullptr, BtnOpen, BtnSave,
                     nullptr, BtnOpenBook}) {
    if (b == nullptr) {
      x += 8;
      continue;
    }
    b->SetBounds(x, 2, 60, kToolHeight - 4);
    x += 62;
  }
  Preview->SetBounds(left, kToolHeight, width, std::max(0, ClientHeight() - kToolHeight - kStatusHeight));
}

void TFormSelectContent::FormShow() {
  VirtualTree->BuildTree(false);
}

// Replaces the panel's rows with the present choice on each close, and does nothing without a
// panel. The root gets no row of its own: its children start at level 0.
void TFormSelectContent::FormClose() {
  if (ContentsPanel == nullptr) return;
  FLevel = 0;
  ContentsPanel->Rows()->Clear(true);
  TVirtualStringTree* tree = Tree();
  if (PVirtualNode root = tree->GetFirst())
    for (PVirtualNode n = tree->GetFirstChild(root); n != nullptr; n = tree->GetNextSibling(n)) AddRows(n);
  ContentsPanel->RefreshRows();
}

// Goes depth first, a parent before its children, so order and level together describe the
// hierarchy: a page in a section of a book gets level 2.
void TFormSelectContent::AddRows(PVirtualNode node) {
  TVirtualStringTree* tree = Tree();
  // Leaving here drops the whole branch. A partly checked node is not unchecked, so it keeps its
  // row above the checked pages under it; a node without a check box passes too.
  if (tree->CheckType(node) != TCheckType::ctNone && tree->CheckState(node) == TCheckState::csUncheckedNormal) return;
  auto* data = GetNodeData(node);
  auto row = std::make_unique<TIndexRow>();
  const auto* book = dynamic_cast<const TBaseBookNode*>(data);
  const bool page = data != nullptr && data->NodeType == ntPage;
  row->SetRow(page ? data->Code : 0, FLevel, data != nullptr ? data->Caption : QString(),
              book != nullptr ? book->NumberText : QString());
  if (book != nullptr) row->Extra = book->Style;
  row->Expanded = FLevel == 0;
  ContentsPanel->Rows()->Add(std::move(row));
  // The level is a member shared by the whole recursion, so each raise needs its drop below. The
  // early return comes before the raise and leaves it balanced.
  ++FLevel;
  for (PVirtualNode child = tree->GetFirstChild(node); child != nullptr; child = tree->GetNextSibling(child))
    AddRows(child);
  --FLevel;
}

void TFormSelectContent::CmdCheckAllClick() {
  TVirtualStringTree* tree = Tree();
  if (PVirtualNode root = tree->GetFirst())
    for (PVirtualNode n = tree->GetFirstChild(root); n != nullptr; n = tree->GetNextSibling(n))
      tree->SetCheckState(n, TCheckState::csCheckedNormal);
}

void TFormSelectContent::CmdUncheckAllClick() {
  TVirtualStringTree* tree = Tree();
  if (PVirtualNode root = tree->GetFirst())
    for (PVirtualNode n = tree->GetFirstChild(root); n != nullptr; n = tree->GetNextSibling(n))
      tree->SetCheckState(n, TCheckState::csUncheckedNormal);
}

void TFormSelectContent::CmdCheckSelectionClick() {
  TVirtualStringTree* tree = Tree();
  for (PVirtualNode n : tree->SelectedNodes()) tree->SetCheckState(n, TCheckState::csCheckedNormal);
}

void TFormSelectContent::CmdUncheckSelectionClick() {
  TVirtualStringTree* tree = Tree();
  for (PVirtualNode n : tree->SelectedNodes()) tree->SetCheckState(n, TCheckState::csUncheckedNormal);
}

void TFormSelectContent::BtnOpenBookClick() { Close(); }

void TFormSelectContent::VirtualTreeTreeViewFocusChanged(PVirtualNode node) {
  const TBasicNodeData* data = GetNodeData(node);
  // A null node has null data and ends in the else branch, as do books, sections and pages without
  // a positive code.
  if (data != nullptr && data->NodeType == ntPage && data->Code > 0) {
    Preview->ShowPage(data->Code, 0);
    Preview->SetVisible(true);
    Preview->Repaint();
  } else {
    Preview->ClearContent();
    Preview->SetVisible(false);
  }
}

void TFormSelectContent::BtnSaveClick() {
  SaveDialog->InitialDir = BookSettings().IndexFolder;
  if (!SaveDialog->Execute(Handle())) return;
  QFileInfo info(SaveDialog->FileName);
  // The last suffix gives way to .idx: "unit.txt" becomes "unit.idx" and "unit.1.txt" becomes
  // "unit.1.idx".
  const QString name = QFileInfo(info.dir(), info.completeBaseName() + QStringLiteral(".idx")).filePath();
  SaveSelection(name);
}

// The whole file is put together in memory before it is created. Three checked pages give 16
// bytes; none gives the 4-byte magic alone, which OpenSelection accepts as an empty choice.
void TFormSelectContent::SaveSelection(const QString& fileName) {
  std::vector<uint8_t> bytes(4);
  PutInt32(bytes.data(), kSelectionFileMagic);
  TVirtualStringTree* tree = Tree();
  for (PVirtualNode n = tree->GetFirstChecked(); n != nullptr; n = tree->GetNextChecked(n)) {
    const TBasicNodeData* data = GetNodeData(n);
    // Checked books and sections are left out, because OpenSelection looks the codes up among page
    // nodes, where another kind of code could match the wrong one.
    if (data == nullptr || data->NodeType != ntPage) continue;
    bytes.resize(bytes.size() + 4);
    PutInt32(bytes.data() + bytes.size() - 4, uint32_t(data->Code));
  }
  TFileStream file(fileName, fmCreate);
  file.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  BookSettings().IndexFolder = QFileInfo(fileName).absolutePath();
}

void TFormSelectContent::BtnOpenClick() {
  OpenDialog->InitialDir = BookSettings().IndexFolder;
  if (!OpenDialog->Execute(Handle())) return;
  if (!OpenSelection(OpenDialog->FileName))
    ShowMessageBox(GetLanguageText(QStringLiteral("InvalidFileFormat")), GetLanguageText(QStringLiteral("DialogError")),
                   MB_OK | MB_ICONERROR);
}

// Checks the file, clears the tree, gathers the matching nodes and checks them at the end. The
// folder is remembered before the file is read, so it changes even when the result is false.
bool TFormSelectContent::OpenSelection(const QString& fileName) {
  BookSettings().IndexFolder = QFileInfo(fileName).absolutePath();
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  uint8_t magic[4];
  if (file.Read(magic, 4) < 4 || GetInt32(magic) != kSelectionFileMagic) return false;

  TVirtualStringTree* tree = Tree();
  // Comes after the magic was accepted, so a refused file leaves the checks alone. No other line
  // here unchecks a node: the rest depends on the tree handing this state down.
  if (PVirtualNode first = tree->GetFirst()) tree->SetCheckState(first, TCheckState::csUncheckedNormal);
  // Whole division drops a partial code at the end, and the 1 stands for the magic: 18 bytes give
  // 4 - 1 = 3 codes.
  const int64_t count = file.GetSize() / 4 - 1;
  if (count <= 0) return true;

  // The book's pages by code; the file's codes are read a block at a time and looked up.
  std::unordered_map<int32_t, std::vector<PVirtualNode>> pages;
  for (PVirtualNode n = tree->GetFirst(); n != nullptr; n = tree->GetNext(n)) {
    const TBasicNodeData* data = GetNodeData(n);
    if (data != nullptr && data->NodeType == ntPage) pages[data->Code].push_back(n);
  }
  std::vector<PVirtualNode> found;
  std::vector<uint8_t> block(size_t(kCodeBlock) * 4);
  for (int64_t done = 0; done < count;) {
    // The last block is cut to what is left: 10000 codes are read as 4096, 4096 and 1808.
    const int64_t want = std::min<int64_t>(kCodeBlock, count - done);
    if (file.Read(block.data(), want * 4) != want * 4) return true;  // the file changed under us: check nothing
    for (int64_t i = 0; i < want; ++i) {
      // The cast gives the stored bits their sign back, so FF FF FF FF is looked up as -1. Codes
      // this book does not have are skipped.
      const auto it = pages.find(int32_t(GetInt32(block.data() + i * 4)));
      if (it == pages.end()) continue;
      found.insert(found.end(), it->second.begin(), it->second.end());
      // With the code gone, a repeat in the file finds nothing, so no node enters the list twice.
      // The nodes are copied first, since erasing invalidates the iterator.
      pages.erase(it);
    }
    done += want;
  }
  // Checks wait until every block has been read, which is why the short read above can return with
  // none set.
  for (PVirtualNode n : found) tree->SetCheckState(n, TCheckState::csCheckedNormal);
  return true;
}
