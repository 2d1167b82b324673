// The object model of stored objects, their project text and the compressed text container.
//
// `TBaseObject` is a named object that may sit in one owning `TListObject`, copies itself with `Assign`,
// and writes itself as one block of project text and reads itself back. `TListObject` is the owning list of
// such objects and is itself one, so object trees are stored as nested blocks. `TFontObject`,
// `TStringsObject` and `TBufferObject` carry a `TFont`, a `TStrings` and the bytes of a `TMemoryStream` in the
// same format.
//
// Project text: UTF-16LE code units without a byte-order mark, lines ending in CR LF. A block is a header line
// "[Class]" or "[Class:Name]", key=value lines and child blocks in the order the object writes them, and a
// closing line "[End]"; every level indents by three spaces more, up to 256. In string values CR is stored as
// U+0001 and LF as U+0002. `TProjectStream` writes it; `TBaseObject::ReadBlock` parses it.
//
// Compressed text container: a 16-byte header ("QRM ", the version "2010", the count of UTF-16 code units,
// the compressed size; integers little-endian) and one zlib stream of the text. "2009" (UTF-16, counted in
// bytes) and "2004" (bytes of a code page) are still read. `TProjectSave` writes one, `TProjectLoad` reads
// one; `TBaseObject::SaveToStream`/`LoadFromStream` and the file forms are built on them.
//
// Ownership: a list owns its items and frees them when cleared or freed; an object freed directly takes
// itself out of the list whose link it carries. Everything here belongs to one thread at a time.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Graphics.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/System.h"
#include "platform/rtl/Types.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

class TListObject;
class TProjectStream;

// ---------------------------------------------------------------------------------------------------------
// Stored objects

class TBaseObject : public TObject {
 public:
  TBaseObject();
  // Takes the object out of the list named by its link (without freeing it again).
  ~TBaseObject() override;

  const QString& Name() const { return FName; }
  // The list that holds the object, or null. A link, not ownership.
  TListObject* List() const { return FList; }

  virtual void SetName(const QString& name);
  // The class name written into block headers and given to the class-name factory.
  virtual QString GetClassName() const;
  // Writes the object's keys (and its children as nested blocks). Overrides call their parent first.
  virtual void WriteProperties(TProjectStream* writer);
  // One key=value pair of the object's block. Overrides compare their keys exactly and pass every other
  // key to their parent; the base knows "Name".
  virtual void ReadProperty(const QString& key, const QString& value);
  // A nested block header met while the object's block is read; the stream stands on the line after the
  // header and the override must consume the child's block through its closing line (ReadBlock). The base
  // skips the block.
  virtual void ReadChild(TStream* stream, const QString& className, const QString& name);
  // The object from a compressed text container at the stream's position. Damaged compressed data raises
  // EZDecompressionError; a stream that holds no container reads nothing.
  virtual void LoadFromStream(TStream* stream);
  // The object as a compressed text container written at the stream's position; the stream is left right
  // after the 16-byte header.
  virtual void SaveToStream(TStream* stream);
  // As LoadFromStream, from a file opened deny-write; a file that cannot be opened raises EFOpenError.
  virtual void LoadFromFile(const QString& path);
  // As SaveToStream, into a new file that replaces an existing one; raises EFCreateError.
  virtual void SaveToFile(const QString& path);
  // Reads the body of the object's block through its closing line. A failure while one line is handled
  // ends the reading of the block quietly; the rest of the block is then passed over, so the enclosing
  // block goes on at its own next line. A block nested more than kMaxBlockDepth levels deep (counted over
  // the ReadBlock calls running on the thread) fails so at its first line: a hostile text cannot run the
  // readers' recursion out of stack.
  virtual void ReadBlock(TStream* stream);
  static constexpr int kMaxBlockDepth = 256;
  // Writes the object as one whole block (header, properties one level deeper, "[End]").
  virtual void WriteBlock(TProjectStream* writer);
  // Copies the state of the source; the base copies Name. The list link is never changed by Assign: it
  // always names the list that holds this object. Overrides call their parent first.
  virtual void Assign(const TBaseObject* source);
  // Lists empty themselves; the base does nothing.
  virtual void Clear(bool freeItems);
  // A new object of the same class with the same state, made through the class-name factory; null when
  // the factory does not know the class. The clone sits in no list and has no list link.
  virtual std::unique_ptr<TBaseObject> Clone() const;

