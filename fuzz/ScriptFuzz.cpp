// The script engine over arbitrary text: programs of both grammars compiled and run within small limits
// (with a unit that names itself and one that the harness gives), and formulas read alone by the plot
// evaluator. The first byte chooses: bit 0 the C grammar, bit 1 a formula instead of a program.
#include "elements/ExprEvaluate.h"
#include "platform/script/Script.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// A clock that stands still: runs stop at the step limit, and the harness never sleeps.
class TStillClock : public TfsClock {
 public:
  int64_t NowMs() override { return 0; }
  void SleepMs(int64_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (data[0] & 2) {
    TExprEvaluate e;
    double value = 0;
    try {
      e.EvalConstant(text, value);
      if (e.CompileParametric(text, text, text)) {
        double x, y, z;
        e.EvalParametric(1.5, -2, x, y, z);
      }
    } catch (const Exception&) {
    }
    return 0;
  }
  static TStillClock clock;
  TfsScript script;
  script.SetParent(fsGlobalUnit());
  script.SetClock(&clock);
  script.Limits.Steps = 20000;
  script.Limits.TextBytes = 1 << 20;
  script.Limits.CallDepth = 64;
  script.AddMethod(QStringLiteral("procedure Sleep(Time: integer)"),
                   [&script](TObject*, const QString&, const QString&, TfsArgs& args) {
                     script.Wait(args[0].AsInt());
                     return TfsValue();
                   });
  script.OnGetUnit = [&text](const QString& name, QString& unit) {
    if (name == u"Self") unit = QStringLiteral("uses 'Self';");
    else if (name == u"Input") unit = text;
  };
  script.SetSyntaxType((data[0] & 1) ? QStringLiteral("C++Script") : QStringLiteral("PascalScript"));
  script.SetLines(text);
  if (script.Compile()) {
    script.Execute();
    script.Execute();  // variables kept from the first run
  }
  return 0;
}
