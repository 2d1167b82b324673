// Stored objects, the owning list and the three adapters. The text format is in ProjectText.cpp and the
// container in ProjectFile.cpp.
#include "common/ListObject.h"

#include "common/CtrlFactory.h"
#include "platform/rtl/Collate.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <new>

// --- TBaseObject ---

TBaseObject::TBaseObject() = default;

// Remove gets free = false because this object is already being destroyed; deleting it from the
// list as well would free it twice.
TBaseObject::~TBaseObject() {
  if (FList != nullptr) {
    TListObject* list = FList;
    FList = nullptr;
    list->Remove(this, false);
  }
}

void TBaseObject::SetName(const QString& name) { FName = name; }

QString TBaseObject::GetClassName() const { return QStringLiteral("TBaseObject"); }

void TBaseObject::WriteProperties(TProjectStream*) {}

void TBaseObject::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Name") SetName(DecodeTextValue(value));
}

void TBaseObject::ReadChild(TStream* stream, const QString&, const QString&) { SkipBlock(stream); }

void TBaseObject::WriteBlock(TProjectStream* writer) { writer->WriteObject(this); }

void TBaseObject::Assign(const TBaseObject* source) {
  // The link is left alone on purpose: it must name the list that holds this object, or this object's
  // destructor would miss its list (or reach one it is not in, which may be gone by then).
  if (source != nullptr && source != this) SetName(source->Name());
}

void TBaseObject::Clear(bool) {}

std::unique_ptr<TBaseObject> TBaseObject::Clone() const {
  // The factory goes by GetClassName, so a subclass that does not override it is cloned as its
  // parent's class. The empty name is a placeholder that Assign replaces.
  std::unique_ptr<TBaseObject> clone = CreateObjectByClassName(GetClassName(), QString());
  if (clone) clone->Assign(this);
  return clone;
}

// --- TListObject ---

int CompareObjectNames(TListObject*, TBaseObject* a, TBaseObject* b) {
  return AnsiCompareText(a->Name(), b->Name());
}

TListObject::TListObject(int step) { SetDelta(step); }

TListObject::~TListObject() { TListObject::Clear(true); }

void TListObject::SetDelta(int step) {
  if (step > 0) FDelta = step;
}

// Searches the whole list for a duplicate first, so filling a long list this way takes quadratic
// time; AddNew skips the search.
int TListObject::Add(TBaseObject* item) {
  if (item == nullptr) return -1;
  const int existing = IndexOf(item);
  if (existing >= 0) return existing;
  if (FCount == Capacity()) SetCapacity(Capacity() + FDelta);
  FItems[static_cast<size_t>(FCount)] = item;
  // A link to another list is left as it is. Take the item out of that list first with Delete or
  // Remove, which clears the link.
  if (item->FList == nullptr) item->FList = this;
  return FCount++;
}

int TListObject::AddNew(std::unique_ptr<TBaseObject> item) {
  if (!item) return -1;
  // Growing by at least half the count keeps the copying low for long lists: with a step of 32, a
  // full list of 32 grows to 64 and one of 100 to 150. This comes before the release below, so
  // when SetCapacity raises, the smart pointer still frees the item.
  if (FCount == Capacity()) SetCapacity(Capacity() + std::max(FDelta, FCount / 2));
  TBaseObject* raw = item.release();  // NOLINT: the list owns it now
  FItems[static_cast<size_t>(FCount)] = raw;
  if (raw->FList == nullptr) raw->FList = this;
  return FCount++;
}

int TListObject::Add(std::unique_ptr<TBaseObject> item) {
  const int index = Add(item.get());
  // Released for a duplicate too: the list already owns that object, and letting the pointer free
  // it would leave a dangling slot.
  if (index >= 0) item.release();  // NOLINT: the list owns it now
  return index;
}

void TListObject::Delete(int index, bool free) {
  if (index < 0 || index >= FCount) return;
  TBaseObject* item = FItems[static_cast<size_t>(index)];
  // Take the item out before freeing it, so that its destructor meets a consistent list.
  std::copy(FItems.begin() + index + 1, FItems.begin() + FCount, FItems.begin() + index);
  --FCount;
  FItems[static_cast<size_t>(FCount)] = nullptr;
  // With the link cleared, the destructor run by the delete below does not call back into this
  // list. An item taken out without freeing belongs to the caller from here on.
  if (item->FList == this) item->FList = nullptr;
  if (free) delete item;
}

