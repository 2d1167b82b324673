// The forms on which the reader ticks pages of the book in the book tree (books, sections and pages with
// check boxes): TFormSelectBasePages, the tree and a status line, is the base of the printing form and of
// TFormSelectContent, which chooses the pages the contents panel lists and saves or opens that choice as a
// selection file.
//
// Selection files (".idx"): the 32-bit value 0xA1B2C3D4, then the codes of the checked pages as signed
// 32-bit numbers, all little-endian, in the tree's order; bytes after the last whole code are ignored.
// The folder of the last file opened or saved is the setting "IndexFolder". Opening checks the tree's pages whose codes the file holds; the codes are read in blocks and matched
// against the tree's pages, so a huge file costs no more memory than the book's own pages.
#pragma once

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vtrees/VirtualTrees.h"

#include <QString>

#include <memory>

class TBasicNodeData;
class TBookProject;
class TButton;
class TConnection;
class TFrameBookTreeView;
class TLabel;
class TLstContent;
class TOpenDialog;
class TPopupMenu;
class TWndIndexer;

constexpr uint32_t kSelectionFileMagic = 0xA1B2C3D4u;

// Flips the controls inside the parent (and inside its group boxes) left for right, for a form that reads
// right to left. Run after the controls were placed.
void MirrorControls(TWinControl* parent);

class TFormSelectBasePages : public TForm {
 public:
  explicit TFormSelectBasePages(TComponent* owner);
  ~TFormSelectBasePages() override;

  // Stores the project (not owned) and gives its book connection to the tree.
  virtual void SetProject(TBookProject* project);
  virtual TConnection* GetBookConnection() const;
  virtual TConnection* GetUserConnection() const;
  // The node's data (null for none).
  TBasicNodeData* GetNodeData(PVirtualNode node) const;
  TVirtualStringTree* Tree() const;

  TFrameBookTreeView* VirtualTree = nullptr;  // owned through the component tree
  TLabel* StatusBar = nullptr;

 protected:
  void Resize() override;
  // Places the controls right of the tree; the base places the tree and the status line.
  virtual void LayoutControls() {}
  // Called at the end of a form's constructor: from then on a resize places the controls.
  void ControlsMade();

  TBookProject* FProject = nullptr;
  int FTreeWidth = 300;
  bool FMirrored = false;
  bool FControlsMade = false;
};

// The content selection: which pages the contents panel lists.
class TFormSelectContent : public TFormSelectBasePages {
 public:
  explicit TFormSelectContent(TComponent* owner);
  ~TFormSelectContent() override;

  void FormShow();
  void FormClose();
  void CmdCheckAllClick();
  void CmdUncheckAllClick();
  void CmdCheckSelectionClick();
  void CmdUncheckSelectionClick();
  void BtnSaveClick();
  void BtnOpenClick();
  void BtnOpenBookClick();
  void VirtualTreeTreeViewFocusChanged(PVirtualNode node);
  // Adds the node's row and its children's to the contents panel, unless its check box is unchecked.
  void AddRows(PVirtualNode node);

  // Writes the checked pages' codes to the file (as BtnSaveClick does once the name is chosen).
  void SaveSelection(const QString& fileName);
  // Opens a selection file (as BtnOpenClick does once the name is chosen): false, with nothing changed,
  // when it is no selection file (the caller shows the box).
  bool OpenSelection(const QString& fileName);

  TWndIndexer* ContentsPanel = nullptr;  // not owned; set before showing the form
  TLstContent* Preview = nullptr;        // owned
  TSplitter* Splitter = nullptr;         // between the tree and the preview; dragging it widens the tree
  TButton* BtnCheckAll = nullptr;
  TButton* BtnUncheckAll = nullptr;
  TButton* BtnCheckSelect = nullptr;
  TButton* BtnUncheckSelect = nullptr;
  TButton* BtnOpen = nullptr;
  TButton* BtnSave = nullptr;
  TButton* BtnOpenBook = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TOpenDialog* SaveDialog = nullptr;
  // The tree's pop-up menu: "Mark the selection", "Unmark the selection", a line, "Mark all", "Unmark all".
  TPopupMenu* PopupMenu = nullptr;

 protected:
  void LayoutControls() override;

 private:
  int FLevel = 0;
};
