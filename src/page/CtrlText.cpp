/*
 * Passes stored properties, font blocks and setter values on to one owned paragraph and marks the
 * control changed when they arrive. UpdateLayout later turns the paragraph's measurements into the
 * control's own size. Paint draws at the current position and does not call UpdateLayout itself,
 * so a changed text needs a layout before it is painted.
 */
#include "page/CtrlText.h"

#include "common/ListObject.h"
#include "common/TextFont.h"
#include "platform/rtl/Graphics.h"

TCtrlText::TCtrlText() {
  SetWidth(320);
  SetHeight(240);
  FParagraph = std::make_unique<TParagraph>();
}

TCtrlText::~TCtrlText() = default;

QString TCtrlText::GetClassName() const { return QStringLiteral("TCtrlText"); }

void TCtrlText::WriteProperties(TProjectStream* writer) {
  TCtrlObject::WriteProperties(writer);
  writer->WriteString(QStringLiteral("Text"), GetText());
  writer->WriteInteger(QStringLiteral("HorzAlign"), GetHorzAlign());
  writer->WriteInteger(QStringLiteral("RowPoints"), GetRowPoints());
  writer->WriteBool(QStringLiteral("AutoSize"), FAutoSize);
  // The font goes out as a nested block, so it comes back through ReadChild and not through
  // ReadProperty.
  FParagraph->Font()->WriteBlock(writer);
}

void TCtrlText::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Text") SetText(DecodeTextValue(value));
  else if (key == u"HorzAlign") SetHorzAlign(ParseIntValue(value));
  else if (key == u"RowPoints") SetRowPoints(ParseIntValue(value));
  else if (key == u"AutoSize") SetAutoSize(ParseBoolValue(value));
  else TCtrlObject::ReadProperty(key, value);
}

void TCtrlText::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TTextFont") {
    FParagraph->Font()->ReadBlock(stream);
    FParagraph->Font()->SetModified(true);
    SetChanged(true);
  } else if (className == u"TFontObject") {
    // The older block is read into a temporary font and then copied into the paragraph's format,
    // so both block kinds end in the same state.
    TFont font;
    ReadFontObject(stream, &font);
    FParagraph->Font()->AssignFromFont(&font);
    FParagraph->Font()->SetModified(true);
    SetChanged(true);
  } else {
    TCtrlObject::ReadChild(stream, className, name);
  }
}

void TCtrlText::UpdateLayout(Gdiplus::Graphics* g) {
  TCtrlObject::UpdateLayout(g);
  // The wrap width must be set before measuring, since the height and widest line read below
  // depend on it. Without a graphics object the paragraph measures itself instead.
  FParagraph->SetWidth(FWidth);
  if (g != nullptr) FParagraph->Layout(g);
  else FParagraph->Measure();
  // Written directly: the text decides the size, not the container's anchors.
  FHeight = FParagraph->Height();
  if (FAutoSize) FWidth = FParagraph->TextWidth();
}

void TCtrlText::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  if (g == nullptr) return;
  FParagraph->Draw(g, float(PaintLeft(originX)), float(PaintTop(originY)));
}

void TCtrlText::SetText(const QString& text) {
  FParagraph->SetText(text);
  SetChanged(true);
}

void TCtrlText::SetHorzAlign(int align) {
  FParagraph->SetAlignment(align);
  SetChanged(true);
}

void TCtrlText::SetRowPoints(int rowPoints) {
  FParagraph->SetRowPoints(rowPoints);
  SetChanged(true);
}

void TCtrlText::SetFont(const TTextFont* font) {
  FParagraph->SetFont(font);
  SetChanged(true);
}

void TCtrlText::SetAutoSize(bool value) {
  // An equal value returns early and so causes no new layout.
  if (value == FAutoSize) return;
  FAutoSize = value;
  SetChanged(true);
}
