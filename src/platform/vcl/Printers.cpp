// The print layer over Qt's print support: a QPrinter per dialog result (or a memory printer), owned by the
// device context it prints through; one painter per job, begun on the first sheet.
#include "platform/vcl/Printers.h"

#include "platform/vcl/Forms.h"
#include "platform/win32/WindowQt.h"

#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace {

// Records what is drawn on the memory printer's current sheet.
class TMemoryEngine : public QPaintEngine {
 public:
  // Announcing AllFeatures keeps QPainter from emulating operations on this engine's behalf, so
  // drawing calls reach the overrides below.
  explicit TMemoryEngine(TMemoryPrinterLog* log) : QPaintEngine(QPaintEngine::AllFeatures), FLog(log) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { Count(); }
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { Count(); }
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override { Count(); }
  void drawPath(const QPainterPath&) override { Count(); }
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override { Count(); }
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override { Count(); }
  void drawRects(const QRectF*, int) override { Count(); }
  void drawRects(const QRect*, int) override { Count(); }
  void drawLines(const QLineF*, int) override { Count(); }
  void drawLines(const QLine*, int) override { Count(); }
  void drawEllipse(const QRectF&) override { Count(); }
  void drawPoints(const QPointF*, int) override { Count(); }
  // Records a text in device pixels. The start point goes through the combined transform, and
  // lengths are multiplied by the square root of the determinant's magnitude: a transform doubling
  // both axes has determinant 4, so the factor is 2 and an item 30 wide is logged as 60.
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    if (FLog->Sheets.empty()) return;
    const QTransform transform = painter()->combinedTransform();
    const QPointF at = transform.map(p);
    const double scale = std::sqrt(std::fabs(transform.determinant()));
    const QFont font = item.font();
    // pixelSize() is -1 for a font set in points, so its size is worked out from the device's
    // resolution: 12 points at 600 dpi are 12 * 600 / 72 = 100 pixels.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * paintDevice()->logicalDpiY() / 72.0;
    FLog->Sheets.back().Texts.push_back({item.text(), at.x(), at.y(), item.width() * scale, size * scale});
  }

 private:
  // A drawing call with no sheet in the log is ignored, since back() on an empty vector is
  // undefined.
  void Count() {
    if (!FLog->Sheets.empty()) ++FLog->Sheets.back().Drawings;
  }
  // Not owned: TMemoryDevice holds the shared pointer that keeps the log alive.
  TMemoryPrinterLog* FLog;
};

// A printer that exists only in memory: it measures as its capabilities say and records into its log.
class TMemoryDevice : public QPaintDevice {
 public:
  // The engine takes its pointer from the member Log, because the parameter log has already been
  // moved from. This relies on Log being declared before FEngine; the reverse destruction order
  // then also removes the engine before the log reference.
  TMemoryDevice(const TMemoryPrinterCaps& caps, std::shared_ptr<TMemoryPrinterLog> log)
      : Caps(caps), Log(std::move(log)), FEngine(Log.get()) {}
  ~TMemoryDevice() override = default;
  // Qt asks for a non-const engine from a const method, hence the cast.
  QPaintEngine* paintEngine() const override { return const_cast<TMemoryEngine*>(&FEngine); }

  TMemoryPrinterCaps Caps;
  std::shared_ptr<TMemoryPrinterLog> Log;

 protected:
  // QPaintDevice's width(), widthMM(), logicalDpiX() and their like are answered through this, so
  // painter and font scaling follow the given capabilities.
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return Caps.HorzRes;
      case PdmHeight: return Caps.VertRes;
      case PdmWidthMM: return Caps.HorzSize;
      case PdmHeightMM: return Caps.VertSize;
      case PdmNumColors: return INT_MAX;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmPhysicalDpiX: return Caps.LogPixelsX;
      case PdmDpiY:
      case PdmPhysicalDpiY: return Caps.LogPixelsY;
      case PdmDevicePixelRatio: return 1;
      // Qt divides this metric by the same scale to get the pixel ratio, so the value stands for
      // exactly 1 and must agree with the case above.
      case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  TMemoryEngine FEngine;
};

}  // namespace

