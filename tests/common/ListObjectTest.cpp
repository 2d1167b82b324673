/*
 * Checks the object list, mainly who owns an item and which list it is linked to, and then the
 * text blocks for buffers, fonts and string lists. A list frees its items when it dies, an item
 * freed by itself leaves its list, and clearing or deleting frees only when asked to. Counted
 * items report their deaths in an int of the test, which is declared before the list so that it
 * outlives it. Cloning, assigning and loading go through the class factory, so items of classes it
 * does not know are left out.
 */
#include "common/ListObject.h"

#include "common/CtrlFactory.h"
#include "platform/rtl/Collate.h"

#include "SampleObjects.h"

#include <gtest/gtest.h>

#include <memory>

using samples::TCounted;

namespace {

// One string shows both the order and the number of items.
QString Names(const TListObject& list) {
  QStringList names;
  for (int i = 0; i < list.Count(); ++i) names << list.GetItem(i)->Name();
  return names.join(u',');
}

// A list of counted items named by the letters of the text.
void Fill(TListObject& list, int* deaths, const QString& names) {
  for (QChar c : names) list.Add(new TCounted(deaths, QString(c)));  // owned by the list
}

TEST(ListObject, AddKeepsOneEntryPerItemAndLinksOnlyFreeItems) {
  int deaths = 0;
  TListObject first;
  TListObject second;
  auto* item = new TCounted(&deaths, QStringLiteral("x"));  // owned by first
  EXPECT_EQ(first.Add(static_cast<TBaseObject*>(nullptr)), -1);
  EXPECT_EQ(first.Add(item), 0);
  EXPECT_EQ(first.Add(item), 0);  // already there: same index, no second entry
  EXPECT_EQ(first.Count(), 1);
  EXPECT_EQ(item->List(), &first);
  // Another list may hold it too, but the link keeps naming the first one.
  EXPECT_EQ(second.Add(item), 0);
  EXPECT_EQ(item->List(), &first);
  // Drops the entry without freeing the item; the link is left alone because it names the other
  // list.
  second.Clear(false);
  EXPECT_EQ(item->List(), &first);
  EXPECT_EQ(deaths, 0);
}

TEST(ListObject, AddNewAppendsLinksAndOwnsWithoutSearching) {
  int deaths = 0;
  {
    TListObject list(4);
    EXPECT_EQ(list.AddNew(nullptr), -1);
    // Nine items with a step of 4 make the array grow more than once, and each call must still
    // return the new item's index.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(list.AddNew(std::make_unique<TCounted>(&deaths, QString::number(i))), i);
    EXPECT_EQ(list.Count(), 9);
    EXPECT_GE(list.Capacity(), 9);
    EXPECT_EQ(list.GetItem(8)->Name(), QStringLiteral("8"));
    EXPECT_EQ(list.GetItem(0)->List(), &list);
  }
  EXPECT_EQ(deaths, 9);  // the list freed what it took
}

TEST(ListObject, ArrayGrowsByItsStep) {
  int deaths = 0;
  TListObject list(4);
  EXPECT_EQ(list.Capacity(), 0);
  Fill(list, &deaths, QStringLiteral("abcde"));
  // With a step of 4 the fifth item takes the capacity from 4 to 8.
  EXPECT_EQ(list.Capacity(), 8);
  list.SetDelta(0);  // ignored
  list.SetDelta(-3);
  EXPECT_EQ(list.Delta(), 4);
  list.SetCapacity(6);  // never shrinks
  EXPECT_EQ(list.Capacity(), 8);
  list.SetCapacity(20);
  EXPECT_EQ(list.Capacity(), 20);
  // Clearing gives the array back but keeps the growth step.
  list.Clear(true);
  EXPECT_EQ(list.Capacity(), 0);
  EXPECT_EQ(list.Delta(), 4);
  EXPECT_EQ(deaths, 5);
}

TEST(ListObject, LookupsMissQuietly) {
  int deaths = 0;
  TListObject list;
  Fill(list, &deaths, QStringLiteral("abc"));
  EXPECT_EQ(list.GetItem(-1), nullptr);
  EXPECT_EQ(list.GetItem(3), nullptr);
  list.Delete(3, true);
  list.Delete(-1, true);
  // Lives on the stack and in no list, so removing it with the free flag set must do nothing;
  // freeing it would be invalid.
  TCounted stranger(&deaths);
  list.Remove(&stranger, true);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.IndexOf(&stranger), -1);
  EXPECT_EQ(list.FindByName(QStringLiteral("z")), nullptr);
  EXPECT_FALSE(list.Exists(QStringLiteral("z")));
  EXPECT_EQ(deaths, 0);
}

