#include "common/Utils.h"

#include "common/ResStrings.h"
#include "platform/win32/MessageBox.h"

#include <atomic>

namespace {

std::atomic<TMessageBoxProc> gMessageBoxProc{nullptr};

}  // namespace

void SetMessageBoxProc(TMessageBoxProc proc) { gMessageBoxProc.store(proc); }

TMessageBoxProc GetMessageBoxProc() { return gMessageBoxProc.load(); }

int ShowMessageBox(const QString& text, const QString& caption, UINT flags) {
  TMessageBoxProc proc = gMessageBoxProc.load();
  if (proc == nullptr) proc = &MessageBoxW;
  return proc(nullptr, text, caption, flags);
}

bool AskYesNo(const QString& text, const QString& caption) {
  return ShowMessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int ShowMessageBoxResCaption(const QString& text, int captionId, UINT flags) {
  return ShowMessageBox(text, LoadResString(captionId), flags);
}

int ShowMessageBoxResText(int textId, const QString& caption, UINT flags) {
  return ShowMessageBox(LoadResString(textId), caption, flags);
}

int ShowMessageBoxRes(int textId, int captionId, UINT flags) {
  return ShowMessageBox(LoadResString(textId), LoadResString(captionId), flags);
}

int ShowMessageBoxFmt(int formatId, int captionId, const QString& argument, UINT flags) {
  return ShowMessageBox(FormatResText(LoadResString(formatId), argument), LoadResString(captionId), flags);
}

QString FormatResText(const QString& format, const QString& argument) {
  QString result;
  result.reserve(format.size() + argument.size());
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
      result += argument;
      ++i;
    } else {
      result += format[i];
    }
  }
  return result;
}