// The printer exists even when a memory device is set, since PrintDlgW still reads the device mode
// and names from it. When both are present, TPrintJob::Device() prefers the memory device.
struct TPrinterSetup::Data {
  std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  std::unique_ptr<TMemoryDevice> memory;
};

namespace {

// A document in the making on a printer's context.
struct TPrintJob {
  std::unique_ptr<QPrinter> printer;
  std::unique_ptr<TMemoryDevice> memory;  // instead of the printer
  // Declared after the two devices so that it is destroyed before them; a painter must not outlive
  // the device it is active on.
  QPainter painter;
  bool docStarted = false;
  // True between StartPage and EndPage. The painter itself stays active from the first sheet to
  // the end of the document, so its state cannot tell whether a sheet is open.
  bool pageOpen = false;
  int pages = 0;

  // The address returned here is also the key in Jobs(). It stays the same while the job lives,
  // because both devices are on the heap and the job itself merely holds pointers to them.
  QPaintDevice* Device() const { return memory ? static_cast<QPaintDevice*>(memory.get()) : printer.get(); }
};

// The jobs by the printer their context prints on.
std::map<const QPaintDevice*, std::unique_ptr<TPrintJob>>& Jobs() {
  static std::map<const QPaintDevice*, std::unique_ptr<TPrintJob>> jobs;
  return jobs;
}

// Null for a context without a device and for one whose device is no printer of ours, such as a
// bitmap; the document functions turn that into SP_ERROR.
TPrintJob* JobOf(HDC dc) {
  const QPaintDevice* device = DeviceOfDC(dc);
  if (device == nullptr) return nullptr;
  auto it = Jobs().find(device);
  return it != Jobs().end() ? it->second.get() : nullptr;
}

struct TPrinterHandle {
  QString name;
};

// The handles now open. Looking a pointer up here lets ClosePrinter and PrinterNameOf reject a
// foreign value without dereferencing it.
std::set<TPrinterHandle*>& PrinterHandles() {
  static std::set<TPrinterHandle*> handles;
  return handles;
}

// Empty until SetPrintDialogRoutine fills it; PrintDlgW then falls back to the system's dialog.
TPrintDialogRoutine& DialogRoutine() {
  static TPrintDialogRoutine routine;
  return routine;
}

// Starts at 1 so that a job number cannot be confused with SP_ERROR or zero.
int nextJobNumber = 1;

// Drops the document being printed. Qt's PDF output cannot take back what it has begun, so the file it
// was writing goes.
void DropDocument(TPrintJob& job) {
  // Kept before the flags are cleared: the log is marked as aborted when a document was under way,
  // while deleting a context after EndDoc leaves the finished record as it is.
  const bool started = job.docStarted;
  job.pageOpen = false;
  job.docStarted = false;
  if (job.memory) {
    if (started) job.memory->Log->Aborted = true;
    if (job.painter.isActive()) job.painter.end();
    return;
  }
  // An inactive painter means that no sheet was begun or that EndDoc has already finished the job.
  // Returning here keeps a completed PDF from being removed when its context is deleted.
  if (!job.painter.isActive()) return;
  // The abort must come before end(), because ending the painter first would complete the job and
  // send it.
  job.printer->abort();
  job.painter.end();
  const QString file = job.printer->outputFileName();
  // The name is empty when printing onto a real printer, and then there is no file to remove.
  if (!file.isEmpty()) QFile::remove(file);
}

// A block holding the record followed by nothing else.
template <class T>
HGLOBAL BlockOf(const T& record) {
  // GHND gives a movable block filled with zeros. The record is copied byte by byte, so T must be
  // trivially copyable, and a failed allocation is passed on as null.
  HGLOBAL block = GlobalAlloc(GHND, sizeof(T));
  if (block != nullptr) {
    std::memcpy(GlobalLock(block), &record, sizeof(T));
    GlobalUnlock(block);
  }
  return block;
}

HGLOBAL DevModeOf(const QPrinter& printer) {
  DEVMODEW mode;
  // Cut to 255 characters, so the last element of the zero-filled name array remains as the
  // terminator.
  const QString name = printer.printerName().left(CCHDEVICENAME - 1);
  std::copy_n(reinterpret_cast<const char16_t*>(name.utf16()), name.size(), mode.dmDeviceName);
  mode.dmOrientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? DMORIENT_LANDSCAPE
                                                                                       : DMORIENT_PORTRAIT;
  // The limits here and on the next line keep both values inside a short; a bare cast of a larger
  // number would wrap.
  mode.dmCopies = short(std::clamp(printer.copyCount(), 1, 9999));
  mode.dmPrintQuality = short(std::clamp(printer.resolution(), 0, 32767));
  mode.dmColor = printer.colorMode() == QPrinter::Color ? 2 : 1;
  return BlockOf(mode);
}

// The header, then the driver, device and output names, each ended by a null character.
HGLOBAL DevNamesOf(const QPrinter& printer) {
  const bool toFile = !printer.outputFileName().isEmpty();
  const QString driver = toFile ? QStringLiteral("PDF") : QStringLiteral("CUPS");
  const QString device = printer.printerName();
  const QString output = printer.outputFileName();
  // Offsets count characters, not bytes: the four WORD fields take 8 bytes, so the first name
  // starts at character 4.
  const size_t header = sizeof(DEVNAMES) / sizeof(char16_t);
  // The 3 is for the terminators. With driver "PDF", an empty device and output "/tmp/a.pdf" this
  // is 4 + 3 + 0 + 10 + 3 = 20 characters, and the names start at offsets 4, 8 and 9.
  const size_t chars = header + size_t(driver.size() + device.size() + output.size()) + 3;
  // The offsets are stored as WORD, so a block they could not address is refused rather than
  // written with wrapped offsets.
  if (chars > 0xFFFF) return nullptr;
  HGLOBAL block = GlobalAlloc(GHND, chars * sizeof(char16_t));
  if (block == nullptr) return nullptr;
  auto* text = static_cast<char16_t*>(GlobalLock(block));
  auto* names = reinterpret_cast<DEVNAMES*>(text);
  size_t at = header;
  // Copies one name to the current place, steps past it and its terminator, and returns where it
  // began. The terminator needs no write, as the block came zeroed.
  const auto put = [&](const QString& s) {
    const WORD offset = WORD(at);
    std::copy_n(reinterpret_cast<const char16_t*>(s.utf16()), s.size(), text + at);
    at += size_t(s.size()) + 1;
    return offset;
  };
  names->wDriverOffset = put(driver);
  names->wDeviceOffset = put(device);
  names->wOutputOffset = put(output);
  names->wDefault = !toFile && device == QPrinterInfo::defaultPrinterName() ? 1 : 0;
  GlobalUnlock(block);
  return block;
}

}  // namespace