TEST(ListObject, FindByNameIgnoresCaseAndPrefersTheLaterItem) {
  int deaths = 0;
  TListObject list;
  list.Add(new TCounted(&deaths, QStringLiteral("Título")));  // owned by list
  auto* later = new TCounted(&deaths, QStringLiteral("TÍTULO"));  // owned by list
  list.Add(later);
  // Both names match without letter case, accents included, and the item added last wins.
  EXPECT_EQ(list.FindByName(QStringLiteral("título")), later);
  EXPECT_TRUE(list.Exists(QStringLiteral("título")));
}

TEST(ListObject, MoveCases) {
  struct Case {
    int from;
    int to;
    bool moved;
    const char16_t* order;
  };
  // The target is the item's index after the move, and -1 as a target means the end: moving 0 to
  // -1 gives b,c,a. As a source, -1 is out of range like 3. Moving an item onto its own place
  // returns false because nothing changes.
  const Case cases[] = {
      {0, -1, true, u"b,c,a"}, {2, 0, true, u"c,a,b"}, {0, 1, true, u"b,a,c"}, {1, 1, false, u"a,b,c"},
      {3, 0, false, u"a,b,c"}, {0, 3, false, u"a,b,c"}, {-1, 0, false, u"a,b,c"},
  };
  for (const Case& c : cases) {
    int deaths = 0;
    TListObject list;
    Fill(list, &deaths, QStringLiteral("abc"));
    EXPECT_EQ(list.Move(c.from, c.to), c.moved) << c.from << "->" << c.to;
    EXPECT_EQ(Names(list), QString::fromUtf16(c.order)) << c.from << "->" << c.to;
  }
  int deaths = 0;
  TListObject list;
  Fill(list, &deaths, QStringLiteral("abc"));
  EXPECT_TRUE(list.MoveItem(list.GetItem(2), 0));
  EXPECT_EQ(Names(list), QStringLiteral("c,a,b"));
  TCounted stranger(&deaths);
  EXPECT_FALSE(list.MoveItem(&stranger, 0));
}

TEST(ListObject, ClearAndDeleteFreeOnlyWhenAsked) {
  int deaths = 0;
  TListObject list;
  Fill(list, &deaths, QStringLiteral("abcd"));
  // The pointer is taken first, since after a delete without freeing the caller is the owner.
  TBaseObject* b = list.GetItem(1);
  list.Delete(1, false);
  // The link is cleared, so the later delete of the item does not reach back into the list.
  EXPECT_EQ(b->List(), nullptr);
  EXPECT_EQ(Names(list), QStringLiteral("a,c,d"));
  delete b;
  EXPECT_EQ(deaths, 1);

  list.Remove(list.GetItem(0), true);
  EXPECT_EQ(deaths, 2);
  // Fetched before the clear, which empties the list and leaves both items to the test.
  TBaseObject* c = list.GetItem(0);
  TBaseObject* d = list.GetItem(1);
  list.Clear(false);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(c->List(), nullptr);
  EXPECT_EQ(d->List(), nullptr);
  EXPECT_EQ(deaths, 2);
  delete c;
  delete d;
}

TEST(ListObject, ItemFreedDirectlyLeavesItsList) {
  int deaths = 0;
  TListObject list;
  Fill(list, &deaths, QStringLiteral("abc"));
  // The item's destructor takes it out of the list, so the list does not free it a second time at
  // its end.
  delete list.GetItem(1);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(Names(list), QStringLiteral("a,c"));
  EXPECT_EQ(deaths, 1);
}

