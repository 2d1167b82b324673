/*
 * Lets the user tick dictionary words in a tree grouped by first letter and prints each ticked
 * word with its definition. FormShow fills the tree from the database; BtnPrintClick opens the
 * print job, reads the definitions one by one and passes them to PrintEntry, which moves to a new
 * sheet when needed. The printer handles, the open-page flag, the graphics, the print area and the
 * height used so far (Y) are members shared by these steps. For each sheet StartPage must come
 * before drawing and EndPage after it, and EndPrint closes the job.
 */
#include "shell/FormPrintDictionary.h"

#include "common/ConnectionIBX.h"
#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "common/TextFont.h"
#include "common/Utils.h"
#include "page/CtrlCommon.h"
#include "page/BasicNodeData.h"
#include "page/BookBlock.h"
#include "page/CtrlText.h"
#include "page/ParaObject.h"
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/ibx/IBSQL.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/vcl/Printers.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/FormSelectPages.h"

#include <cmath>
#include <vector>


using namespace Gdiplus;

namespace {

constexpr int kBandHeight = 24;
// The node types are also picture indexes, so their values must follow the order in which
// AddDictionaryImages adds the pictures.
constexpr int kRoot = 0;
constexpr int kLetter = 1;
constexpr int kWord = 2;

// The three node pictures, 16 x 16: the root a closed book, a letter a tab, a word a written leaf.
void AddDictionaryImages(TVirtualStringTree* tree) {
  // Asks the given function for each of the 256 pixels, row by row, as ARGB; 0 is fully
  // transparent.
  const auto picture = [tree](const std::function<uint32_t(int x, int y)>& pixel) {
    std::vector<uint32_t> argb(16 * 16);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) argb[size_t(y * 16 + x)] = pixel(x, y);
    tree->AddImage(16, 16, argb.data());
  };
  // True on the one-pixel outline of the rectangle, whose right and bottom edges belong to it;
  // inside below is true strictly within that outline.
  const auto frame = [](int x, int y, int l, int t, int r, int b) {
    return x >= l && x <= r && y >= t && y <= b && (x == l || x == r || y == t || y == b);
  };
  const auto inside = [](int x, int y, int l, int t, int r, int b) { return x > l && x < r && y > t && y < b; };
  picture([&](int x, int y) -> uint32_t {
    if (frame(x, y, 2, 1, 13, 14)) return 0xFF203060;
    if (inside(x, y, 2, 1, 13, 14)) return x == 4 ? 0xFF203060 : 0xFF4060C0;
    return 0;
  });
  picture([&](int x, int y) -> uint32_t {
    if (frame(x, y, 3, 3, 12, 12)) return 0xFF805000;
    if (inside(x, y, 3, 3, 12, 12)) return 0xFFF0C040;
    return 0;
  });
  picture([&](int x, int y) -> uint32_t {
    if (frame(x, y, 3, 1, 12, 14)) return 0xFF606060;
    // Dark strokes on rows 3, 6, 9 and 12, from column 5 to 10, on white.
    if (inside(x, y, 3, 1, 12, 14)) return (y % 3 == 0 && x > 4 && x < 11) ? 0xFF303030 : 0xFFFFFFFF;
    return 0;
  });
}

TBasicNodeData* DataOf(TVirtualStringTree* tree, PVirtualNode node) {
  return static_cast<TBasicNodeData*>(tree->GetNodeData(node));
}

// Puts words with an accented vowel under the plain letter: "árbol" goes to A. Other letters are
// only put in upper case, so ñ gets its own Ñ.
QChar FoldLetter(QChar c) {
  switch (c.unicode()) {
    case u'Á': case u'á': c = u'A'; break;
    case u'É': case u'é': c = u'E'; break;
    case u'Í': case u'í': c = u'I'; break;
    case u'Ó': case u'ó': c = u'O'; break;
    case u'Ú': case u'ú': c = u'U'; break;
    default: break;
  }
  return c.toUpper();
}

}  // namespace