// ---- Setup ----

TPrinterSetup::TPrinterSetup() : FData(std::make_unique<Data>()) {}
TPrinterSetup::~TPrinterSetup() = default;

// An empty name stands for the default printer. When there is no default or the name is unknown,
// the setup keeps its earlier printer and output file.
bool TPrinterSetup::SetPrinterName(const QString& name) {
  const QString chosen = name.isEmpty() ? QPrinterInfo::defaultPrinterName() : name;
  if (chosen.isEmpty() || QPrinterInfo::printerInfo(chosen).isNull()) return false;
  // Clearing the file name first turns off PDF output chosen by an earlier SetOutputFileName, so
  // that the job goes to the named printer.
  FData->printer->setOutputFileName(QString());
  FData->printer->setPrinterName(chosen);
  return true;
}

QString TPrinterSetup::PrinterName() const { return FData->printer->printerName(); }

void TPrinterSetup::SetOutputFileName(const QString& path) {
  // Qt derives the PDF format from a ".pdf" suffix alone; setting it explicitly makes other file
  // names work as well.
  if (!path.isEmpty()) FData->printer->setOutputFormat(QPrinter::PdfFormat);
  FData->printer->setOutputFileName(path);
}

QString TPrinterSetup::OutputFileName() const { return FData->printer->outputFileName(); }