void TListObject::Remove(TBaseObject* item, bool free) {
  const int index = IndexOf(item);
  if (index >= 0) Delete(index, free);
}

// Gives -1 for null as well, since the slots below FCount hold no null; Remove and MoveItem rely
// on this to ignore such an item.
int TListObject::IndexOf(const TBaseObject* item) const {
  for (int i = FCount - 1; i >= 0; --i) {
    if (FItems[static_cast<size_t>(i)] == item) return i;
  }
  return -1;
}

TBaseObject* TListObject::GetItem(int index) const {
  if (index < 0 || index >= FCount) return nullptr;
  return FItems[static_cast<size_t>(index)];
}

TBaseObject* TListObject::FindByName(const QString& name) const {
  for (int i = FCount - 1; i >= 0; --i) {
    TBaseObject* item = FItems[static_cast<size_t>(i)];
    if (AnsiCompareText(item->Name(), name) == 0) return item;
  }
  return nullptr;
}

bool TListObject::Move(int from, int to) {
  // On an empty list this gives -1, which the range check below rejects.
  if (to < 0) to = FCount - 1;
  if (from < 0 || from >= FCount || to < 0 || to >= FCount || from == to) return false;
  TBaseObject* item = FItems[static_cast<size_t>(from)];
  if (from < to) {
    // Moving index 1 to 3 in A B C D E closes the gap leftwards and gives A C D B E.
    std::copy(FItems.begin() + from + 1, FItems.begin() + to + 1, FItems.begin() + from);
  } else {
    // The ranges overlap and shift right, so the copy must run from the end or it would overwrite
    // items not yet moved. Moving index 3 to 1 in A B C D E gives A D B C E.
    std::copy_backward(FItems.begin() + to, FItems.begin() + from, FItems.begin() + from + 1);
  }
  FItems[static_cast<size_t>(to)] = item;
  if (item->FList == nullptr) item->FList = this;
  return true;
}

bool TListObject::MoveItem(TBaseObject* item, int to) { return Move(IndexOf(item), to); }

void TListObject::SetCapacity(int n) {
  if (n <= Capacity()) return;
  // The array grows to exactly n slots. When no memory can be had the list stays as it was and the
  // failure is raised: a list that lost its array while holding items would lose them.
  try {
    // Reserving first keeps the growth exact, as resize alone may allocate more. The resize then
    // makes the new slots real null entries, because Capacity() is the vector's size.
    FItems.reserve(static_cast<size_t>(n));
    FItems.resize(static_cast<size_t>(n), nullptr);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(QStringLiteral("Out of memory while growing a list"));
  }
}

void TListObject::Sort(TListSortCompare compare) {
  if (FCount > 1) QuickSort(compare != nullptr ? compare : &CompareObjectNames, 0, FCount - 1);
}