TEST(ListObject, FreeingTheListFreesItsItemsOnce) {
  int deaths = 0;
  {
    TListObject outer;
    auto* inner = new TListObject;  // owned by outer
    Fill(*inner, &deaths, QStringLiteral("xy"));
    outer.Add(inner);
    Fill(outer, &deaths, QStringLiteral("ab"));
  }
  // The items x, y, a and b; the inner list is freed too but is not a counted object.
  EXPECT_EQ(deaths, 4);
}

TEST(ListObject, SortByNamesIgnoringCase) {
  // Fixes the collation so the expected order does not depend on the machine's language.
  SetCollationLocale(QStringLiteral("en_US"));
  int deaths = 0;
  TListObject list;
  for (const char* n : {"cherry", "apple", "Banana", "date", "Apple2", "banana0"}) {
    list.Add(new TCounted(&deaths, QString::fromLatin1(n)));  // owned by list
  }
  list.Sort();
  // By plain character codes the capitals would come first; here "apple" and "Apple2" stand
  // together, the shorter one first.
  EXPECT_EQ(Names(list), QStringLiteral("apple,Apple2,Banana,banana0,cherry,date"));
  // Negating the comparison by name turns the order round.
  list.Sort([](TListObject*, TBaseObject* a, TBaseObject* b) { return -CompareObjectNames(nullptr, a, b); });
  EXPECT_EQ(Names(list), QStringLiteral("date,cherry,banana0,Banana,Apple2,apple"));
  SetCollationLocale(QString());
}

TEST(ListObject, SortSurvivesAnInconsistentCompare) {
  int deaths = 0;
  TListObject list;
  Fill(list, &deaths, QStringLiteral("qwertyuiopasdfghjklzxcvbnm"));
  // A constant answer says both a < b and b < a. A sort that trusts its comparison, as std::sort
  // does, may run outside the array with it; here no item may be lost.
  list.Sort([](TListObject*, TBaseObject*, TBaseObject*) { return -1; });
  list.Sort([](TListObject*, TBaseObject*, TBaseObject*) { return 1; });
  EXPECT_EQ(list.Count(), 26);
}

TEST(ListObject, CloneNeedsAClassTheFactoryKnows) {
  TListObject plain;
  // The factory does not make plain lists, so there is nothing to clone into and the result is
  // null.
  EXPECT_EQ(plain.Clone(), nullptr);

  TListObject list;
  auto* line = new TGeoPlaneLine(1, 2, 3, 4);  // owned by list
  line->SetName(QStringLiteral("g"));
  list.Add(line);
  std::unique_ptr<TBaseObject> clone = line->Clone();
  ASSERT_NE(clone, nullptr);
  auto* copy = dynamic_cast<TGeoPlaneLine*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), QStringLiteral("g"));
  EXPECT_EQ(copy->CoordX2, 3);
  EXPECT_EQ(copy->CoordY2, 4);
}

TEST(ListObject, CloneOutlivesTheListOfItsSource) {
  // The clone sits in no list, so it carries no link to its source's list: freeing it after that list is
  // gone touches nothing that was freed.
  std::unique_ptr<TBaseObject> clone;
  {
    TListObject list;
    auto* line = new TGeoPlaneLine;  // owned by list
    list.Add(line);
    clone = line->Clone();
  }
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->List(), nullptr);
  TListObject other;
  other.Add(clone.get());
  EXPECT_EQ(clone->List(), &other);
  // Takes the clone out without freeing it, because the unique_ptr owns it.
  other.Clear(false);
  clone.reset();
}