// Zero and negative values are ignored and the earlier resolution stands.
void TPrinterSetup::SetResolution(int dpi) {
  if (dpi > 0) FData->printer->setResolution(dpi);
}

int TPrinterSetup::Resolution() const { return FData->printer->resolution(); }

void TPrinterSetup::SetPageMargins(double left, double top, double right, double bottom) {
  FData->printer->setPageMargins(QMarginsF(left, top, right, bottom), QPageLayout::Millimeter);
}

void TPrinterSetup::SetLandscape(bool landscape) {
  FData->printer->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool TPrinterSetup::Landscape() const { return FData->printer->pageLayout().orientation() == QPageLayout::Landscape; }

void TPrinterSetup::SetCopies(int copies) { FData->printer->setCopyCount(std::max(copies, 1)); }

int TPrinterSetup::Copies() const { return FData->printer->copyCount(); }

// Without a log from the caller the device gets one of its own, because the engine and the
// document functions use the log without testing it for null.
void TPrinterSetup::SetMemoryPrinter(const TMemoryPrinterCaps& caps, std::shared_ptr<TMemoryPrinterLog> log) {
  FData->memory = std::make_unique<TMemoryDevice>(caps, log ? std::move(log) : std::make_shared<TMemoryPrinterLog>());
}

// ---- Dialog ----

bool ShowSystemPrintDialog(HWND owner, DWORD flags, TPrinterSetup& setup) {
  // The dialog edits the setup's own printer, so the reader's choices are already in place when it
  // closes and the result need only say yes or no.
  QPrintDialog dialog(setup.GetData()->printer.get(), WidgetOfWindow(owner));
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, (flags & PD_NOPAGENUMS) == 0);
  dialog.setOption(QAbstractPrintDialog::PrintSelection, (flags & PD_NOSELECTION) == 0);
  Application()->ModalStarted();
  const int result = dialog.exec();
  Application()->ModalFinished();
  return result == QDialog::Accepted;
}

TPrintDialogRoutine SetPrintDialogRoutine(TPrintDialogRoutine routine) {
  TPrintDialogRoutine previous = std::move(DialogRoutine());
  DialogRoutine() = std::move(routine);
  return previous;
}

BOOL PrintDlgW(PRINTDLGW* dialog) {
  if (dialog == nullptr) return FALSE;
  // The outputs are cleared before anything can fail, so a cancelled dialog leaves nulls and no
  // stale handles for the caller to free.
  dialog->hDevMode = nullptr;
  dialog->hDevNames = nullptr;
  dialog->hDC = nullptr;
  TPrinterSetup setup;
  const TPrintDialogRoutine& routine = DialogRoutine();
  const bool confirmed = routine ? routine(dialog->hwndOwner, dialog->Flags, setup)
                                 : ShowSystemPrintDialog(dialog->hwndOwner, dialog->Flags, setup);
  if (!confirmed) return FALSE;
  QPrinter& printer = *setup.GetData()->printer;
  // These reads must precede the block below, which moves the printer out of the setup and leaves
  // a null pointer there.
  dialog->hDevMode = DevModeOf(printer);
  dialog->hDevNames = DevNamesOf(printer);
  dialog->nCopies = WORD(std::clamp(printer.copyCount(), 1, 0xFFFF));
  if ((dialog->Flags & PD_RETURNDC) != 0) {
    auto job = std::make_unique<TPrintJob>();
    job->printer = std::move(setup.GetData()->printer);
    job->memory = std::move(setup.GetData()->memory);
    // Taken before the job is moved into the map; moving the job's owner does not change the
    // device's address, which both the context and the map key depend on.
    QPaintDevice* device = job->Device();
    // Deleting the context ends the job: an unfinished document is dropped, not printed.
    dialog->hDC = CreateDeviceDC(device, [device] {
      // The callback captures the address as a key and looks the job up afresh, so an entry that
      // is already gone is simply passed over.
      auto it = Jobs().find(device);
      if (it == Jobs().end()) return;
      // Dropping comes before erasing, since erasing destroys the painter and the printer that
      // DropDocument works on.
      DropDocument(*it->second);
      Jobs().erase(it);
    });
    Jobs()[device] = std::move(job);
  }
  return TRUE;
}