 private:
  friend class TListObject;

  QString FName;
  TListObject* FList = nullptr;
};

// Compare function of TListObject::Sort: negative, zero or positive, like a text comparison.
using TListSortCompare = int (*)(TListObject* list, TBaseObject* a, TBaseObject* b);
// The default compare: AnsiCompareText of the two names (locale-aware, case-insensitive).
int CompareObjectNames(TListObject* list, TBaseObject* a, TBaseObject* b);

// An owning list of TBaseObject items. Indexes are 0-based; lookups and edits report misses by their result
// (null, -1, false) and raise nothing. Searches run from the last item to the first.
class TListObject : public TBaseObject {
 public:
  // step: the growth step of the item array (every list of the system uses 32).
  explicit TListObject(int step = 32);
  // Frees the items. A subclass that overrides Clear calls its own Clear(true) from its destructor, since
  // by the time this destructor runs the subclass's Clear can no longer be reached.
  ~TListObject() override;

  int Count() const { return FCount; }
  int Delta() const { return FDelta; }
  int Capacity() const { return static_cast<int>(FItems.size()); }
  // Changes the growth step when step > 0.
  void SetDelta(int step);

  // Appends the item and takes ownership of it; the item's link is set to this list when it has none.
  // Null gives -1; an item already in the list is not added again and its index is returned.
  int Add(TBaseObject* item);
  // Appends an object the caller gives up. Returns the index, or -1 for null.
  int Add(std::unique_ptr<TBaseObject> item);
  // Appends a new object the caller gives up, without looking for it in the list first (a new object
  // cannot be there): the way to fill a long list. Returns the index, or -1 for null.
  int AddNew(std::unique_ptr<TBaseObject> item);
  // Takes the item at the index out of the list (freeing it when free is true); out of range is ignored.
  void Delete(int index, bool free);
  // Delete at the item's index; an item that is not in the list changes nothing.
  void Remove(TBaseObject* item, bool free);
  int IndexOf(const TBaseObject* item) const;
  // The item, or null for an index out of range.
  TBaseObject* GetItem(int index) const;
  // The last item whose Name equals the text under AnsiCompareText, or null.
  TBaseObject* FindByName(const QString& name) const;
  bool Exists(const QString& name) const { return FindByName(name) != nullptr; }
  // Moves the item at from to index to (negative: the last index), shifting the items between. False and
  // nothing changed when an index is out of range or from equals to.
  bool Move(int from, int to);
  bool MoveItem(TBaseObject* item, int to);
  // Grows the item array to n slots; never shrinks.
  void SetCapacity(int n);
  // Sorts in place (not stable); null sorts by CompareObjectNames.
  void Sort(TListSortCompare compare = nullptr);

  QString GetClassName() const override;
  // The base keys, then every item as a nested block, in list order.
  void WriteProperties(TProjectStream* writer) override;
  // Makes each child by its class name through CreateObjectByClassName, reads it and appends it; a class
  // the factory does not know is skipped.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void WriteBlock(TProjectStream* writer) override;
  // The base copy; then, for a list source, this list's items are replaced by clones of the source's
  // items (items of classes the factory does not know are left out). Assigning a list to itself changes
  // nothing.
  void Assign(const TBaseObject* source) override;
  // Empties the list from the last item to the first, clearing links that name this list first and
  // freeing the items when asked; keeps Delta.
  void Clear(bool freeItems) override;

 protected:
  void QuickSort(TListSortCompare compare, int lo, int hi);

 private:
  std::vector<TBaseObject*> FItems;  // size() is the capacity; the first FCount slots hold the items
  int FCount = 0;
  int FDelta = 32;
};

// A TFont stored as a block of its six keys: FontName, Charset, Color, Size, Pitch, Style. The font is
// not owned. Without a font the adapter writes and reads only the base keys.
class TFontObject : public TBaseObject {
 public:
  TFontObject() = default;
  TFont* Font() const { return FFont; }
  void SetFont(TFont* font) { FFont = font; }

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;

 private:
  TFont* FFont = nullptr;
};

// A TStrings stored as one "String" line per string. The strings are not owned; reading appends.
class TStringsObject : public TBaseObject {
 public:
  TStringsObject() = default;
  TStrings* Strings() const { return FStrings; }
  void SetStrings(TStrings* strings) { FStrings = strings; }

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;