TFormPrintDictionary::TFormPrintDictionary(TComponent* owner) : TForm(owner) {
  SetCaption(QStringLiteral("Print the technical dictionary"));
  SetBorderIcons(biSystemMenu | biMaximize);
  SetPosition(TPosition::poOwnerFormCenter);
  TreeView = new TVirtualStringTree(this);
  TreeView->SetParent(this);
  // Each node holds just a pointer to its TBasicNodeData; the tree's OnFreeNode handler below
  // deletes it.
  TreeView->SetNodeDataSize(int(sizeof(void*)));
  AddDictionaryImages(TreeView);
  TreeView->OnGetText = [](TVirtualStringTree* tree, PVirtualNode node, int, QString& text) {
    if (const TBasicNodeData* d = DataOf(tree, node)) text = d->GetCaption();
  };
  TreeView->OnGetImageIndex = [](TVirtualStringTree* tree, PVirtualNode node, TVTImageKind kind, int, bool&, int& index) {
    const TBasicNodeData* d = DataOf(tree, node);
    // Other kinds of picture, such as overlays, are left as the tree set them.
    if (d != nullptr && (kind == TVTImageKind::ikNormal || kind == TVTImageKind::ikSelected)) index = d->NodeType;
  };
  TreeView->OnFreeNode = [](TVirtualStringTree* tree, PVirtualNode node) {
    delete DataOf(tree, node);
    tree->SetNodeData(node, nullptr);
  };
  BtnPrint = new TButton(this);
  BtnPrint->SetParent(this);
  BtnPrint->SetCaption(QStringLiteral("Print"));
  BtnPrint->Default = true;
  BtnPrint->OnClick = [this](TWinControl*) { BtnPrintClick(); };
  BtnExit = new TButton(this);
  BtnExit->SetParent(this);
  BtnExit->SetCaption(QStringLiteral("Exit"));
  BtnExit->SetKind(TBitBtnKind::bkCancel);
  SetClientWidth(651);
  SetClientHeight(434);
  OnShow = [this](TCustomForm*) { FormShow(); };
  Resize();
}

// A job is still open here only if printing did not reach EndPrint, which clears FPrinterDC; it is
// then aborted. The graphics go first because they draw on that device context.
TFormPrintDictionary::~TFormPrintDictionary() {
  FGraphics.reset();
  if (FPrinterDC != nullptr) AbortDoc(FPrinterDC);
  EndPrint();
}

void TFormPrintDictionary::Resize() {
  TForm::Resize();
  if (BtnExit == nullptr) return;  // still being made
  const int w = ClientWidth();
  const int h = ClientHeight();
  TreeView->SetBounds(0, 0, std::min(297, w), h);
  BtnPrint->SetBounds(w - 170, h - 33, 75, 25);
  BtnExit->SetBounds(w - 87, h - 33, 75, 25);
  // Mirroring works on the positions just set, so it comes last.
  if (ApplicationHost().RightToLeftReading()) MirrorControls(this);
}

// Rebuilds the tree at each showing; clearing it frees the old node data through OnFreeNode.
void TFormPrintDictionary::FormShow() {
  TScreenCursorScope busy(crHourGlass);
  TreeView->Clear();
  Root = TreeView->AddChild(nullptr);
  TreeView->SetNodeData(Root, new TBasicNodeData(LoadResString(SResWords), 0, kRoot));
  TreeView->SetCheckType(Root, TCheckType::ctTriStateCheckBox);
  LoadWords();
  TreeView->SetExpanded(Root, true);
  // Checked only after the words are loaded, so that there are children for the tri-state box to
  // pass the check on to.
  TreeView->SetCheckState(Root, TCheckState::csCheckedNormal);
}

// Without a connection the tree keeps its root alone. Letter nodes come in the order in which the
// sorted words first need them.
void TFormPrintDictionary::LoadWords() {
  if (Connection == nullptr || !Connection->Connect(true)) return;
  TIBSQL& sql = *Connection->GetQuery();
  TSqlCloseGuard close(sql);
  SqlOpenStatement(sql, QStringLiteral("SELECT codigo, palabra FROM diccionario ORDER BY UPPER(palabra)"));
  while (!sql.Eof()) {
    const QString word = SqlGetString(sql, QStringLiteral("palabra"));
    // An empty word has no first letter to file it under.
    if (!word.isEmpty()) {
      PVirtualNode node = TreeView->AddChild(LetterNode(word.front()));
      TreeView->SetNodeData(node, new TBasicNodeData(word, SqlGetInt(sql, QStringLiteral("codigo")), kWord));
      TreeView->SetCheckType(node, TCheckType::ctTriStateCheckBox);
    }
    sql.Next();
  }
}