bool ChoosePrinter(HWND owner, HANDLE* printer, HDC* dc) {
  PRINTDLGW dialog;
  dialog.hwndOwner = owner;
  dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
  const bool confirmed = PrintDlgW(&dialog) != FALSE;
  if (confirmed) {
    QString name;
    if (const auto* mode = static_cast<const DEVMODEW*>(GlobalLock(dialog.hDevMode))) {
      // fromUtf16 copies the text, so the name remains valid after the block is unlocked and
      // freed.
      name = QString::fromUtf16(mode->dmDeviceName);
      GlobalUnlock(dialog.hDevMode);
    }
    OpenPrinterW(name, printer, nullptr);
    *dc = dialog.hDC;
  }
  GlobalFree(dialog.hDevMode);
  GlobalFree(dialog.hDevNames);
  return confirmed;
}

// The pointer is stepped in characters and the text read up to its null: in a block from
// DevNamesOf, offset 4 gives the driver name.
QString DevNamesText(const DEVNAMES* names, WORD offset) {
  if (names == nullptr) return QString();
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(names) + offset);
}

// ---- Printers and documents ----

BOOL OpenPrinterW(const QString& name, HANDLE* printer, void* /*defaults*/) {
  if (printer == nullptr) return FALSE;
  *printer = nullptr;
  if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull()) return FALSE;
  auto* handle = new TPrinterHandle{name};  // freed by ClosePrinter
  PrinterHandles().insert(handle);
  *printer = handle;
  return TRUE;
}

BOOL ClosePrinter(HANDLE printer) {
  auto* handle = static_cast<TPrinterHandle*>(printer);
  // Erasing doubles as the check: a null or unknown handle is not in the set, yields 0 and is not
  // deleted.
  if (PrinterHandles().erase(handle) == 0) return FALSE;
  delete handle;
  return TRUE;
}

QString PrinterNameOf(HANDLE printer) {
  auto* handle = static_cast<TPrinterHandle*>(printer);
  return PrinterHandles().count(handle) != 0 ? handle->name : QString();
}

// Notes the document without touching the printer; the painter is begun by the first StartPage, so
// the name and output file set here are in place before Qt opens the job.
int StartDocW(HDC dc, const DOCINFOW* info) {
  TPrintJob* job = JobOf(dc);
  if (job == nullptr || job->docStarted) return SP_ERROR;
  if (job->memory) {
    TMemoryPrinterLog& log = *job->memory->Log;
    log.DocName = info != nullptr ? info->lpszDocName : QString();
    ++log.Documents;
    log.Ended = log.Aborted = false;
    // The log describes the latest document, so its sheets start afresh while Documents goes on
    // counting.
    log.Sheets.clear();
  } else if (info != nullptr) {
    job->printer->setDocName(info->lpszDocName);
    if (!info->lpszOutput.isEmpty()) {
      job->printer->setOutputFormat(QPrinter::PdfFormat);
      job->printer->setOutputFileName(info->lpszOutput);
    }
  }
  job->docStarted = true;
  job->pages = 0;
  return nextJobNumber++;
}

int StartPage(HDC dc) {
  TPrintJob* job = JobOf(dc);
  if (job == nullptr || !job->docStarted || job->pageOpen) return SP_ERROR;
  if (job->memory) job->memory->Log->Sheets.emplace_back();
  // Beginning the painter opens the first sheet by itself, and newPage() is needed from the second
  // on: three sheets make one begin() and two newPage() calls. On a memory printer the log entry
  // added above is the whole page change.
  if (!job->painter.isActive()) {
    if (!job->painter.begin(job->Device())) return SP_ERROR;
  } else if (!job->memory && !job->printer->newPage()) {
    return SP_ERROR;
  }
  job->pageOpen = true;
  SetPainterOfDC(dc, &job->painter);
  return 1;
}

