// The font descriptor every drawn text uses: face, size, style bits, measuring unit, colour with alpha and
// an index mode for small sub- and superscript text. It stores itself as a "TTextFont" block and turns
// itself on demand into a drawing-layer font (cached until a font setting changes) and a solid brush in
// its colour, with which callers draw the text.
#pragma once

#include "common/ListObject.h"
#include "platform/gdiplus/Gdiplus.h"

#include <QString>

#include <memory>

// The book's private fonts, process-wide: made by the skin loader when it loads them, absent (null)
// before that and after they are freed. SetPrivateFonts replaces (and frees) the collection.
Gdiplus::PrivateFontCollection* PrivateFonts();
void SetPrivateFonts(std::unique_ptr<Gdiplus::PrivateFontCollection> fonts);

// The drawing layer's style bits (FontStyleBold, ...) of a class-library font's styles.
int GdiplusFontStyle(const TFont& font);

class TTextFont : public TBaseObject {
 public:
  static constexpr int kMaxFace = 32;

  TTextFont();
  // Face and size; everything else as a new font.
  TTextFont(const QString& face, int size);
  // The defaults, then CopyFrom the other font.
  explicit TTextFont(const TTextFont* other);
  ~TTextFont() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;

  // Drops the cached font; subclasses that keep metrics of it override this.
  virtual void FreeFont();
  // The cached font, made when missing: the face from the private fonts, else from the installed ones,
  // else "Arial"; the size keeps its pixel size at 96 dots per inch whatever the screen's resolution.
  // Owned by this object; it stays valid until a font setting changes.
  virtual Gdiplus::Font* GetFont();
  // Face (dropping the cached font), style, size, unit, colour, alpha and index mode of the other font.
  virtual void CopyFrom(const TTextFont* other);

  QString GetFace() const { return QString(reinterpret_cast<const QChar*>(FFace)); }
  // At most 32 characters; always drops the cached font, even for the same face.
  void SetFace(const QString& face);
  void SetFaceName(const char16_t* face);
  const char16_t* GetFaceName() const { return FFace; }
  TColor GetColor() const { return FColor; }
  void SetColor(TColor color);
  float GetSize() const { return FSize; }
  void SetSize(float size);
  int GetAlpha() const { return FAlpha; }
  void SetAlpha(int alpha);
  int GetStyle() const { return FStyle; }
  void SetStyle(int style);
  int GetUnit() const { return FUnit; }
  void SetUnit(int unit);
  int GetIdxMode() const { return FIdxMode; }
  void SetIdxMode(int mode);
  bool GetBold() const { return FStyle & Gdiplus::FontStyleBold; }
  bool GetItalic() const { return FStyle & Gdiplus::FontStyleItalic; }
  bool GetUnderline() const { return FStyle & Gdiplus::FontStyleUnderline; }
  bool GetStrikeout() const { return FStyle & Gdiplus::FontStyleStrikeout; }
  void SetBold(bool on) { SetStyleBit(Gdiplus::FontStyleBold, on); }
  void SetItalic(bool on) { SetStyleBit(Gdiplus::FontStyleItalic, on); }
  void SetUnderline(bool on) { SetStyleBit(Gdiplus::FontStyleUnderline, on); }
  void SetStrikeout(bool on) { SetStyleBit(Gdiplus::FontStyleStrikeout, on); }

  // The text brush (owned; always present), in Color at Alpha.
  Gdiplus::SolidBrush* GetBrush() const { return FBrush.get(); }
  bool HasFont() const { return FFont != nullptr; }
  bool FromPrivateFonts() const { return FFromPrivateFonts; }
  bool FontChanged() const { return FFontChanged; }
  bool BrushChanged() const { return FBrushChanged; }
  bool GetModified() const { return FFontChanged || FBrushChanged; }
  // Sets both change flags; true also drops the cached font.
  void SetModified(bool modified);
  // Sets the font flag; true also drops the cached font.
  void SetFontChanged(bool changed);

  // From and to a class-library font (null is ignored; from also drops the cached font).
  void AssignFromFont(const TFont* font);
  void AssignToFont(TFont* font) const;

 protected:
  std::unique_ptr<Gdiplus::Font> FFont;
  bool FFromPrivateFonts = false;

 private:
  void SetStyleBit(int bit, bool on) { SetStyle(on ? (FStyle | bit) : (FStyle & ~bit)); }
  void Recolour();

  std::unique_ptr<Gdiplus::SolidBrush> FBrush;
  int FStyle = 0;
  int FUnit = Gdiplus::UnitPoint;
  TColor FColor = 0;
  float FSize = 10.0f;
  int FAlpha = 255;
  int FIdxMode = 0;
  bool FFontChanged = false;
  bool FBrushChanged = false;
  char16_t FFace[kMaxFace + 1] = u"Arial";
};