TEST(ListObject, AssignNeverMovesTheLink) {
  int deaths = 0;
  TListObject list;
  Fill(list, &deaths, QStringLiteral("a"));
  TCounted loose(&deaths, QStringLiteral("loose"));
  TBaseObject* item = list.GetItem(0);
  item->Assign(&loose);  // the item stays linked to its list
  EXPECT_EQ(item->Name(), QStringLiteral("loose"));
  EXPECT_EQ(item->List(), &list);
  loose.Assign(item);  // the loose object does not become linked to a list it is not in
  EXPECT_EQ(loose.List(), nullptr);
  delete item;
  // The link survived the assignment: deleting the item still removed it from its list.
  EXPECT_EQ(list.Count(), 0);
}

TEST(ListObject, AssignCopiesItemsThroughTheirClones) {
  int deaths = 0;
  TListObject source;
  source.SetName(QStringLiteral("src"));
  source.Add(new TGeoPlaneLine(1, 1, 2, 2));  // owned by source
  source.Add(new TCounted(&deaths, QStringLiteral("unknown class")));  // owned by source
  source.Add(new TGeoPlaneLine(3, 3, 4, 4));  // owned by source

  TListObject target;
  Fill(target, &deaths, QStringLiteral("old"));
  target.Assign(&source);
  // The letters of "old" were three items; the counted item in the source is still alive and not
  // in this number.
  EXPECT_EQ(deaths, 3);  // the old items were freed
  EXPECT_EQ(target.Name(), QStringLiteral("src"));
  ASSERT_EQ(target.Count(), 2);  // the item of an unknown class is left out
  // Index 1 is the third source item, so the order is kept and the skipped item leaves no gap.
  EXPECT_EQ(dynamic_cast<TGeoPlaneLine*>(target.GetItem(1))->CoordX1, 3);
  EXPECT_EQ(target.GetItem(0)->List(), &target);
  EXPECT_EQ(source.Count(), 3);
}

TEST(ListObject, AssignToItselfKeepsTheItems) {
  TListObject list;
  auto* line = new TGeoPlaneLine(5, 6, 7, 8);  // owned by list
  list.Add(line);
  list.Assign(&list);
  ASSERT_EQ(list.Count(), 1);
  // The same pointer, not a clone: freeing the old items before copying would have destroyed the
  // source.
  EXPECT_EQ(list.GetItem(0), line);
}

TEST(ListObject, AssignFromOneOfItsOwnItems) {
  TListObject outer;
  auto* inner = new TListObject;  // owned by outer
  inner->Add(new TGeoPlaneLine(9, 9, 9, 9));  // owned by inner
  outer.Add(inner);
  outer.Assign(inner);  // inner is freed by the assignment only after its items were copied
  ASSERT_EQ(outer.Count(), 1);
  // The value could be read only if the copy was made before the inner list and its line were
  // freed.
  EXPECT_EQ(dynamic_cast<TGeoPlaneLine*>(outer.GetItem(0))->CoordX1, 9);
}

TEST(ListObject, StoredListSkipsItemsOfUnknownClasses) {
  TListObject list;
  list.Add(new TGeoPlaneLine(1, 0, 0, 0));  // owned by list
  list.Add(new TListObject);                 // a plain list is not made by the factory
  list.Add(new TGeoPlaneLine(2, 0, 0, 0));  // owned by list
  TMemoryStream stream;
  list.SaveToStream(&stream);
  // Saving leaves the stream at its end, so it is rewound before loading.
  stream.SetPosition(0);
  TListObject back;
  back.LoadFromStream(&stream);
  ASSERT_EQ(back.Count(), 2);
  // The second item read back is the third one saved; the unknown class between them does not
  // disturb the reading.
  EXPECT_EQ(dynamic_cast<TGeoPlaneLine*>(back.GetItem(1))->CoordX1, 2);
}