// Takes the painter away from the context but leaves it active, so that the next StartPage can
// continue the same job and no blank sheet follows the last one.
int EndPage(HDC dc) {
  TPrintJob* job = JobOf(dc);
  if (job == nullptr || !job->pageOpen) return SP_ERROR;
  job->pageOpen = false;
  ++job->pages;
  SetPainterOfDC(dc, nullptr);
  return 1;
}

int EndDoc(HDC dc) {
  TPrintJob* job = JobOf(dc);
  if (job == nullptr || !job->docStarted) return SP_ERROR;
  // EndPage detaches the painter from the context before it is ended below.
  if (job->pageOpen) EndPage(dc);
  // Cleared before the painter is ended, so a failure there does not leave the context holding a
  // document.
  job->docStarted = false;
  if (job->painter.isActive() && !job->painter.end()) return SP_ERROR;
  if (job->memory) job->memory->Log->Ended = true;
  return 1;
}

int AbortDoc(HDC dc) {
  TPrintJob* job = JobOf(dc);
  if (job == nullptr || !job->docStarted) return SP_ERROR;
  // The context must let go of the painter before DropDocument ends it. The job stays in Jobs()
  // until the context is deleted.
  SetPainterOfDC(dc, nullptr);
  DropDocument(*job);
  return 1;
}

// ---- Device capabilities ----

int GetDeviceCaps(HDC dc, int index) {
  QPaintDevice* device = DeviceOfDC(dc);
  if (device == nullptr) return 0;
  TPrintJob* job = JobOf(dc);
  if (job != nullptr && job->memory) {
    const TMemoryPrinterCaps& caps = job->memory->Caps;
    switch (index) {
      case HORZSIZE: return caps.HorzSize;
      case VERTSIZE: return caps.VertSize;
      case HORZRES: return caps.HorzRes;
      case VERTRES: return caps.VertRes;
      case LOGPIXELSX: return caps.LogPixelsX;
      case LOGPIXELSY: return caps.LogPixelsY;
      // The offset counts on both sides of the printable area: with the default capabilities 4800
      // + 2 * 100 = 5000 pixels.
      case PHYSICALWIDTH: return caps.HorzRes + 2 * caps.PhysicalOffsetX;
      case PHYSICALHEIGHT: return caps.VertRes + 2 * caps.PhysicalOffsetY;
      case PHYSICALOFFSETX: return caps.PhysicalOffsetX;
      case PHYSICALOFFSETY: return caps.PhysicalOffsetY;
      default: return 0;
    }
  }
  if (job != nullptr) {
    // Paper size and offsets come from the page layout, because the device's own width and height
    // cover the printable area. A left margin of 25.4 mm at 600 dpi gives an offset of 600 pixels;
    // other indexes go on to the common switch.
    const QPrinter& printer = *job->printer;
    const int dpi = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    switch (index) {
      case PHYSICALWIDTH: return layout.fullRectPixels(dpi).width();
      case PHYSICALHEIGHT: return layout.fullRectPixels(dpi).height();
      case PHYSICALOFFSETX: return layout.paintRectPixels(dpi).left();
      case PHYSICALOFFSETY: return layout.paintRectPixels(dpi).top();
      default: break;
    }
  }
  switch (index) {
    case HORZSIZE: return device->widthMM();
    case VERTSIZE: return device->heightMM();
    case HORZRES: return device->width();
    case VERTRES: return device->height();
    case LOGPIXELSX: return device->logicalDpiX();
    case LOGPIXELSY: return device->logicalDpiY();
    // What gets here is no printer, so the whole surface counts as paper and the offsets are zero.
    case PHYSICALWIDTH: return device->width();
    case PHYSICALHEIGHT: return device->height();
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return 0;
    default: return 0;
  }
}
