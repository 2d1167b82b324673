// An exam-result plug-in for the tests. It answers page 1 with a text, every other page with nothing, and
// counts its calls in exported variables that the tests read. Built a second time with
// EXAM_PLUGIN_CREATE_ONLY, it lacks "DeleteResultProc".
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) int ExamTestCreateCalls = 0;
__attribute__((visibility("default"))) int ExamTestDeleteCalls = 0;
__attribute__((visibility("default"))) void* ExamTestLastForm = nullptr;
__attribute__((visibility("default"))) const char16_t* ExamTestLastDeleted = nullptr;

__attribute__((visibility("default"))) const char16_t* CreateResultProc(void* mainForm, int32_t pageCode) {
  ++ExamTestCreateCalls;
  ExamTestLastForm = mainForm;
  if (pageCode != 1) return nullptr;
  static const char16_t answers[] = u"1=A;2=B";
  auto* copy = static_cast<char16_t*>(std::malloc(sizeof answers));
  std::memcpy(copy, answers, sizeof answers);
  return copy;
}

#ifndef EXAM_PLUGIN_CREATE_ONLY
__attribute__((visibility("default"))) void DeleteResultProc(const char16_t* result) {
  ++ExamTestDeleteCalls;
  ExamTestLastDeleted = result;
  std::free(const_cast<char16_t*>(result));
}
#endif

}  // extern "C"
