/*
 * Implements lists of texts that each carry an object pointer. The TStrings half builds name and
 * value lines, joining, splitting and file transfer on basic item methods, which TStringList
 * supplies over a vector. CompareStrings is the common rule for lookup, sorting and binary search,
 * so case sensitivity affects all three. Loading passes through LoadFromStream and SetText, saving
 * through Text and SaveToStream.
 */
#include "platform/rtl/Strings.h"

#include "platform/rtl/Collate.h"
#include "platform/rtl/Encoding.h"

#include <QStringDecoder>

#include <algorithm>

TStrings::~TStrings() = default;

int TStrings::CompareStrings(const QString& a, const QString& b) const {
  return FCaseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

int TStrings::Add(const QString& text) {
  const int index = Count();
  Insert(index, text);
  return index;
}

int TStrings::IndexOf(const QString& text) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), text) == 0) return i;
  return -1;
}

int TStrings::AddObject(const QString& text, void* object) {
  // The index comes from Add because a sorted TStringList chooses the place itself. When it
  // ignores a duplicate, that is the existing item, whose object is then replaced.
  const int index = Add(text);
  PutObject(index, object);
  return index;
}

void TStrings::InsertObject(int index, const QString& text, void* object) {
  Insert(index, text);
  PutObject(index, object);
}

void TStrings::AddStrings(const TStrings& source) {
  for (int i = 0; i < source.Count(); ++i) AddObject(source.Get(i), source.GetObject(i));
}

void TStrings::Assign(const TStrings& source) {
  if (&source == this) return;
  Clear();
  // Set before the items are added, so that a sorted list places them by the source's comparison
  // rule.
  FCaseSensitive = source.FCaseSensitive;
  FNameValueSeparator = source.FNameValueSeparator;
  AddStrings(source);
}

void TStrings::Exchange(int a, int b) {
  const QString ta = Get(a);
  void* oa = GetObject(a);
  Put(a, Get(b));
  PutObject(a, GetObject(b));
  Put(b, ta);
  PutObject(b, oa);
}

void TStrings::Move(int from, int to) {
  if (from == to) return;
  const QString text = Get(from);
  void* object = GetObject(from);
  Delete(from);
  // The target index counts positions after the deletion: moving 0 to 2 in A B C D gives B C A D.
  InsertObject(to, text, object);
}

int TStrings::IndexOfObject(void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

QString TStrings::Names(int index) const {
  const QString line = Get(index);
  const qsizetype p = line.indexOf(FNameValueSeparator);
  return p > 0 ? line.left(p) : QString();
}

QString TStrings::ValueFromIndex(int index) const {
  const QString line = Get(index);
  // Only the first separator splits the line, so a=b=c has the value b=c.
  const qsizetype p = line.indexOf(FNameValueSeparator);
  return p >= 0 ? line.mid(p + 1) : QString();
}

int TStrings::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    const QString line = Get(i);
    const qsizetype p = line.indexOf(FNameValueSeparator);
    if (p >= 0 && CompareStrings(line.left(p), name) == 0) return i;
  }
  return -1;
}