// Partitions around the middle item, recurses into the left part and loops on the right one. For D
// B C A the pivot is B: D and A change places, then B is swapped with itself, leaving i at 2 and j
// at 0, so the loop goes on with C D.
void TListObject::QuickSort(TListSortCompare compare, int lo, int hi) {
  while (lo < hi) {
    // The pivot is kept as a pointer, so swaps that move its slot do not change what the others
    // are compared with.
    TBaseObject* pivot = FItems[static_cast<size_t>((lo + hi) / 2)];
    int i = lo;
    int j = hi;
    do {
      // The bounds only matter for a compare function that is not a consistent order.
      while (i < hi && compare(this, FItems[static_cast<size_t>(i)], pivot) < 0) ++i;
      while (j > lo && compare(this, FItems[static_cast<size_t>(j)], pivot) > 0) --j;
      // Equal indexes must pass too: both then step past the item, which ends the loop.
      if (i <= j) {
        std::swap(FItems[static_cast<size_t>(i)], FItems[static_cast<size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j) QuickSort(compare, lo, j);
    lo = i;
  }
}

QString TListObject::GetClassName() const { return QStringLiteral("TListObject"); }

void TListObject::WriteProperties(TProjectStream* writer) {
  TBaseObject::WriteProperties(writer);
  for (int i = 0; i < FCount; ++i) FItems[static_cast<size_t>(i)]->WriteBlock(writer);
}

void TListObject::ReadChild(TStream* stream, const QString& className, const QString& name) {
  std::unique_ptr<TBaseObject> item = CreateObjectByClassName(className, name);
  if (!item) {
    // The block must still be consumed, or the enclosing block would take the child's lines for
    // its own.
    TBaseObject::ReadChild(stream, className, name);
    return;
  }
  // Read before it is added, so the list receives the item with its properties and children in
  // place.
  item->ReadBlock(stream);
  Add(std::move(item));
}

void TListObject::WriteBlock(TProjectStream* writer) { TBaseObject::WriteBlock(writer); }

void TListObject::Assign(const TBaseObject* source) {
  if (source == this) return;
  TBaseObject::Assign(source);
  const auto* list = dynamic_cast<const TListObject*>(source);
  // A source that is no list has given its name by now, and this list's items stay.
  if (list == nullptr) return;
  // Clone first and clear afterwards: the source may be one of this list's own items (or inside one),
  // and clearing first would free it before it is copied.
  std::vector<std::unique_ptr<TBaseObject>> clones;
  clones.reserve(static_cast<size_t>(list->FCount));
  for (int i = 0; i < list->FCount; ++i) {
    // Clone goes through the item's own Assign, so nested lists are copied to their full depth.
    if (auto clone = list->FItems[static_cast<size_t>(i)]->Clone()) clones.push_back(std::move(clone));
  }
  // The source may be freed here, so nothing below may read it.
  Clear(true);
  for (auto& clone : clones) Add(std::move(clone));
}

void TListObject::Clear(bool freeItems) {
  if (!FItems.empty()) {
    for (int i = FCount - 1; i >= 0; --i) {
      TBaseObject* item = FItems[static_cast<size_t>(i)];
      FItems[static_cast<size_t>(i)] = nullptr;
      // The count drops before the item is deleted, so a destructor that looks at the list does
      // not meet the dying item.
      FCount = i;
      if (item->FList == this) item->FList = nullptr;
      if (freeItems) delete item;
    }
  }
  // Swapping with an empty vector gives the memory back, which clear() would not promise.
  // Capacity() is then 0 and the next Add starts again from FDelta slots.
  std::vector<TBaseObject*>().swap(FItems);
  FCount = 0;
}

// --- Adapters ---

QString TFontObject::GetClassName() const { return QStringLiteral("TFontObject"); }

void TFontObject::WriteProperties(TProjectStream* writer) {
  TBaseObject::WriteProperties(writer);
  if (FFont == nullptr) return;
  writer->WriteString(u"FontName", FFont->Name);
  writer->WriteInteger(u"Charset", FFont->Charset);
  writer->WriteColor(u"Color", FFont->Color);
  writer->WriteInteger(u"Size", FFont->Size);
  writer->WriteInteger(u"Pitch", FFont->Pitch);
  writer->WriteFontStyles(u"Style", FFont->Style);
}

void TFontObject::ReadProperty(const QString& key, const QString& value) {
  if (FFont != nullptr) {
    if (key == u"FontName") {
      FFont->Name = DecodeTextValue(value);
      return;
    }
    if (key == u"Charset") {
      FFont->Charset = static_cast<TFontCharset>(ParseIntValue(value));
      return;
    }
    if (key == u"Color") {
      FFont->Color = ParseColorValue(value);
      return;
    }
    if (key == u"Size") {
      FFont->Size = ParseIntValue(value);
      return;
    }
    if (key == u"Pitch") {
      FFont->Pitch = static_cast<TFontPitch>(ParseIntValue(value));
      return;
    }
    if (key == u"Style") {
      FFont->Style = ParseFontStyles(value);
      return;
    }
  }
  // Without a font, its keys end up here too, and the base ignores those it does not know.
  TBaseObject::ReadProperty(key, value);
}

QString TStringsObject::GetClassName() const { return QStringLiteral("TStringsObject"); }

void TStringsObject::WriteProperties(TProjectStream* writer) {
  TBaseObject::WriteProperties(writer);
  if (FStrings == nullptr) return;
  const int count = FStrings->Count();
  // The key repeats on every line, so the order of the lines alone carries the order of the
  // strings.
  for (int i = 0; i < count; ++i) writer->WriteString(u"String", FStrings->Get(i));
}

void TStringsObject::ReadProperty(const QString& key, const QString& value) {
  if (FStrings != nullptr && key == u"String") {
    FStrings->Add(DecodeTextValue(value));
    return;
  }
  TBaseObject::ReadProperty(key, value);
}

QString TBufferObject::GetClassName() const { return QStringLiteral("TBufferObject"); }

void TBufferObject::WriteProperties(TProjectStream* writer) {
  TBaseObject::WriteProperties(writer);
  if (FStream == nullptr) return;
  const int64_t size = FStream->GetSize();
  // Size goes before the data, so the reader can check it and size its stream before the first
  // bytes arrive.
  writer->WriteInteger(u"Size", static_cast<int32_t>(size));
  // Writes the whole stream wherever it stood, and the old position is not restored. A stream of
  // 2500 bytes becomes lines of 1024, 1024 and 452 bytes.
  FStream->SetPosition(0);
  uint8_t buffer[1024];
  while (FStream->GetPosition() < size) {
    const int64_t n = FStream->Read(buffer, sizeof buffer);
    // A read that brings nothing must end the loop, since the position would not advance.
    if (n <= 0) break;
    writer->WriteData(u"Data", buffer, static_cast<int>(n));
  }
}

void TBufferObject::ReadProperty(const QString& key, const QString& value) {
  if (FStream != nullptr) {
    if (key == u"Size") {
      // A negative stored size means an empty stream.
      const int32_t size = std::max(0, ParseIntValue(value));
      // Outside ReadBlock the limit is -1 and the check is off.
      if (FSizeLimit >= 0 && size > FSizeLimit)
        throw EReadError(QStringLiteral("The stored buffer size %1 exceeds its text").arg(size));
      FStream->SetSize(size);
      return;
    }
    if (key == u"Data") {
      std::vector<uint8_t> bytes(static_cast<size_t>(value.size() / 2));
      const int n = HexTextToBytes(value, bytes.data());
      // Written at the current position, so successive lines join up in the order they are read.
      FStream->WriteBuffer(bytes.data(), n);
      return;
    }
  }
  TBaseObject::ReadProperty(key, value);
}

void TBufferObject::ReadBlock(TStream* stream) {
  // The "Data" lines of the block lie in the rest of the stream, two characters of two bytes per byte.
  const int64_t rest = std::max<int64_t>(0, stream->GetSize() - stream->GetPosition());
  // With 4000 bytes left, a Size of up to 1000 passes. Keys and line ends also take room, so this
  // bound is generous and does not reject a whole stored block.
  FSizeLimit = rest / 4;
  TBaseObject::ReadBlock(stream);
  FSizeLimit = -1;
}

void ReadFontObject(TStream* stream, TFont* font) {
  TFontObject reader;
  reader.SetFont(font);
  reader.ReadBlock(stream);
}

void ReadStringsObject(TStream* stream, TStrings* strings) {
  // Needed because the adapter appends: without it the old strings would stay in front of those
  // read.
  strings->Clear();
  TStringsObject reader;
  reader.SetStrings(strings);
  reader.ReadBlock(stream);
}

void WriteStringsObject(TProjectStream* writer, TStrings* strings) {
  TStringsObject adapter;
  adapter.SetStrings(strings);
  adapter.WriteBlock(writer);
}

void WriteBufferObject(TProjectStream* writer, TMemoryStream* stream, const QString& name) {
  if (stream == nullptr) return;
  TBufferObject adapter;
  adapter.SetName(name);
  adapter.SetStream(stream);
  adapter.WriteBlock(writer);
}

std::unique_ptr<TMemoryStream> ReadBufferObjectStream(TStream* stream) {
  // The adapter borrows the result's pointer and does not free it, so the stream outlives it and
  // can be returned.
  auto result = std::make_unique<TMemoryStream>();
  TBufferObject reader;
  reader.SetStream(result.get());
  reader.ReadBlock(stream);
  // Writing the data leaves the position after the last byte; callers expect to read from the
  // start.
  result->SetPosition(0);
  return result;
}