// Finds the letter's node among the root's children, or adds it at the end. The search compares
// folded captions, so "Á" and "a" share one node.
PVirtualNode TFormPrintDictionary::LetterNode(QChar letter) {
  const QString caption(FoldLetter(letter));
  for (PVirtualNode n = TreeView->GetFirstChild(Root); n != nullptr; n = TreeView->GetNextSibling(n))
    if (const TBasicNodeData* d = DataOf(TreeView, n); d != nullptr && d->Caption == caption) return n;
  PVirtualNode node = TreeView->AddChild(Root);
  TreeView->SetNodeData(node, new TBasicNodeData(caption, 0, kLetter));
  TreeView->SetCheckType(node, TCheckType::ctTriStateCheckBox);
  return node;
}

// Returns false when the printer dialog is cancelled. On true the printer handle and its device
// context stay with the form until EndPrint releases them.
bool TFormPrintDictionary::BeginPrint() {
  const bool confirmed = ChoosePrinter(Handle(), &FPrinter, &FPrinterDC);
  if (!confirmed) return false;
  DOCINFOW info;
  info.lpszDocName = LoadResString(SResTechnicalDictionary);
  if (StartDocW(FPrinterDC, &info) <= 0) {
    EndPrint();
    throw Exception(QStringLiteral("The printer cannot start the document."));
  }
  return true;
}

// Opens a sheet and works out its print area in units of 1/96 inch. For 600 dpi, 4800 dots and 203
// mm across, w is 768, so 25 mm is 94.6 units; an unprintable edge of 100 dots takes off 16,
// giving a PageLeft of 78.6.
void TFormPrintDictionary::StartPage() {
  if (::StartPage(FPrinterDC) <= 0) throw Exception(QStringLiteral("The printer cannot start a sheet."));
  FPageOpen = true;
  const double horzRes = GetDeviceCaps(FPrinterDC, HORZRES);
  const double vertRes = GetDeviceCaps(FPrinterDC, VERTRES);
  const double dpiX = std::max(1, GetDeviceCaps(FPrinterDC, LOGPIXELSX));
  const double dpiY = std::max(1, GetDeviceCaps(FPrinterDC, LOGPIXELSY));
  const double offsetX = GetDeviceCaps(FPrinterDC, PHYSICALOFFSETX);
  const double offsetY = GetDeviceCaps(FPrinterDC, PHYSICALOFFSETY);
  const double horzSize = std::max(1, GetDeviceCaps(FPrinterDC, HORZSIZE));
  const double vertSize = std::max(1, GetDeviceCaps(FPrinterDC, VERTSIZE));
  const double w = horzRes * 96 / dpiX;
  const double h = vertRes * 96 / dpiY;
  // The device context starts at the corner of the printable area, not of the paper, so the
  // physical offset is subtracted to measure the margin from the paper's edge.
  PageLeft = float(25 * w / horzSize - offsetX * 96 / dpiX);
  PageTop = float(15 * h / vertSize - offsetY * 96 / dpiY);
  // The width loses 37.5 mm, 25 on the left and 12.5 on the right; in the example above 626.1
  // units remain. The height loses 15 mm at each end.
  PageWidth = float((horzSize - 37.5) * w / horzSize);
  PageHeight = float((vertSize - 30) * h / vertSize);
  // Paper too small for the margins: nothing could be printed on it, and the words would go on for ever.
  if (!(PageWidth >= 16) || !(PageHeight >= 3 * kBandHeight))
    throw Exception(QStringLiteral("The paper of the printer is too small."));
  FGraphics = CreateDCGraphics(FPrinterDC);
  if (!FGraphics) throw Exception(QStringLiteral("The printer cannot be drawn on."));
  FGraphics->SetPageUnit(UnitPixel);
  // Drawing calls can then use 1/96 inch units: at 600 dpi one unit becomes 6.25 dots.
  FGraphics->SetPageScale(REAL(dpiX / 96));
  // Y counts down from PageTop; 0 means that the sheet is still empty, which PrintEntry relies on.
  Y = 0;
}