QString TStrings::Values(const QString& name) const {
  const int i = IndexOfName(name);
  return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStrings::SetValue(const QString& name, const QString& value) {
  const int i = IndexOfName(name);
  // An empty value removes the line instead of leaving a name with nothing after it.
  if (value.isEmpty()) {
    if (i >= 0) Delete(i);
    return;
  }
  const QString line = name + FNameValueSeparator + value;
  if (i >= 0) Put(i, line);
  else Add(line);
}

QString TStrings::Text() const {
  QString text;
  qsizetype total = 0;
  for (int i = 0; i < Count(); ++i) total += Get(i).size() + 2;
  text.reserve(total);
  for (int i = 0; i < Count(); ++i) {
    text += Get(i);
    text += QStringLiteral("\r\n");
  }
  return text;
}

void TStrings::SetText(const QString& text) {
  Clear();
  const qsizetype n = text.size();
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      Add(text.mid(start, i - start));
      // CR LF counts as one break, so a, CR LF, LF, b gives three lines: a, an empty one and b.
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  // A final break adds no empty line, so the CR LF that Text puts after the last line does not add
  // one on reading back.
  if (start < n) Add(text.mid(start));
}

QString TStrings::CommaText() const {
  QString result;
  for (int i = 0; i < Count(); ++i) {
    QString s = Get(i);
    // Empty texts are quoted too, which keeps a list of one empty text distinct from an empty
    // list. A text a"b comes out as "a""b".
    const bool quote = s.isEmpty() || std::any_of(s.begin(), s.end(), [](QChar c) {
      return c.unicode() <= 0x20 || c == u',' || c == u'"';
    });
    if (quote) {
      s.replace(u'"', QStringLiteral("\"\""));
      s = u'"' + s + u'"';
    }
    if (i > 0) result += u',';
    result += s;
  }
  return result;
}

QStringList TStrings::ToStringList() const {
  QStringList list;
  list.reserve(Count());
  for (int i = 0; i < Count(); ++i) list.append(Get(i));
  return list;
}

void TStrings::LoadFromStream(TStream* stream) {
  const int64_t size = stream->GetSize() - stream->GetPosition();
  QByteArray bytes(static_cast<qsizetype>(std::max<int64_t>(size, 0)), Qt::Uninitialized);
  if (size > 0) stream->ReadBuffer(bytes.data(), size);
  QString text;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    text = QString::fromUtf8(bytes.mid(3));
  } else if (bytes.startsWith("\xFF\xFE")) {
    // The division drops an odd last byte: 7 bytes with the mark give (7 - 2) / 2 = 2 code units.
    text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
  } else {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8(bytes);
    // Without a byte order mark, one sequence that is invalid as UTF-8 sends the whole text
    // through the ANSI code page instead.
    if (utf8.hasError()) text = AnsiDecode(bytes);
  }
  SetText(text);
}

void TStrings::SaveToStream(TStream* stream) const {
  const QByteArray bytes = Text().toUtf8();
  stream->WriteBuffer(bytes.constData(), bytes.size());
}

void TStrings::LoadFromFile(const QString& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

void TStrings::SaveToFile(const QString& path) const {
  TFileStream file(path, fmCreate);
  SaveToStream(&file);
}

// --- TStringList ---

TStringList::~TStringList() = default;

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

QString TStringList::Get(int index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].text;
}

void TStringList::Put(int index, const QString& text) {
  // A changed text could break the order that Find's binary search relies on; PutObject has no
  // such check because objects play no part in the order.
  if (FSorted) throw EListError(QStringLiteral("Operation not allowed on sorted list"));
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].text = text;
}

void* TStringList::GetObject(int index) const {
  CheckIndex(index);
  return FItems[static_cast<size_t>(index)].object;
}

void TStringList::PutObject(int index, void* object) {
  CheckIndex(index);
  FItems[static_cast<size_t>(index)].object = object;
}

void TStringList::Insert(int index, const QString& text) {
  if (index < 0 || index > Count())
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
  FItems.insert(FItems.begin() + index, Item{text, nullptr});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  FItems.erase(FItems.begin() + index);
}

void TStringList::Clear() { FItems.clear(); }

int TStringList::Add(const QString& text) {
  if (!FSorted) {
    FItems.push_back(Item{text, nullptr});
    return Count() - 1;
  }
  int index;
  // Find sets the index even when the text is missing: it is then the place that keeps the order.
  if (Find(text, index)) {
    if (FDuplicates == dupIgnore) return index;
    if (FDuplicates == dupError) throw EListError(QStringLiteral("String list does not allow duplicates"));
  }
  FItems.insert(FItems.begin() + index, Item{text, nullptr});
  return index;
}

int TStringList::IndexOf(const QString& text) const {
  if (!FSorted) return TStrings::IndexOf(text);
  int index;
  return Find(text, index) ? index : -1;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == CaseSensitive()) return;
  // The new rule must be in force before the sort, which compares by it.
  TStrings::SetCaseSensitive(value);
  if (FSorted) Sort();
}

void TStringList::SetSorted(bool value) {
  if (value == FSorted) return;
  if (value) Sort();
  FSorted = value;
}

void TStringList::Sort() {
  // Stable, so texts that compare equal keep their relative order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
}

// Needs items already sorted by CompareStrings. On a match with dupAccept the search goes on to
// the left and ends at the first equal item: b in a, b, b, c gives index 1, so Add puts a new b in
// front of the others. Otherwise setting lo to mid, with hi already below it, ends the loop at
// once. On a miss, lo stops at the first greater item, or at Count() if there is none.
bool TStringList::Find(const QString& text, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareStrings(FItems[static_cast<size_t>(mid)].text, text);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (FDuplicates != dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}