 private:
  TStrings* FStrings = nullptr;
};

// The bytes of a TMemoryStream stored as "Size" and "Data" lines of at most 1024 bytes in hexadecimal. The
// stream is not owned and must be set before the adapter writes or reads.
//
// "Size" sets the stream's size as read. While a block is read, a size larger than the rest of the text
// could carry (every byte takes two hexadecimal characters, four bytes of UTF-16) cannot come from a
// stored block: it raises EReadError instead of reserving memory for it, which ends the block's reading.
class TBufferObject : public TBaseObject {
 public:
  TBufferObject() = default;
  TMemoryStream* Stream() const { return FStream; }
  void SetStream(TMemoryStream* stream) { FStream = stream; }

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadBlock(TStream* stream) override;

 private:
  TMemoryStream* FStream = nullptr;
  int64_t FSizeLimit = -1;  // the largest "Size" the text being read can hold; -1 outside ReadBlock
};

// Helpers for the property writers and child readers of other classes.
// The body of a "TFontObject" block into the font.
void ReadFontObject(TStream* stream, TFont* font);
// Empties the strings, then reads the body of a "TStringsObject" block into them.
void ReadStringsObject(TStream* stream, TStrings* strings);
// The strings as an unnamed "TStringsObject" block.
void WriteStringsObject(TProjectStream* writer, TStrings* strings);
// The stream's bytes as a "TBufferObject" block of that name; nothing for a null stream.
void WriteBufferObject(TProjectStream* writer, TMemoryStream* stream, const QString& name);
// A new stream, owned by the caller, with the bytes of the "TBufferObject" block body at the stream;
// its position is 0.
std::unique_ptr<TMemoryStream> ReadBufferObjectStream(TStream* stream);

// ---------------------------------------------------------------------------------------------------------
// Project text

// The writer: a memory stream of UTF-16LE text into which blocks are written at its position.
class TProjectStream : public TMemoryStream {
 public:
  static constexpr int kMaxIndent = 256;
  static constexpr int kLineBufferSize = 1024;  // a header line holds at most kLineBufferSize - 1 characters

  TProjectStream() = default;
  ~TProjectStream() override;

  int Indent() const { return FIndent; }
  void IncIndent() { FIndent += 3; }
  void DecIndent() { FIndent = FIndent > 3 ? FIndent - 3 : 0; }

  void WriteIndent();
  void WriteText(QStringView text);
  void WriteNewLine();
  void WriteLine(QStringView text);
  void WriteValue(QStringView key, QStringView value);
  // The object's whole block; TBaseObject::WriteBlock calls it.
  void WriteObject(TBaseObject* object);
  // CR and LF of the text are stored as U+0001 and U+0002.
  void WriteString(QStringView key, QStringView text);
  void WriteInteger(QStringView key, int32_t value);
  void WriteBool(QStringView key, bool value);
  // "$" and 8 upper-case hexadecimal digits.
  void WriteHex(QStringView key, int32_t value);
  void WriteColor(QStringView key, TColor color);
  // Fixed-point with 4 decimals and the locale's decimal separator, no thousands separator.
  void WriteFloat(QStringView key, double value);
  void WritePoint(QStringView key, const TPoint& point);
  void WriteSize(QStringView key, const TSize& size);
  void WriteRect(QStringView key, const TRect& rect);
  // A line "Data=" with two upper-case hex digits per byte, whatever key is passed.
  void WriteData(QStringView key, const void* bytes, int count);
  // As WriteHex of the style bits masked with 0xF.
  void WriteFontStyles(QStringView key, TFontStyles styles);
  // A nested TFontObject block named with the key (a null font gives the block without keys).
  void WriteFont(const QString& key, TFont* font);
  // A nested TStringsObject block named with the key (null strings give the block without keys).
  void WriteStrings(const QString& key, TStrings* strings);

 private:
  void WriteUnits(const char16_t* units, qsizetype count);

  int FIndent = 0;
  char16_t FLine[kLineBufferSize] = {};
};

// The top-level reader: reads every top-level block of Target's class into Target; other blocks are skipped
// and the header's name is not applied.
class TLoadObject : public TBaseObject {
 public:
  TLoadObject() = default;
  TBaseObject* Target() const { return FTarget; }
  void SetTarget(TBaseObject* target) { FTarget = target; }

  void ReadChild(TStream* stream, const QString& className, const QString& name) override;

