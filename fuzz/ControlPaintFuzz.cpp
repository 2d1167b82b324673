// A drawn control's stored property block on arbitrary text, then placed, laid out, painted into a small
// picture and hit-tested, as a page does with every element it loads.
//
// Byte 0 picks the class (frames, panels, labels, tables, rich text, the element forms of them, and the
// matching blocks, buttons, check boxes, geoboards, pictures, shapes and questions of the pages); bytes 1
// to 16 are the placement a block row gives (left, top, width, height: 32-bit little-endian, any value); the
// rest is the body of the block (key=value lines and child blocks, up to its "[End]") as UTF-8. A rich-text
// element takes the body as its markup instead, as it takes its content column.
#include "FuzzSupport.h"

#include "common/CtrlFactory.h"
#include "elements/CtrlDBText.h"
#include "elements/ElementClasses.h"
#include "page/CtrlCommon.h"
#include "page/CtrlMarco.h"
#include "page/CtrlObject.h"
#include "page/CtrlTable.h"
#include "page/PageClasses.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"

#include <QGuiApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

const char* const kClasses[] = {
    "TCtrlMarco", "TCtrlPanel", "TCtrlLabel",  "TCtrlTable",   "TCtrlText",        "TCtrlButton",
    "TCtrlObject", "TCtrlDBLabel", "TCtrlDBLink", "TCtrlDBText", "TCtrlDBTooltip", "TCtrlDBTable",
    "TCtrlDBBlockA", "TCtrlDBBlockB", "TCtrlDBButton", "TCtrlDBCheckBox", "TCtrlDBGeoPlane", "TCtrlDBImage",
    "TCtrlDBPanel", "TCtrlDBMetafile", "TCtrlDBShape", "TCtrlDBQuestion",
};
constexpr size_t kClassCount = sizeof kClasses / sizeof kClasses[0];

int32_t Int32At(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return int32_t(v);
}

// The block body as the project text stores it: UTF-16 lines.
std::unique_ptr<TMemoryStream> ProjectText(const QString& body) {
  auto stream = std::make_unique<TMemoryStream>();
  if (!body.isEmpty()) stream->WriteBuffer(body.utf16(), int64_t(body.size()) * 2);
  stream->SetPosition(0);
  return stream;
}

void PaintFrame(const QString& body, int left, int top, int width, int height) {
  TCtrlMarco frame;
  auto text = ProjectText(body);
  frame.ReadBlock(text.get());
  Gdiplus::Bitmap bitmap(48, 48, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bitmap);
  frame.Paint(&g, left, top, width, height);
  frame.PaintAround(&g, left, top, width, height);
  frame.PaintAroundOffscreen(&g, left, top, width, height);
  TRect r{left, top, width, height};  // an owner's rectangle, read as its four edges
  frame.InflateRect(r);
  TPoint topLeft, bottomRight;
  frame.AddMargins(topLeft, bottomRight);
  (void)frame.GetMinWidth();
  (void)frame.GetMinHeight();
}

void PaintTable(TCtrlTable* table, int left, int top) {
  (void)table->GetTableSize();
  Gdiplus::Bitmap bitmap(48, 48, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bitmap);
  table->Paint(&g, left, top);
}

void PaintControl(TCtrlObject* control, int left, int top, int width, int height) {
  control->SetLeft(left);
  control->SetTop(top);
  control->SetWidth(width);
  control->SetHeight(height);
  Gdiplus::Bitmap bitmap(48, 48, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bitmap);
  control->UpdateLayout(&g);
  for (uint16_t layer : {clLayerBottom, clLayerMiddle, clLayerTop}) control->PaintControl(&g, 0, 0, layer);
  control->PaintSelection(&g, 0, 0);
  (void)control->HitTest(left, top);
  (void)control->HitTest(10, 10);
  (void)control->GetUpdateRect();
  (void)control->GetBoundsRect();
  TPoint topLeft, bottomRight;
  control->GetFrameMargins(topLeft, bottomRight);
  if (auto* table = dynamic_cast<TCtrlDBTable*>(control)) PaintTable(table->GetTable(), left, top);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Fonts and pictures need the application object.
  static QGuiApplication app(*argc, *argv);
  fuzz::SilenceMessageBoxes();
  InitControlResources();
  RegisterPageClasses();
  RegisterElementClasses();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 17) return 0;
  const QString className = QString::fromLatin1(kClasses[data[0] % kClassCount]);
  const int left = Int32At(data + 1), top = Int32At(data + 5), width = Int32At(data + 9), height = Int32At(data + 13);
  const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data + 17), qsizetype(size - 17));
  try {
    if (className == u"TCtrlMarco") {
      PaintFrame(body, left, top, width, height);
      return 0;
    }
    if (className == u"TCtrlTable") {
      TCtrlTable table;
      auto text = ProjectText(body);
      table.ReadBlock(text.get());
      PaintTable(&table, left, top);
      return 0;
    }
    std::unique_ptr<TBaseObject> object = className == u"TCtrlObject" ? std::make_unique<TCtrlObject>()
                                                                       : CreateControlByClassName(className);
    auto* control = dynamic_cast<TCtrlObject*>(object.get());
    if (control == nullptr) std::abort();  // every class of the list is a registered control
    if (auto* text = dynamic_cast<TCtrlDBText*>(control)) {
      text->SetText(body);
    } else if (auto* table = dynamic_cast<TCtrlDBTable*>(control)) {
      auto stream = ProjectText(body);
      table->GetTable()->ReadBlock(stream.get());
    } else {
      auto stream = ProjectText(body);
      control->ReadBlock(stream.get());
    }
    PaintControl(control, left, top, width, height);
  } catch (const Exception&) {
    // A clear error is an accepted outcome; crashes, overflows, hangs and leaks are not.
  }
  return 0;
}
