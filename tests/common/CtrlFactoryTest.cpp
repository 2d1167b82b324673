/*
 * Checks how a class name becomes an object and how the list of temporary files is emptied.
 * Creation asks up to three sources in turn: registered control classes, the settable style
 * factory, then registered object classes. The factory cases fill these with small test classes
 * and use dynamic_cast on the result to see which source answered. That registry is shared by the
 * whole process, so the fixture resets it after each case. The list-loading case drives the same
 * creation by name through stored text.
 */
#include "common/CtrlFactory.h"

#include "SampleObjects.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Stand-ins for classes that other libraries register.
class TTestText : public TBaseObject {
 public:
  QString GetClassName() const override { return QStringLiteral("TCtrlText"); }
};
class TTestStyle : public TBaseObject {
 public:
  QString GetClassName() const override { return QStringLiteral("TStyleTest"); }
};
class TTestTable : public TBaseObject {
 public:
  QString GetClassName() const override { return QStringLiteral("TCtrlTable"); }
};

std::unique_ptr<TBaseObject> MakeText() { return std::make_unique<TTestText>(); }
std::unique_ptr<TBaseObject> MakeTable() { return std::make_unique<TTestTable>(); }
// Gives one type for all three names, so a cast to TTestStyle tells this factory's answer apart
// from that of MakeText or MakeTable.
std::unique_ptr<TBaseObject> StyleFactory(const QString& name) {
  // A skin that also claims names of the other tiers: the control tier must still win.
  if (name == u"TStyleTest" || name == u"TCtrlText" || name == u"TCtrlTable") return std::make_unique<TTestStyle>();
  return nullptr;
}

// Leaves the registry as the program starts with it.
class Factory : public testing::Test {
 protected:
  // A creator left registered would outlive its test and break the check that TCtrlText makes
  // nothing at first, depending on test order. TCtrlDBGeoLine needs no reset because no test
  // replaces its creator.
  void TearDown() override {
    RegisterControlClass(QStringLiteral("TCtrlText"), nullptr);
    RegisterObjectClass(QStringLiteral("TCtrlTable"), nullptr);
    SetStyleFactory(nullptr);
  }
};

TEST_F(Factory, KnownNamesMakeNothingUntilRegistered) {
  EXPECT_EQ(CreateControlByClassName(QStringLiteral("TCtrlText")), nullptr);
  ASSERT_TRUE(RegisterControlClass(QStringLiteral("TCtrlText"), &MakeText));
  auto made = CreateControlByClassName(QStringLiteral("TCtrlText"));
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<TTestText*>(made.get()), nullptr);
  // Names match by exact letter case, so neither spelling finds the creator registered above.
  EXPECT_EQ(CreateControlByClassName(QStringLiteral("tctrltext")), nullptr);
  EXPECT_EQ(CreateControlByClassName(QStringLiteral("TCTRLTEXT")), nullptr);
  EXPECT_EQ(CreateControlByClassName(QString()), nullptr);
}

TEST_F(Factory, OnlyTheListedNamesCanBeRegistered) {
  // TCtrlTable and TCtrlDBGeoLine are valid names, but they belong to the object list, and a
  // control registration must refuse them.
  for (const char* name : {"TCtrlDBField", "TCtrlDBLinkObj", "TCtrlDBTestObj", "TCtrlDBBlock", "TCtrlDBListBox",
                           "TCtrlDBCrossWord", "TCtrlDBGeoLine", "TCtrlTable", "", "tctrltext"}) {
    EXPECT_FALSE(RegisterControlClass(QString::fromLatin1(name), &MakeText)) << name;
  }
  // The reverse check: TCtrlText is a control name, and TCtrlTableCol is not among the four object
  // names compared below.
  for (const char* name : {"TCtrlText", "TStyleBase", "TCtrlTableCol"}) {
    EXPECT_FALSE(RegisterObjectClass(QString::fromLatin1(name), &MakeTable)) << name;
  }
  EXPECT_EQ(ControlClassNames().size(), 34);
  EXPECT_EQ(ControlClassNames().front(), QStringLiteral("TCtrlButton"));
  EXPECT_EQ(ControlClassNames().back(), QStringLiteral("TCtrlDBPuzzleB"));
  EXPECT_EQ(ObjectClassNames(),
            QStringList({"TCtrlTableCell", "TCtrlTableRow", "TCtrlTable", "TCtrlDBGeoLine"}));
}

