/*
 * Exercises loading, use and unloading of a result plug-in with two real shared libraries, whose
 * paths come in as build macros: one with both entry points and one with the create call alone.
 * The loaded plug-in is state of the whole process, so the fixture unloads it before and after
 * each test. Whether a library is mapped is asked of the dynamic linker, not of the loader under
 * test. Calls made into the plug-in are read from variables that the library itself exports.
 */
#include "common/ExamResult.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <vector>

namespace {

const QString kFull = QStringLiteral(EXAM_PLUGIN_FULL);
const QString kCreateOnly = QStringLiteral(EXAM_PLUGIN_CREATE_ONLY);

bool IsLoaded(const QString& path) {
  // RTLD_NOLOAD gives a handle only when the library is already mapped, so asking does not load
  // it. A handle obtained this way still adds a reference, which has to be given back or a later
  // unload would leave the library mapped.
  void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);
  return true;
}

// Opens the plug-in a second time to read its counters; the handle keeps it mapped.
class PluginCounters {
 public:
  explicit PluginCounters(const QString& path) : FHandle(::dlopen(QFile::encodeName(path).constData(), RTLD_NOW)) {}
  ~PluginCounters() {
    if (FHandle != nullptr) ::dlclose(FHandle);
  }
  // Two copies would close the same handle twice.
  PluginCounters(const PluginCounters&) = delete;
  PluginCounters& operator=(const PluginCounters&) = delete;
  template <typename T>
  T& Var(const char* name) {
    // The cast is unchecked: T must be the exact type of the exported variable, and the reference
    // holds only while the handle is open.
    return *static_cast<T*>(::dlsym(FHandle, name));
  }
  bool Valid() const { return FHandle != nullptr; }

 private:
  void* FHandle;
};

class ExamResultTest : public testing::Test {
 protected:
  void SetUp() override { UnloadExamResultPlugin(); }
  void TearDown() override { UnloadExamResultPlugin(); }
};

TEST_F(ExamResultTest, PluginIsLookedUpUnderTheProgramFolder) {
  EXPECT_EQ(ExamResultPluginPath(), QCoreApplication::applicationDirPath() + QStringLiteral("/plugins/ExamResult.so"));
  // None is installed beside the test program: false, and false again on the next try.
  EXPECT_FALSE(LoadExamResultPlugin());
  EXPECT_FALSE(LoadExamResultPlugin());
  bool called = false;
  EXPECT_FALSE(RestoreExamResult(nullptr, 1, [&](const char16_t*) { called = true; }));
  EXPECT_FALSE(called);
}

TEST_F(ExamResultTest, RelativeNamesAreRefused) {
  const QString cwd = QDir::currentPath();
  // Inside the plug-in's own folder the bare name does lead to an existing file, so a refusal
  // comes from the name being relative and not from a missing file.
  ASSERT_TRUE(QDir::setCurrent(QFileInfo(kFull).path()));
  const bool loaded = LoadExamResultPluginFrom(QFileInfo(kFull).fileName());
  const bool loadedDotted = LoadExamResultPluginFrom(QStringLiteral("./") + QFileInfo(kFull).fileName());
  QDir::setCurrent(cwd);
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(loadedDotted);
  EXPECT_FALSE(IsLoaded(kFull));
}

TEST_F(ExamResultTest, LibraryWithOnlyOneEntryPointIsUnloadedAndNeverCalled) {
  EXPECT_FALSE(LoadExamResultPluginFrom(kCreateOnly));
  EXPECT_EQ(ExamCreateResultProc(), nullptr);
  EXPECT_EQ(ExamDeleteResultProc(), nullptr);
  // Has to come before the counters are opened, since they map the library themselves.
  EXPECT_FALSE(IsLoaded(kCreateOnly));
  PluginCounters counters(kCreateOnly);
  ASSERT_TRUE(counters.Valid());
  EXPECT_EQ(counters.Var<int>("ExamTestCreateCalls"), 0);
}

TEST_F(ExamResultTest, ResultsAreRestoredAndEveryResultIsReleased) {
  ASSERT_TRUE(LoadExamResultPluginFrom(kFull));
  const TCreateResultProc create = ExamCreateResultProc();
  ASSERT_NE(create, nullptr);
  ASSERT_NE(ExamDeleteResultProc(), nullptr);
  // Loaded once: another call binds nothing new.
  EXPECT_TRUE(LoadExamResultPluginFrom(kCreateOnly));
  EXPECT_EQ(ExamCreateResultProc(), create);
  EXPECT_TRUE(LoadExamResultPlugin());

  // Opened while the plug-in is loaded, so both handles share one mapping and the same counters.
  PluginCounters counters(kFull);
  ASSERT_TRUE(counters.Valid());
  // Only the address matters: it is compared with the form pointer the plug-in received.
  int form = 0;
  std::vector<QString> restored;
  const char16_t* seen = nullptr;
  const auto restore = [&](const char16_t* answers) {
    seen = answers;
    restored.push_back(QString::fromUtf16(answers));
  };

  EXPECT_TRUE(RestoreExamResult(&form, 1, restore));
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0], QStringLiteral("1=A;2=B"));
  EXPECT_EQ(counters.Var<void*>("ExamTestLastForm"), &form);
  EXPECT_EQ(counters.Var<int>("ExamTestDeleteCalls"), 1);
  // The pointer released is the very one the callback saw, not a copy of the text.
  EXPECT_EQ(counters.Var<const char16_t*>("ExamTestLastDeleted"), seen);

  // Nothing for page 2: nothing to restore, and the null result is released all the same.
  EXPECT_TRUE(RestoreExamResult(&form, 2, restore));
  EXPECT_EQ(restored.size(), 1u);
  EXPECT_EQ(counters.Var<int>("ExamTestDeleteCalls"), 2);
  EXPECT_EQ(counters.Var<const char16_t*>("ExamTestLastDeleted"), nullptr);

  // Answers that cannot be restored: the failure stays inside, the result is still released.
  EXPECT_TRUE(RestoreExamResult(&form, 1, [](const char16_t*) { throw EConvertError(QStringLiteral("bad")); }));
  EXPECT_EQ(counters.Var<int>("ExamTestDeleteCalls"), 3);
  // Three restores, for page 1, page 2 and page 1 again, gave three creates and three deletes.
  EXPECT_EQ(counters.Var<int>("ExamTestCreateCalls"), 3);

  // The counters still hold the library here, so only the cleared entry point is checked, not the
  // mapping.
  UnloadExamResultPlugin();
  EXPECT_EQ(ExamCreateResultProc(), nullptr);
}

TEST_F(ExamResultTest, UnloadFreesTheLibrary) {
  ASSERT_TRUE(LoadExamResultPluginFrom(kFull));
  EXPECT_TRUE(IsLoaded(kFull));
  UnloadExamResultPlugin();
  EXPECT_FALSE(IsLoaded(kFull));
  UnloadExamResultPlugin();  // nothing loaded: nothing happens
  EXPECT_TRUE(LoadExamResultPluginFrom(kFull));  // and it can be loaded again
}

}  // namespace
