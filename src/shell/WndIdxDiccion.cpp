/*
 * Filters dictionary words as the reader types. LoadRows fills FWords and, at the same positions,
 * their folded forms in FFolded; FilterWords searches the folded forms but builds the rows from
 * the original words. Keys go to the base first and then trigger the filter, while ApplyStyle and
 * Resize place the search controls above the rows.
 */
#include "shell/WndIdxDiccion.h"

#include "page/CtrlCommon.h"
#include "common/TextFont.h"
#include "page/CtrlEdit.h"
#include "page/CtrlStyles.h"
#include "page/CtrlLabel.h"
#include "page/CtrlPanel.h"
#include "page/ListIndex.h"
#include "page/MainStyleList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"

// Words and typed text both pass through here, so they are compared in the same form: "CAMIÓN"
// becomes "camion".
QString FoldSearchText(const QString& text) {
  QString folded = AnsiLowerCase(text);
  FoldAccents(folded);
  return folded;
}

TWndIdxDiccion::TWndIdxDiccion()
    : FSearchLabel(new TCtrlLabel), FSearchPanel(new TCtrlPanel), FSearchEdit(new TCtrlEdit),
      FWords(std::make_unique<TStringList>()) {
  // The window's control list owns them; the edit lies on top.
  FSearchPanel->SetOwnerWindow(this);
  FSearchLabel->SetOwnerWindow(this);
  FSearchEdit->SetOwnerWindow(this);
  SetFocusedControl(FSearchEdit);
}

TWndIdxDiccion::~TWndIdxDiccion() = default;

QString TWndIdxDiccion::GetClassName() const { return QStringLiteral("TWndIdxDiccion"); }

// FFolded[i] must stay the folded form of word i, so both lists are always refilled together.
void TWndIdxDiccion::LoadRows(intptr_t) {
  LoadDictionaryWordList(*FWords);
  FFolded.clear();
  FFolded.reserve(static_cast<size_t>(FWords->Count()));
  for (int i = 0; i < FWords->Count(); ++i) FFolded.push_back(FoldSearchText(FWords->Get(i)));
  BuildDictionaryIndexRows(*FWords, *Rows());
  Resize(Width(), Height());
}

// A style of another type gives only the base look and leaves the search controls' appearance
// alone.
void TWndIdxDiccion::ApplyStyle(TStyleBookIndex* style) {
  TWndIndexer::ApplyStyle(style);
  if (auto* dictionary = dynamic_cast<TStyleDictIndex*>(style)) {
    FSearchPanel->SetShadowSize(0);
    FSearchPanel->SetFillMode(0);
    FSearchPanel->SetBrdSize(dictionary->PanelBrdSize);
    FSearchPanel->SetBorderColor(dictionary->PanelBorder);
    FSearchPanel->SetBackground(dictionary->PanelColor);
    FSearchLabel->SetAutoSize(true);
    FSearchLabel->SetAntiAlias(true);
    FSearchLabel->SetText(GetLanguageText(QStringLiteral("BtnFind")));
    TTextFont font(QStringLiteral("Arial narrow"), 13);
    font.SetBold(true);
    font.SetColor(dictionary->TextColor);
    FSearchLabel->SetFont(&font);
    FSearchLabel->SetLeft(FSearchPanel->Left() + 6);
    FSearchLabel->SetTop(FSearchPanel->Top() + 6);
    // The label must be measured now, since the closing Resize places and sizes the edit by the
    // label's width and height.
    FSearchLabel->UpdateLayoutNow();
    TTextFont editFont(FSearchEdit->Font());
    editFont.SetSize(FSearchLabel->Font()->GetSize());
    FSearchEdit->SetFont(&editFont);
    FSearchEdit->SetBackground(dictionary->EditBackgn);
  }
  FSearchPanel->SetOwnerWindow(this);
  FSearchLabel->SetOwnerWindow(this);
  FSearchEdit->SetOwnerWindow(this);
  SetFocusedControl(FSearchEdit);
  Resize(Width(), Height());
}

// The panel sits in the top margin, ending 20 pixels above its lower edge. At width 300 it spans
// 20 to 280; a label at 26 that is 40 wide puts the edit at 72 with width 300 - 72 - 32 = 196, so
// it ends 12 pixels inside the panel.
void TWndIdxDiccion::Resize(int width, int height) {
  TWndIndexer::Resize(width, height);
  FSearchPanel->SetLeft(20);
  FSearchPanel->SetTop(FMargins.Top - 56);
  FSearchPanel->Resize(width - 40, 36);
  FSearchLabel->SetTop(FSearchPanel->Top() + 6);
  const int editLeft = FSearchLabel->Left() + FSearchLabel->Width() + 6;
  FSearchEdit->MoveTo(editLeft, FSearchLabel->Top());
  FSearchEdit->Resize(width - editLeft - 32, FSearchLabel->Height() + 2);
}

void TWndIdxDiccion::KeyPress(QChar key) {
  TWndIndexer::KeyPress(key);
  FilterWords();
}

// A key of 0 means the base used it; other keys skip the filter, which would reset the scroll
// position and selection.
void TWndIdxDiccion::KeyDown(WORD& key) {
  TWndIndexer::KeyDown(key);
  if (key == 0) FilterWords();
}

Gdiplus::Font* TWndIdxDiccion::GetRowFont(int index, TIndexRow* row) {
  return IsGroupRow(index, row->Level) ? SharedFontLargeBold : SharedFontRegular;
}

void TWndIdxDiccion::RowSelected(TIndexRow* row) {
  if (row == nullptr || row->Value < 1) return;
  DispatchCommand(new TActionBase(this, cmdDictionaryEntry, row->Value, 0));
}

// The row pointers are cleared first because the rows they refer to are about to be replaced.
// Parts may occur in any order: "mi ca" keeps "Camión".
void TWndIdxDiccion::FilterWords() {
  const QStringList parts = FoldSearchText(Trim(FSearchEdit->GetText())).split(u' ', Qt::SkipEmptyParts);
  FHotRow = FCurrentRow = FCurrentSection = nullptr;
  FFirstVisible = 0;
  if (parts.isEmpty()) {
    BuildDictionaryIndexRows(*FWords, *Rows());
  } else {
    TStringList taken;
    for (int i = 0; i < FWords->Count(); ++i) {
      const QString& entry = FFolded[static_cast<size_t>(i)];
      bool all = true;
      for (const QString& part : parts)
        if (!entry.contains(part)) {
          all = false;
          break;
        }
      // The object goes along with the word, so the code behind it survives the filtering.
      if (all) taken.AddObject(FWords->Get(i), FWords->GetObject(i));
    }
    BuildDictionaryIndexRows(taken, *Rows());
  }
  // Row heights must be known before the scroll ranges are worked out.
  MeasureRows();
  UpdateScrollRanges();
  Invalidate(false);
}
