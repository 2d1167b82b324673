// The user's registry of outside filters: a file written by hand is read back with what may be loaded
// and nothing else, entries are replaced and removed by class id, and the graph's classes list the
// outside filters after every one of its own.
#include "TestSupport.h"

#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/FilterRegistry.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The same id as the first section of the hand-written file below, so the entry read back can be
// compared with it.
constexpr CLSID kOutside = {0x1932C124, 0x77DA, 0x4151, {0x99, 0xAA, 0x23, 0x4F, 0xEA, 0x09, 0xF4, 0x63}};

// Points the data folder at a temporary one, so that reads and writes of the registry stay out of
// the real user's file.
class FilterRegistryTest : public ::testing::Test {
 protected:
  // Must come before FHome, whose initialiser reads the path.
  testsupport::TempDir FData;
  testsupport::EnvVar FHome{"XDG_DATA_HOME", FData.Path()};
};

TEST_F(FilterRegistryTest, ReadsWhatMayBeLoadedAndSkipsTheRest) {
  // Checked before anything is written: it shows that the registry really looks in the temporary
  // folder, and that the file written below is the one it will read.
  ASSERT_EQ(QString::fromStdString(OutsideFilterRegistryPath()), FData.File("voziv/filters.ini"));
  QDir().mkpath(FData.File("voziv"));
  // Three sections, of which only the first may survive: the second names its library by a
  // relative path, and the third has a heading that isn't a class id. Each Pin line opens a new
  // pin, and the lines after it up to the next Pin or section describe that pin.
  testsupport::WriteFileBytes(FData.File("voziv/filters.ini"),
                              "# hand-written\n"
                              "[{1932C124-77DA-4151-99AA-234FEA09F463}]\n"
                              "Name=WMV/WMA Decodér\n"
                              "Merit=00600000\n"
                              "Library=/opt/lib/libquarnel.so\n"
                              "Pin=Input\n"
                              "Direction=Input\n"
                              "Flags=\n"
                              "Type={03899EA6-62DE-4B8D-AF05-0B66B391C562} {6B6D0801-9ADA-11D0-A520-00A0D10129C0}\n"
                              "Pin=Video Output\n"
                              "Direction=Output\n"
                              "Flags=Many,Zero\n"
                              "ConnectsToPin=In\n"
                              "Type={73646976-0000-0010-8000-00AA00389B71} {00000000-0000-0000-0000-000000000000}\n"
                              "[{1932C124-77DA-4151-99AA-234FEA09F464}]\n"
                              "Name=Relative\n"
                              "Library=lib/libother.so\n"
                              "[{not a class id}]\n"
                              "Name=Broken\n"
                              "Library=/opt/lib/libbroken.so\n");
  const auto filters = ReadOutsideFilters();
  ASSERT_EQ(filters.size(), 1u);
  const TOutsideFilter& filter = filters[0];
  EXPECT_TRUE(IsEqualGUID(filter.clsid, kOutside));
  EXPECT_EQ(filter.name, u"WMV/WMA Decodér");
  // The merit is written as bare hexadecimal digits, so 00600000 in the file is 0x00600000 and not
  // six hundred thousand.
  EXPECT_EQ(filter.merit, 0x00600000u);
  EXPECT_EQ(filter.libraryPath, "/opt/lib/libquarnel.so");
  ASSERT_EQ(filter.pins.size(), 2u);
  EXPECT_FALSE(filter.pins[0].output);
  ASSERT_EQ(filter.pins[0].mediaTypes.size(), 1u);
  EXPECT_TRUE(IsEqualGUID(filter.pins[0].mediaTypes[0].first, MEDIATYPE_Stream));
  EXPECT_TRUE(IsEqualGUID(filter.pins[0].mediaTypes[0].second, MEDIASUBTYPE_Asf));
  // "Many,Zero" sets exactly those two flags. The one left out, rendered, must stay false, and the
  // direction comes from its own line.
  EXPECT_TRUE(filter.pins[1].output && filter.pins[1].many && filter.pins[1].zero && !filter.pins[1].rendered);
  EXPECT_EQ(filter.pins[1].connectsToPin, u"In");
  EXPECT_TRUE(IsEqualGUID(filter.pins[1].mediaTypes[0].first, MEDIATYPE_Video));
}

TEST_F(FilterRegistryTest, EntriesAreReplacedAndRemovedByClassId) {
  TOutsideFilter filter;
  filter.clsid = kOutside;
  filter.name = u"First";
  filter.libraryPath = "/opt/lib/a.so";
  ASSERT_EQ(WriteOutsideFilter(filter), S_OK);
  filter.name = u"Second";
  // Same class id with a new name: the write succeeds again and replaces the entry, so one filter
  // is read back and not two.
  ASSERT_EQ(WriteOutsideFilter(filter), S_OK);
  auto filters = ReadOutsideFilters();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].name, u"Second");
  // Nothing that would load by a search path, or break the file's lines, is written.
  TOutsideFilter relative = filter;
  relative.libraryPath = "a.so";
  EXPECT_EQ(WriteOutsideFilter(relative), E_INVALIDARG);
  TOutsideFilter broken = filter;
  broken.name = u"two\nlines";
  EXPECT_EQ(WriteOutsideFilter(broken), E_INVALIDARG);
  // The first removal finds the entry and the second finds none, which is reported as S_FALSE.
  // That is still a success code, so a caller testing with SUCCEEDED can't tell the two apart.
  EXPECT_EQ(RemoveOutsideFilter(kOutside), S_OK);
  EXPECT_EQ(RemoveOutsideFilter(kOutside), S_FALSE);
  EXPECT_TRUE(ReadOutsideFilters().empty());
}

TEST_F(FilterRegistryTest, GraphListsOutsideFiltersAfterItsOwn) {
  TOutsideFilter outside;
  outside.clsid = kOutside;
  outside.name = u"Outside";
  // The highest value a merit can hold, so that last place in the list shows merit doesn't lift an
  // outside filter above the program's own.
  outside.merit = 0xFFFFFFFF;
  outside.libraryPath = "/nonexistent/libquarnel.so";
  outside.pins.push_back({u"Input", false, false, false, false, GUID_NULL, u"", {{MEDIATYPE_Stream, MEDIASUBTYPE_Asf}}});
  ASSERT_EQ(WriteOutsideFilter(outside), S_OK);
  // One that claims a class of the program's own is not used.
  TOutsideFilter impostor = outside;
  impostor.clsid = CLSID_AviSplitter;
  // The registry accepts this entry; it is FilterClasses that leaves it out. The check at the end
  // of the list and the count of one for this class id both depend on that.
  ASSERT_EQ(WriteOutsideFilter(impostor), S_OK);
  const auto classes = FilterClasses();
  ASSERT_FALSE(classes.empty());
  EXPECT_TRUE(IsEqualGUID(classes.back().clsid, kOutside));
  EXPECT_EQ(classes.back().inputTypes.size(), 1u);
  EXPECT_EQ(std::count_if(classes.begin(), classes.end(), [](const TFilterClass& c) { return IsEqualGUID(c.clsid, CLSID_AviSplitter); }), 1);
  // A library that is not there makes no filter.
  IBaseFilter* filter = nullptr;
  // A listed class is no promise that its library loads: the failure only shows when create is
  // called, and the output pointer must stay null.
  EXPECT_TRUE(FAILED(classes.back().create(&filter)));
  EXPECT_EQ(filter, nullptr);
}

}  // namespace
