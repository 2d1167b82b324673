/*
 * Checks the string list as a store of name=value lines, as text split into lines, as a list with
 * attached objects, as a sorted list and as a file. The same lines serve these views, so a change
 * through one shows in the others: setting a value rewrites, appends or removes a line, and
 * sorting changes which edits are allowed.
 */
#include "platform/rtl/Strings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::TempDir;

TEST(StringList, NameValueAccess) {
  TStringList list;
  list.Add(QStringLiteral("FullScreen=1"));
  list.Add(QStringLiteral("Title=Libro = uno"));
  list.Add(QStringLiteral("NoValue"));
  list.Add(QStringLiteral("Empty="));
  EXPECT_EQ(list.Values(QStringLiteral("fullscreen")), QStringLiteral("1"));  // names ignore case
  EXPECT_EQ(list.Values(QStringLiteral("Title")), QStringLiteral("Libro = uno"));  // after the first "="
  EXPECT_EQ(list.IndexOfName(QStringLiteral("NoValue")), -1);
  EXPECT_EQ(list.IndexOfName(QStringLiteral("Empty")), 3);
  EXPECT_EQ(list.Names(1), QStringLiteral("Title"));
  // A line without "=" has no name, which is also why looking up "NoValue" above gives -1.
  EXPECT_EQ(list.Names(2), QString());
  EXPECT_EQ(list.ValueFromIndex(1), QStringLiteral("Libro = uno"));

  list.SetValue(QStringLiteral("TITLE"), QStringLiteral("Dos"));  // replaced in place, keeping its position
  EXPECT_EQ(list.Get(1), QStringLiteral("TITLE=Dos"));
  list.SetValue(QStringLiteral("New"), QStringLiteral("x"));  // appended
  EXPECT_EQ(list.Get(4), QStringLiteral("New=x"));
  list.SetValue(QStringLiteral("fullscreen"), QString());  // an empty value removes the line
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.IndexOfName(QStringLiteral("FullScreen")), -1);

  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName(QStringLiteral("title")), -1);
  // The line moved from index 1 to 0 when "FullScreen=1" was removed, and it now carries the
  // spelling given to SetValue.
  EXPECT_EQ(list.IndexOfName(QStringLiteral("TITLE")), 0);
}

TEST(StringList, TextSplitsEveryLineBreak) {
  struct Case {
    const char* text;
    int count;
    const char* rejoined;
  };
  // CR, LF and CRLF each end one line, but LF followed by CR is two breaks, so "a\n\r" gives "a"
  // and an empty line. The joined text ends each line with CRLF, even where the input had no final
  // break.
  const Case cases[] = {
      {"", 0, ""},
      {"a", 1, "a\r\n"},
      {"a\r\nb\r\n", 2, "a\r\nb\r\n"},
      {"a\rb\nc", 3, "a\r\nb\r\nc\r\n"},
      {"a\n\nb", 3, "a\r\n\r\nb\r\n"},
      {"\r\n", 1, "\r\n"},
      {"a\n\r", 2, "a\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TStringList list;
    list.SetText(QString::fromLatin1(c.text));
    EXPECT_EQ(list.Count(), c.count);
    EXPECT_EQ(list.Text(), QString::fromLatin1(c.rejoined));
  }
}

TEST(StringList, EditsObjectsAndErrors) {
  TStringList list;
  int tag = 0;
  list.AddObject(QStringLiteral("b"), &tag);
  list.Insert(0, QStringLiteral("a"));
  list.Add(QStringLiteral("c"));
  EXPECT_EQ(list.GetObject(1), &tag);
  EXPECT_EQ(list.IndexOfObject(&tag), 1);
  // Lines travel with their objects: a,b,c becomes b,c,a, and the tag follows "b" to index 0. The
  // exchange below then gives a,c,b, with the tag at index 2.
  list.Move(0, 2);
  EXPECT_EQ(list.ToStringList(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
  EXPECT_EQ(list.GetObject(0), &tag);
  list.Exchange(0, 2);
  EXPECT_EQ(list.Get(0), QStringLiteral("a"));
  EXPECT_EQ(list.GetObject(2), &tag);
  EXPECT_EQ(list.IndexOf(QStringLiteral("C")), 1);
  EXPECT_THROW(list.Get(3), EListError);
  EXPECT_THROW(list.Delete(-1), EListError);
  EXPECT_THROW(list.Insert(5, QString()), EListError);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);

  TStringList copy;
  copy.Assign(list);
  copy.Assign(copy);  // self-assignment keeps the lines
  EXPECT_EQ(copy.Text(), list.Text());
  EXPECT_EQ(copy.CommaText(), QStringLiteral("c,b"));
  copy.Add(QStringLiteral("x y"));
  copy.Add(QString());
  EXPECT_EQ(copy.CommaText(), QStringLiteral("c,b,\"x y\",\"\""));
}

TEST(StringList, SortedListsFindAndRefuseDuplicates) {
  TStringList list;
  for (const char* s : {"pera", "Manzana", "banana", "uva"}) list.Add(QString::fromLatin1(s));
  list.SetSorted(true);
  EXPECT_EQ(list.ToStringList(), (QStringList{QStringLiteral("banana"), QStringLiteral("Manzana"),
                                              QStringLiteral("pera"), QStringLiteral("uva")}));
  int index = -1;
  EXPECT_TRUE(list.Find(QStringLiteral("PERA"), index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find(QStringLiteral("cereza"), index));
  // When nothing is found, the index is where the text would go: "cereza" belongs between "banana"
  // and "Manzana".
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.Add(QStringLiteral("cereza")), 1);
  EXPECT_EQ(list.Add(QStringLiteral("UVA")), 4);  // dupIgnore: the existing index
  EXPECT_EQ(list.Count(), 5);
  list.SetDuplicates(dupError);
  EXPECT_THROW(list.Add(QStringLiteral("uva")), EListError);
  // A sorted list refuses to have a line replaced by position, since that could break its order.
  EXPECT_THROW(list.Put(0, QStringLiteral("z")), EListError);
}

TEST(StringList, FilesDetectTheirEncoding) {
  TempDir dir;
  // The literal is split because "c", "a" and "f" are hex digits and would otherwise be read as
  // part of the \xBF escape.
  testsupport::WriteFileBytes(dir.File("utf8.txt"), QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9\r\nx"));
  // 0xE9 followed by a line feed is not valid UTF-8, so this file must be read with the ANSI code
  // page.
  testsupport::WriteFileBytes(dir.File("ansi.txt"), QByteArray("caf\xE9\nx\n"));
  testsupport::WriteFileBytes(dir.File("plain.txt"), QByteArray("caf\xC3\xA9\nx"));
  for (const char* name : {"utf8.txt", "ansi.txt", "plain.txt"}) {
    SCOPED_TRACE(name);
    TStringList list;
    list.LoadFromFile(dir.File(QString::fromLatin1(name)));
    EXPECT_EQ(list.Text(), QString::fromUtf16(u"caf\u00E9\r\nx\r\n"));
  }
  TStringList list;
  list.Add(QStringLiteral("ñ"));
  list.SaveToFile(dir.File("out.txt"));
  // Saving writes UTF-8 without a byte order mark.
  EXPECT_EQ(testsupport::ReadFileBytes(dir.File("out.txt")), QByteArray("\xC3\xB1\r\n"));
}

}  // namespace