void TFormPrintDictionary::EndPage() {
  // The graphics must let go of the device context before the page is ended.
  FGraphics.reset();
  if (FPageOpen) ::EndPage(FPrinterDC);
  FPageOpen = false;
}

// May be called again after the job is closed, since each handle is cleared once released.
void TFormPrintDictionary::EndPrint() {
  if (FPrinterDC != nullptr) {
    EndDoc(FPrinterDC);
    DeleteDC(FPrinterDC);
    FPrinterDC = nullptr;
  }
  if (FPrinter != nullptr) {
    ClosePrinter(FPrinter);
    FPrinter = nullptr;
  }
}

void TFormPrintDictionary::PrintFooter(int number) {
  const QString text = GetLanguageText(QStringLiteral("PrintPageText")) + u' ' + QString::number(number);
  FontFamily family(QStringLiteral("Arial"));
  // 10 points are 13.3 units of 1/96 inch.
  Gdiplus::Font font(&family, 10 * 96.0f / 72.0f, FontStyleRegular, UnitWorld);
  SolidBrush black(Gdiplus::Color(0xFF000000));
  RectF box;
  // The measured width places the text so that it ends at the right edge of the print area; it
  // stands one band height below that area.
  FGraphics->MeasureString(text, -1, &font, RectF(0, 0, 0, 0), nullptr, &box);
  FGraphics->DrawString(text, -1, &font, RectF(PageLeft + PageWidth - box.Width, PageTop + PageHeight + kBandHeight, 0, 0),
                        nullptr, &black);
}

// The footer has to be drawn before EndPage drops the graphics. StartPage then sets Y back to 0
// and works out the print area again.
void TFormPrintDictionary::NextSheet(int& pageNumber) {
  PrintFooter(pageNumber);
  ++pageNumber;
  EndPage();
  StartPage();
}

// Prints the word in a grey band and its definition in a framed box below, and leaves Y under the
// box. A definition too tall for one sheet is cut between lines and goes on over the next sheets.
void TFormPrintDictionary::PrintEntry(const QString& word, TCtrlText* text, TTextFont* wordFont, int& pageNumber) {
  // Laid out with the printer's graphics, so that the line breaks and the height are those of the
  // paper.
  text->UpdateLayout(FGraphics.get());
  const int h = text->Height();
  // An entry that does not fit whole starts on a new sheet: with PageHeight 1000, Y 900 and a text
  // of 90, 900 + 90 + 24 is over the limit. On an empty sheet it is printed at once, because a new
  // sheet would give no more room.
  if (!(Y == 0 || Y + h + kBandHeight < PageHeight)) NextSheet(pageNumber);

  SolidBrush grey(Gdiplus::Color(0xFFDCDCDC));
  Pen black(Gdiplus::Color(0xFF000000), 1);
  const RectF band(PageLeft, PageTop + Y, PageWidth, kBandHeight);
  FGraphics->FillRectangle(&grey, band);
  FGraphics->DrawRectangle(&black, band);
  FGraphics->DrawString(word, -1, wordFont->GetFont(), RectF(band.X + 4, band.Y + 4, band.Width - 4, band.Height - 4),
                        nullptr, wordFont->GetBrush());
  Y += kBandHeight;

  // The box goes on over further sheets while the rest of the text is taller than what is left; each
  // piece ends after a whole line and has its own frame.
  const TParaLines& lines = text->Paragraph()->Lines();
  // The height of the text already printed on earlier sheets.
  int offset = 0;
  while (true) {
    // The 8 units are the padding of the box, 4 above the text and 4 below.
    const int room = int(std::floor(PageHeight)) - Y - 8;
    int piece = h - offset;
    bool last = true;
    if (piece > room) {
      int fit = 0;
      for (const auto& line : lines) {
        const int bottom = int(std::ceil(line->Top + line->Height)) - offset;
        if (line->Top + 0.5f < float(offset)) continue;
        if (bottom > room) break;
        fit = bottom;
      }
      // Not a whole line fits below an entry already on the sheet: the rest starts on the next sheet.
      if (fit <= 0 && Y > 0 && offset > 0) {
        NextSheet(pageNumber);
        continue;
      }
      // If not even one line fits, the piece stays the whole remainder and last stays true, so the
      // loop ends instead of asking for sheets without end.
      if (fit > 0) {
        piece = fit;
        last = false;
      }
    }
    FGraphics->DrawRectangle(&black, RectF(PageLeft, PageTop + Y, PageWidth, REAL(piece + 8)));
    // Only the piece's own lines are drawn (a clip would hide the others on paper, but they would still be
    // in the printed file's text).
    const float pieceTop = float(std::lround(PageTop + Y + 4));
    TGdiParaMeasurer measurer(FGraphics.get());
    TParaDrawList all;
    // The whole paragraph is laid out again for each piece, moved up by offset so that the first
    // line not yet printed lands at pieceTop.
    text->Paragraph()->Draw(measurer, all, float(std::lround(PageLeft + 4)), pieceTop - float(offset));
    TParaDrawList mine;
    mine.StringFormatFlags = all.StringFormatFlags;
    mine.AntiAlias = all.AntiAlias;
    for (TParaDrawOp& op : all.Ops) {
      // The middle decides which piece an operation belongs to, so a small overhang at a cut does
      // not matter. With pieceTop 200 and a piece of 90, a middle of 289 is drawn here and one of
      // 290 is left for the next sheet.
      const float middle = op.Y + op.Height / 2;
      if (middle >= pieceTop && middle < pieceTop + float(piece)) mine.Ops.push_back(std::move(op));
    }
    TParagraph::Paint(FGraphics.get(), mine);
    if (last) {
      // 8 units of padding in the box and 8 of space before the next entry.
      Y += piece + 16;
      return;
    }
    offset += piece;
    NextSheet(pageNumber);
  }
}