 private:
  TBaseObject* FTarget = nullptr;
};

// Reads one line of UTF-16 text from the stream's position up to an LF or the end, dropping every CR and
// the LF; an odd last byte is read and ignored.
void ReadStreamLine(TStream* stream, QString& line);
// Passes over a block whose header has been read: up to the matching exact "[End]" line (blanks before it
// allowed, nothing after it), or the end of the stream.
void SkipBlock(TStream* stream);

// Value parsers of property lines. None of them fails.
QString DecodeTextValue(const QString& value);
// "$" and hex digits, or an optional "-" and decimal digits; no validation (every character counts as a
// digit of its code minus 48), wrapping at 32 bits.
int32_t ParseIntValue(QStringView value);
int32_t ParseHexValue(QStringView value);
bool ParseBoolValue(QStringView value);
TColor ParseColorValue(QStringView value);
// "." and "," both stand for the locale's decimal separator; an unreadable text gives 0.0.
double ParseFloatValue(const QString& value);
TPoint ParsePointValue(QStringView value);
TSize ParseSizeValue(QStringView value);
TRect ParseRectValue(QStringView value);
TFontStyles ParseFontStyles(QStringView value);
// Stores one byte per pair of characters (first character high nibble) into bytes, which must hold
// text.size() / 2 bytes; returns that count. An odd last character is ignored.
int HexTextToBytes(QStringView text, uint8_t* bytes);
// Copies the characters from start up to the first "," or the end into component; returns the position
// after that comma (or the end).
qsizetype SplitAtComma(QStringView text, qsizetype start, QString& component);
// 0-9 gives "0"-"9", 10-15 "A"-"F", anything else "0".
QChar HexDigitChar(int nibble);
// The value of a hex digit (0-9, A-F, a-f); 0 for any other character.
int HexCharValue(QChar c);

// Related conversions used outside the block format.
// The colour (system colours resolved) as "0xRRGGBB".
QString ColorToHexText(TColor color);
// "0x" or "0X" and hex digits (others count 0) give their value; any other text, or the prefix alone, 0.
int32_t ParseHexColorText(const QString& text);
// Exchanges the lowest and the third byte (0x00BBGGRR and 0x00RRGGBB).
uint32_t SwapRedBlue(uint32_t color);

// ---------------------------------------------------------------------------------------------------------
// Compressed text container

constexpr int kContainerHeaderSize = 16;

// Collects the text of one object and writes it as a container. Finish writes the container (and raises the
// failure of doing so); the destructor finishes an unfinished writer and swallows its errors, so call Finish
// when the outcome matters.
class TProjectSave : public TProjectStream {
 public:
  // A writer over a new file at the path (an existing file is replaced); raises EFCreateError.
  static std::unique_ptr<TProjectSave> CreateForFile(const QString& path);
  // A writer over the stream; the stream is freed with the writer when owns is true. The container is
  // written at the stream's position at the time Finish runs.
  static std::unique_ptr<TProjectSave> CreateForStream(TStream* stream, bool owns);
  ~TProjectSave() override;

  // Writes the container: the header, then the text compressed at level 9; leaves the target right after
  // the header. Frees an owned target. Runs once; later calls do nothing.
  void Finish();

 private:
  TProjectSave(TStream* target, bool owns) : FTarget(target), FOwnsTarget(owns) {}
  void ReleaseTarget();

  TStream* FTarget;
  bool FOwnsTarget;
  bool FFinished = false;
};

// A container read and decompressed; after construction its memory holds the UTF-16 text and its position
// is 0. A source shorter than the header, a foreign signature or an unknown version give an empty text and
// no error; damaged compressed data raises EZDecompressionError.
class TProjectLoad : public TProjectStream {
 public:
  // Opens the file deny-write and reads the container from its start; raises EFOpenError.
  static std::unique_ptr<TProjectLoad> CreateFromFile(const QString& path, unsigned codePage = CP_ACP);
  // Reads the container at the stream's position; an owned stream is freed afterwards, also on failure.
  // The code page converts "2004" text only.
  static std::unique_ptr<TProjectLoad> CreateFromStream(TStream* stream, bool owns, unsigned codePage = CP_ACP);
  ~TProjectLoad() override;

 private:
  TProjectLoad() = default;
  void ReadContainer(TStream* source, unsigned codePage);
};
