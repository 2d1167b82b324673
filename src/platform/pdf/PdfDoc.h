// Writing PDF files, in the form the program's export code is written for: a document made of pages, a
// canvas on the current page that strokes lines, writes texts and draws named pictures, and the picture
// objects themselves, whose stored bytes and attribute dictionary the caller makes (a JPEG file's bytes
// under the DCTDecode filter, say). Names, numbers, arrays and dictionaries are the file format's objects.
//
// What it promises:
// - PDF 1.4: a catalog, the page tree, one page per AddPage with the resources it uses, Flate-compressed
//   page content, an exact cross-reference table, a trailer with the document's ID and an information
//   dictionary.
// - A picture object is written as it was given: its dictionary's entries in their order and its bytes
//   untouched; the writer adds only /Length. It keeps the name it was added under on every page that
//   draws it.
// - Texts are set in the system's faces ("Arial" is Liberation Sans). Each face used is embedded once as a
//   TrueType subset of the glyphs the document draws, made by HarfBuzz's subsetter with the glyph ids kept:
//   a CIDFontType2 font under a Type0 font with the Identity-H encoding, the widths of its glyphs and a
//   ToUnicode map, so that a text shows and extracts as it was written. Widths come from the font's
//   advances, without kerning, so that TextWidth is what the page shows.
// - Failures raise EPdfError (a face that cannot be found, a subset that cannot be made) or the stream's
//   error on writing; nothing is written then.
//
// Units: points (1/72 inch), with the origin at the bottom left of the page.
// Ownership: the document owns its pages, its canvas and its picture objects; arrays and dictionaries own
// their items.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TStream;

class EPdfError : public Exception {
  using Exception::Exception;
};

// ---- Objects of the file format ----

enum class TPdfObjectKind { okNumber, okReal, okBoolean, okName, okText, okArray, okDictionary };

class TPdfObject {
 public:
  virtual ~TPdfObject();
  virtual TPdfObjectKind Kind() const = 0;

 protected:
  TPdfObject() = default;
};

class TPdfNumber : public TPdfObject {
 public:
  explicit TPdfNumber(int64_t value) : Value(value) {}
  TPdfObjectKind Kind() const override { return TPdfObjectKind::okNumber; }
  int64_t Value;
};

class TPdfReal : public TPdfObject {
 public:
  explicit TPdfReal(double value) : Value(value) {}
  TPdfObjectKind Kind() const override { return TPdfObjectKind::okReal; }
  double Value;
};

class TPdfBoolean : public TPdfObject {
 public:
  explicit TPdfBoolean(bool value) : Value(value) {}
  TPdfObjectKind Kind() const override { return TPdfObjectKind::okBoolean; }
  bool Value;
};

// A name, such as /DCTDecode: its characters without the slash (written escaped where the format asks).
class TPdfName : public TPdfObject {
 public:
  explicit TPdfName(const QString& value) : Value(value) {}
  TPdfObjectKind Kind() const override { return TPdfObjectKind::okName; }
  QString Value;
};

// A text string, written as ASCII where it is plain ASCII and as UTF-16 otherwise.
class TPdfText : public TPdfObject {
 public:
  explicit TPdfText(const QString& value) : Value(value) {}
  TPdfObjectKind Kind() const override { return TPdfObjectKind::okText; }
  QString Value;
};

class TPdfArray : public TPdfObject {
 public:
  TPdfObjectKind Kind() const override { return TPdfObjectKind::okArray; }
  void AddItem(std::unique_ptr<TPdfObject> item);
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  // Null out of range.
  TPdfObject* Items(int index) const;

 private:
  std::vector<std::unique_ptr<TPdfObject>> FItems;
};

class TPdfDictionary : public TPdfObject {
 public:
  TPdfObjectKind Kind() const override { return TPdfObjectKind::okDictionary; }
  // A key given again replaces its value in place; keys keep the order they were first given in.
  void AddItem(const QString& key, std::unique_ptr<TPdfObject> value);
  void AddNameValue(const QString& key, const QString& name) { AddItem(key, std::make_unique<TPdfName>(name)); }
  void AddNumberValue(const QString& key, int64_t value) { AddItem(key, std::make_unique<TPdfNumber>(value)); }
  // Null when the key is not there.
  TPdfObject* ValueByName(const QString& key) const;
  // The value of a number entry (a real is truncated); the fallback for a missing or other entry.
  int64_t NumberValue(const QString& key, int64_t fallback = 0) const;
  int ItemCount() const { return static_cast<int>(FItems.size()); }
  const QString& KeyAt(int index) const { return FItems[static_cast<size_t>(index)].first; }
  TPdfObject* ValueAt(int index) const { return FItems[static_cast<size_t>(index)].second.get(); }

