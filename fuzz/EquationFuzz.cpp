// The equation markup reader and the layout of its tree over arbitrary markup, measured with fixed
// advances. The first byte is the font size (1 to 64); the rest is the markup. A tree is numbered, hit,
// drawn into a list of symbols, copied and written back.
#include "elements/EquaObjects.h"
#include "elements/EquaParser.h"
#include "elements/EquaVisor.h"

#include "EquaTestSupport.h"
#include "FuzzSupport.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  fuzz::SilenceMessageBoxes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  equatest::TFixedParser p(float(data[0] % 64 + 1));
  ECPObject* root = p.Read(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
  QCoreApplication::processEvents();  // the queued message boxes
  if (root == nullptr) return 0;
  const int32_t count = root->CountNodes();
  for (int32_t n = 0; n < count; ++n)
    if (root->FindByNumber(n) == nullptr || root->FindByNumber(n)->Number() != n) std::abort();
  (void)root->HitTest(root->Width() / 2, root->Height() / 2, true);
  (void)root->NearestChild(root->Width() / 3, root->Height() / 3);
  TEquaVisor visor;
  root->BuildSymbols(&visor);
  QByteArray markup, copied;
  root->WriteMarkup(markup);
  root->Clone()->WriteMarkup(copied);
  if (markup != copied) std::abort();
  return 0;
}