// Prints the checked words in tree order. It does nothing when no node is checked or the printer
// dialog is cancelled; a failure aborts the job and is passed on to the caller.
void TFormPrintDictionary::BtnPrintClick() {
  if (TreeView->GetFirstChecked() == nullptr || Connection == nullptr) return;
  if (!BeginPrint()) return;
  bool ended = false;
  try {
    TIBSQL& sql = *Connection->GetQuery();
    TSqlCloseGuard close(sql);
    TTextFont wordFont(QStringLiteral("Arial"), 12);
    wordFont.SetBold(true);
    TCtrlText text;
    int page = 1;
    StartPage();
    // The width is known only after StartPage has measured the paper; the 8 units leave 4 on each
    // side of the text.
    text.SetWidth(int(std::lround(PageWidth - 8)));
    for (PVirtualNode n = TreeView->GetFirstChecked(); n != nullptr; n = TreeView->GetNextChecked(n)) {
      const TBasicNodeData* data = DataOf(TreeView, n);
      // The root and the letters can be checked too, but carry code 0 and have no definition.
      if (data == nullptr || data->Code < 1) continue;
      SqlOpenByInt(sql, QStringLiteral("SELECT definicion FROM diccionario WHERE codigo= :codigo"),
                   QStringLiteral("codigo"), data->Code);
      if (sql.Eof()) continue;  // the word has gone
      text.SetText(SqlGetString(sql, QStringLiteral("definicion")));
      PrintEntry(data->Caption, &text, &wordFont, page);
    }
    // NextSheet numbers the sheets it leaves, so only the last one is still without a footer. A
    // print of a single sheet gets no number.
    if (FPageOpen && page > 1) PrintFooter(page);
    EndPage();
    EndPrint();
    ended = true;
  } catch (...) {
    if (!ended) {
      // Same order as in normal closing: graphics, page, document. AbortDoc comes before EndPrint
      // because EndPrint deletes the device context.
      FGraphics.reset();
      if (FPageOpen) ::EndPage(FPrinterDC);
      FPageOpen = false;
      if (FPrinterDC != nullptr) AbortDoc(FPrinterDC);
      EndPrint();
    }
    throw;
  }
}

void RunDictionaryPrint(TCustomForm* owner, TConnection* connection) {
  TFormPrintDictionary form(owner);
  // Must be set before ShowModal, because FormShow reads the words through it.
  form.Connection = connection;
  form.ShowModal();
}