 private:
  std::vector<std::pair<QString, std::unique_ptr<TPdfObject>>> FItems;
};

// ---- Pictures ----

// An image object: its attribute dictionary (Type, Subtype, ColorSpace, Width, Height, BitsPerComponent,
// Filter, ...) and its stored bytes.
class TPdfImage {
 public:
  TPdfDictionary& Attributes() { return FAttributes; }
  const TPdfDictionary& Attributes() const { return FAttributes; }
  QByteArray Stream;

 private:
  TPdfDictionary FAttributes;
};

// ---- Drawing ----

enum class TPdfAlignment { paLeftJustify, paRightJustify };
enum class TPdfVertAlignment { pvTop, pvBottom };

// A box on the page, in points from the bottom left: its top lies above its bottom.
struct TPdfRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
};

class TPdfDoc;
struct TPdfPage;

// Draws on the document's current page. The font is the face and size last given; lines use the line
// width last given; everything is black.
class TPdfCanvas {
 public:
  explicit TPdfCanvas(TPdfDoc* doc) : FDoc(doc) {}

  // Raises EPdfError when the face cannot be found.
  void SetFont(const QString& face, double size);
  double FontSize() const { return FFontSize; }
  void SetLineWidth(double width);
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void Stroke();
  // The advance of the text in the current font, in points; 0 without a font.
  double TextWidth(const QString& text);
  // The text with its baseline starting at the point.
  void TextOut(double x, double y, const QString& text);
  // The text in the box, not clipped: top alignment puts its baseline 0.85 of the font size below the
  // box's top, bottom alignment 0.15 of it above the box's bottom; left alignment starts it at the box's
  // left, right alignment ends it at the box's right.
  void TextRect(const TPdfRect& box, const QString& text, TPdfAlignment alignment, TPdfVertAlignment vertical);
  // The picture object of that name stretched over the rectangle whose bottom-left corner is (x, y);
  // nothing when the document has no object of that name.
  void DrawXObject(double x, double y, double width, double height, const QString& name);

  struct TFont;

 private:
  TPdfPage& Page();
  TPdfDoc* FDoc;
  TFont* FFont = nullptr;  // owned by the document
  double FFontSize = 0;
};

class TPdfDoc {
 public:
  TPdfDoc();
  ~TPdfDoc();
  TPdfDoc(const TPdfDoc&) = delete;
  TPdfDoc& operator=(const TPdfDoc&) = delete;

  // The size of the pages that AddPage makes, in points.
  int DefaultPageWidth = 596;
  int DefaultPageHeight = 842;
  // The information dictionary's texts (empty ones are left out).
  QString Title;
  QString Author;
  QString Creator;

  // Starts an empty document (pages, picture objects and fonts go).
  void NewDoc();
  // A new last page, which the canvas then draws on.
  void AddPage();
  int PageCount() const { return static_cast<int>(FPages.size()); }
  // Null before the first page.
  TPdfCanvas* Canvas() { return FPages.empty() ? nullptr : &FCanvas; }

  // Adds the object under the name (one already there is replaced).
  void AddXObject(const QString& name, std::unique_ptr<TPdfImage> image);
  // Null when there is none of that name.
  TPdfImage* GetXObject(const QString& name) const;

  // The whole file.
  QByteArray SaveToBytes();
  // Writes the whole file at the stream's position; raises what the stream raises.
  void SaveToStream(TStream* stream);

 private:
  friend class TPdfCanvas;
  TPdfCanvas::TFont* FontOf(const QString& face);

  std::vector<std::unique_ptr<TPdfPage>> FPages;
  std::vector<std::pair<QString, std::unique_ptr<TPdfImage>>> FImages;
  std::vector<std::unique_ptr<TPdfCanvas::TFont>> FFonts;
  TPdfCanvas FCanvas{this};
};