TEST_F(Factory, TiersAreAskedInOrderAndTheObjectIsNamed) {
  SetStyleFactory(&StyleFactory);
  auto style = CreateObjectByClassName(QStringLiteral("TStyleTest"), QStringLiteral("Boton"));
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->Name(), QStringLiteral("Boton"));

  // Unregistered control name: the skin's factory answers; registered: the control tier does.
  EXPECT_NE(dynamic_cast<TTestStyle*>(CreateObjectByClassName(QStringLiteral("TCtrlText"), QString()).get()), nullptr);
  RegisterControlClass(QStringLiteral("TCtrlText"), &MakeText);
  EXPECT_NE(dynamic_cast<TTestText*>(CreateObjectByClassName(QStringLiteral("TCtrlText"), QString()).get()), nullptr);

  // The skin's factory comes before the table names.
  RegisterObjectClass(QStringLiteral("TCtrlTable"), &MakeTable);
  EXPECT_NE(dynamic_cast<TTestStyle*>(CreateObjectByClassName(QStringLiteral("TCtrlTable"), QString()).get()), nullptr);
  // Taking the style factory away uncovers the TCtrlTable creator registered earlier; it was
  // outranked, not replaced.
  SetStyleFactory(nullptr);
  EXPECT_NE(dynamic_cast<TTestTable*>(CreateObjectByClassName(QStringLiteral("TCtrlTable"), QString()).get()), nullptr);
  EXPECT_EQ(CreateObjectByClassName(QStringLiteral("TStyleTest"), QString()), nullptr);
}

TEST_F(Factory, GeoLineIsKnownFromTheStart) {
  auto made = CreateObjectByClassName(QStringLiteral("TCtrlDBGeoLine"), QStringLiteral("l1"));
  ASSERT_NE(made, nullptr);
  auto* line = dynamic_cast<TGeoPlaneLine*>(made.get());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Name(), QStringLiteral("l1"));
  EXPECT_EQ(line->GetClassName(), QStringLiteral("TCtrlDBGeoLine"));
  // The OR is 0 only if all four coordinates are 0; a single 3 among them would give 3.
  EXPECT_EQ(line->CoordX1 | line->CoordY1 | line->CoordX2 | line->CoordY2, 0);
  EXPECT_EQ(CreateObjectByClassName(QStringLiteral("TGeoPlaneLine"), QString()), nullptr);
  // The control lookup does not fall through to the object classes, although
  // CreateObjectByClassName makes this name.
  EXPECT_EQ(CreateControlByClassName(QStringLiteral("TCtrlDBGeoLine")), nullptr);
  EXPECT_EQ(CreateObjectByClassName(QStringLiteral("TCtrlDBListBox"), QString()), nullptr);
}

TEST_F(Factory, ListSkipsBlocksOfClassesNobodyMakes) {
  TListObject lines;
  // The list box block has no creator, so its CoordX1=9 must reach no object. In the line block,
  // coordx1=7 follows CoordX1=1, so a match that ignored case would leave 7.
  auto text = samples::StreamOf(samples::Utf16Le(QStringLiteral(
      "[TListObject]\r\n"
      "   [TCtrlDBListBox:x]\r\n"
      "      CoordX1=9\r\n"
      "   [End]\r\n"
      "   [TCtrlDBGeoLine:a]\r\n"
      "      CoordX1=1\r\n"
      "      CoordY1=2\r\n"
      "      CoordX2=3\r\n"
      "      CoordY2=4\r\n"
      "      coordx1=7\r\n"
      "   [End]\r\n"
      "[End]\r\n")));
  TLoadObject loader;
  loader.SetTarget(&lines);
  loader.ReadBlock(text.get());
  // The skipped block leaves no empty entry, which is why the line sits at index 0.
  ASSERT_EQ(lines.Count(), 1);
  auto* line = dynamic_cast<TGeoPlaneLine*>(lines.GetItem(0));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Name(), QStringLiteral("a"));
  EXPECT_EQ(line->CoordX1, 1);  // keys compare with letter case
  EXPECT_EQ(line->CoordY2, 4);
}

TEST(TempFiles, DeletedInOrderSkippingFilesAlreadyGone) {
  testsupport::TempDir dir;
  const QString a = dir.File(QStringLiteral("a.pdf"));
  const QString gone = dir.File(QStringLiteral("gone.pdf"));
  const QString c = dir.File(QStringLiteral("c.pdf"));
  for (const QString& path : {a, gone, c}) testsupport::WriteFileBytes(path, QByteArray("x"));
  DeleteTempFiles();  // start from an empty list
  AddTempFile(a);
  AddTempFile(gone);
  AddTempFile(c);
  EXPECT_EQ(TempFiles(), QStringList({a, gone, c}));
  // Removes the middle file behind the list's back, so that c, listed after it, shows whether
  // deletion carries on past a missing file.
  ASSERT_TRUE(DeleteFile(gone));
  DeleteTempFiles();
  EXPECT_FALSE(FileExists(a));
  EXPECT_FALSE(FileExists(c));
  // The entry for the missing file is dropped too, not kept for another try.
  EXPECT_TRUE(TempFiles().isEmpty());
  DeleteTempFiles();  // an empty list is no error
}

}  // namespace
