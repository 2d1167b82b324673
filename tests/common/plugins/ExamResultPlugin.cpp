// An exam-result plug-in for the tests. It answers page 1 with a text, the page a test names in
// ExamTestAnswersPage with the test's ExamTestAnswers, every other page with nothing, and counts its calls in
// exported variables that the tests read. Built a second time with EXAM_PLUGIN_CREATE_ONLY, it lacks
// "DeleteResultProc".
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) int ExamTestCreateCalls = 0;
__attribute__((visibility("default"))) int ExamTestDeleteCalls = 0;
__attribute__((visibility("default"))) void* ExamTestLastForm = nullptr;
__attribute__((visibility("default"))) const char16_t* ExamTestLastDeleted = nullptr;
__attribute__((visibility("default"))) const char16_t* ExamTestAnswers = nullptr;
__attribute__((visibility("default"))) int32_t ExamTestAnswersPage = -1;

namespace {

char16_t* Copy(const char16_t* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  auto* copy = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
  return copy;
}

}  // namespace

__attribute__((visibility("default"))) const char16_t* CreateResultProc(void* mainForm, int32_t pageCode) {
  ++ExamTestCreateCalls;
  ExamTestLastForm = mainForm;
  if (ExamTestAnswers != nullptr && pageCode == ExamTestAnswersPage) return Copy(ExamTestAnswers);
  if (pageCode != 1) return nullptr;
  return Copy(u"1=A;2=B");
}

#ifndef EXAM_PLUGIN_CREATE_ONLY
__attribute__((visibility("default"))) void DeleteResultProc(const char16_t* result) {
  ++ExamTestDeleteCalls;
  ExamTestLastDeleted = result;
  std::free(const_cast<char16_t*>(result));
}
#endif

}  // extern "C"