TEST(Adapters, BufferWritesLinesOf1024Bytes) {
  TMemoryStream data;
  for (int i = 0; i < 2500; ++i) {
    // The cast keeps the low byte, and since 7 is odd the pattern runs through all 256 byte
    // values.
    const auto b = static_cast<uint8_t>(i * 7);
    data.WriteBuffer(&b, 1);
  }
  TProjectStream writer;
  // The data stands at its end here, yet the whole buffer is written, so the writer does not start
  // from the current position.
  WriteBufferObject(&writer, &data, QStringLiteral("Pic"));
  EXPECT_EQ(data.GetPosition(), 2500);
  writer.SetPosition(0);
  QStringList lines;
  QString line;
  while (writer.GetPosition() < writer.GetSize()) {
    ReadStreamLine(&writer, line);
    lines << line;
  }
  // A header, the size, three data lines and the end mark. 2500 bytes split into 1024, 1024 and
  // 452, and two hex digits per byte make 2048, 2048 and 904 characters after the 3 of indent and
  // 5 of key.
  ASSERT_EQ(lines.size(), 6);
  EXPECT_EQ(lines[0], QStringLiteral("[TBufferObject:Pic]"));
  EXPECT_EQ(lines[1], QStringLiteral("   Size=2500"));
  EXPECT_EQ(lines[2].size(), 3 + 5 + 2048);
  EXPECT_EQ(lines[3].size(), 3 + 5 + 2048);
  EXPECT_EQ(lines[4].size(), 3 + 5 + 904);
  EXPECT_EQ(lines[5], QStringLiteral("[End]"));

  writer.SetPosition(0);
  // The reader of the block starts after the header, so that line has to be consumed first.
  ReadStreamLine(&writer, line);  // the header
  std::unique_ptr<TMemoryStream> back = ReadBufferObjectStream(&writer);
  EXPECT_EQ(back->GetPosition(), 0);
  EXPECT_EQ(samples::BytesOf(*back), samples::BytesOf(data));
}

TEST(Adapters, EmptyAndMissingTargets) {
  TMemoryStream empty;
  TProjectStream writer;
  WriteBufferObject(&writer, &empty, QString());
  // A null buffer writes no block at all, while a null font still writes its header and end mark.
  WriteBufferObject(&writer, nullptr, QStringLiteral("none"));
  writer.WriteFont(QStringLiteral("F"), nullptr);
  EXPECT_EQ(samples::BytesOf(writer),
            samples::Utf16Le(QStringLiteral("[TBufferObject]\r\n   Size=0\r\n[End]\r\n[TFontObject:F]\r\n[End]\r\n")));

  // Without a font, the adapter's keys reach the base, which knows only Name.
  TFontObject adapter;
  adapter.ReadProperty(QStringLiteral("Size"), QStringLiteral("12"));
  adapter.ReadProperty(QStringLiteral("Name"), QStringLiteral("a\u0001b"));
  // The character U+0001 in stored text stands for a carriage return.
  EXPECT_EQ(adapter.Name(), QStringLiteral("a\rb"));
}

TEST(Adapters, FontStyleSetsExactlyTheStoredBits) {
  TFont font;
  // Starts with styles the stored value lacks, to show that reading replaces the set and does not
  // add to it.
  font.Style = fsBold | fsUnderline;
  auto text = samples::StreamOf(samples::Utf16Le(QStringLiteral("   Style=$000000F2\r\n   Pitch=2\r\n   Charset=$FF\r\n[End]\r\n")));
  ReadFontObject(text.get(), &font);
  // $F2 is $F0 plus 2: the 2 is italic, and the upper bits leave no trace in the style.
  EXPECT_EQ(font.Style, fsItalic);
  EXPECT_EQ(font.Pitch, fpFixed);
  EXPECT_EQ(font.Charset, 0xFF);
}

TEST(Adapters, StringsReaderEmptiesFirstAndKeepsLineBreaks) {
  TStringList strings;
  strings.Add(QStringLiteral("old"));
  // U+0001 and U+0002 stand for the two characters of a line break. An empty String line still
  // adds an entry, and the unknown key Other adds none.
  auto text = samples::StreamOf(samples::Utf16Le(QStringLiteral("String=a\u0001\u0002b\r\nString=\r\nOther=x\r\n[End]\r\n")));
  ReadStringsObject(text.get(), &strings);
  ASSERT_EQ(strings.Count(), 2);
  EXPECT_EQ(strings[0], QStringLiteral("a\r\nb"));
  EXPECT_EQ(strings[1], QString());
}

}  // namespace
