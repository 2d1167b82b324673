// Printing on the system's printers (CUPS), in the form the program's printing code is written for: the
// print dialog returns a device context for the chosen printer together with its device mode and device
// names, a printer is opened by name, a document is started on the context and made of pages, and the
// context answers its device capabilities. Drawing on an open page goes through the drawing layer
// (CreateDCGraphics of DCGraphics.h), in the printer's pixels.
//
// What it promises:
// - The dialog is replaceable (SetPrintDialogRoutine): tests and headless runs choose a printer, or a PDF
//   file, without a window.
// - A context prints nothing until its first StartPage; EndDoc then sends the job, AbortDoc drops it.
// - GetDeviceCaps answers for printer contexts from the printer's page layout, and for bitmap and paint
//   contexts from the bitmap or window at 96 dots per inch.
// - A memory printer (TPrinterSetup::SetMemoryPrinter) stands in for a real one where none can be had: it
//   answers the capabilities it is given and records the job (its documents, sheets, the texts drawn on
//   each and whether it was ended or dropped) instead of printing.
//
// Ownership: the caller frees what the dialog returns: the context with DeleteDC (which also ends an
// unfinished job by aborting it), the device mode and names with GlobalFree; printer handles with
// ClosePrinter.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/WinTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// ---- The print dialog ----

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_RETURNDC = 0x00000100;

// Printer names of the print system may be longer than the platform's 31 characters, so the device mode
// holds them whole.
constexpr int CCHDEVICENAME = 256;

// The chosen printer and its main settings, as the dialog's device-mode block holds them.
struct DEVMODEW {
  char16_t dmDeviceName[CCHDEVICENAME] = {};
  WORD dmSize = sizeof(DEVMODEW);
  short dmOrientation = 1;  // 1 portrait, 2 landscape
  short dmCopies = 1;
  short dmPrintQuality = 0;  // dots per inch
  short dmColor = 2;         // 1 monochrome, 2 colour
};
constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;

// The driver, device and output names (character offsets from the block's start) of the chosen printer.
struct DEVNAMES {
  WORD wDriverOffset = 0;
  WORD wDeviceOffset = 0;
  WORD wOutputOffset = 0;
  WORD wDefault = 0;  // 1 when the device is the default printer
};

struct PRINTDLGW {
  DWORD lStructSize = sizeof(PRINTDLGW);
  HWND hwndOwner = nullptr;
  HGLOBAL hDevMode = nullptr;   // out: a DEVMODEW block, the caller frees it
  HGLOBAL hDevNames = nullptr;  // out: a DEVNAMES block, the caller frees it
  HDC hDC = nullptr;            // out with PD_RETURNDC: the chosen printer's context, freed with DeleteDC
  DWORD Flags = 0;
  WORD nFromPage = 0;
  WORD nToPage = 0;
  WORD nMinPage = 0;
  WORD nMaxPage = 0;
  WORD nCopies = 1;
};

// ---- A printer in memory ----

// The device capabilities a memory printer answers (GetDeviceCaps); PHYSICALWIDTH and PHYSICALHEIGHT are
// the printable area with the offsets on both sides.
struct TMemoryPrinterCaps {
  int HorzRes = 4800;  // printable area, pixels
  int VertRes = 6600;
  int LogPixelsX = 600;
  int LogPixelsY = 600;
  int PhysicalOffsetX = 100;
  int PhysicalOffsetY = 100;
  int HorzSize = 203;  // printable area, millimetres
  int VertSize = 279;
};

// A text drawn on a sheet: where its baseline starts and how wide and large it is, in the printer's pixels.
struct TMemoryText {
  QString Text;
  double X = 0;
  double Y = 0;
  double Width = 0;
  double PixelSize = 0;
};

struct TMemorySheet {
  std::vector<TMemoryText> Texts;
  int Drawings = 0;  // every other drawing operation (fills, lines, pictures, paths)
};

// What a memory printer was given.
struct TMemoryPrinterLog {
  QString DocName;
  int Documents = 0;     // documents started
  bool Ended = false;    // the last document was ended (EndDoc) and so printed
  bool Aborted = false;  // the last document was dropped (AbortDoc, or its context deleted unfinished)
  std::vector<TMemorySheet> Sheets;
};

// The printer being chosen: what the dialog sets up before the job starts.
class TPrinterSetup {
 public:
  TPrinterSetup();
  ~TPrinterSetup();
  TPrinterSetup(const TPrinterSetup&) = delete;
  TPrinterSetup& operator=(const TPrinterSetup&) = delete;

  // The print system's printer of that name (empty: the default printer); false when it has none such.
  bool SetPrinterName(const QString& name);
  QString PrinterName() const;
  // Prints into that PDF file instead of onto a printer; an empty name goes back to the printer.
  void SetOutputFileName(const QString& path);
  QString OutputFileName() const;
  // Dots per inch of the printer's pixels.
  void SetResolution(int dpi);
  int Resolution() const;
  // The paper's margins in millimetres; the printable area lies inside them.
  void SetPageMargins(double left, double top, double right, double bottom);
  void SetLandscape(bool landscape);
  bool Landscape() const;
  void SetCopies(int copies);
  int Copies() const;
  // Prints into a memory printer with these capabilities, which records the job into the log.
  void SetMemoryPrinter(const TMemoryPrinterCaps& caps, std::shared_ptr<TMemoryPrinterLog> log);

  struct Data;
  Data* GetData() const { return FData.get(); }

 private:
  std::unique_ptr<Data> FData;
};

// Shows the dialog owned by the window with PrintDlgW's flags; true when the reader confirms the setup.
using TPrintDialogRoutine = std::function<bool(HWND owner, DWORD flags, TPrinterSetup& setup)>;
// The system's print dialog, the routine PrintDlgW uses unless another is set. PD_NOPAGENUMS and
// PD_NOSELECTION leave out the page range and the selection.
bool ShowSystemPrintDialog(HWND owner, DWORD flags, TPrinterSetup& setup);
// Replaces the routine (null: the system's dialog again) and returns the one before.
TPrintDialogRoutine SetPrintDialogRoutine(TPrintDialogRoutine routine);

// Shows the dialog. On confirmation fills hDevMode, hDevNames and, with PD_RETURNDC, hDC, and answers true;
// a cancelled dialog answers false and returns nothing.
BOOL PrintDlgW(PRINTDLGW* dialog);
// The print dialog for a whole document (PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION), owned by the window.
// On confirmation opens the chosen printer into *printer (null when the print system has none of that name),
// hands the dialog's device context in *dc and answers true; the dialog's blocks are freed either way.
bool ChoosePrinter(HWND owner, HANDLE* printer, HDC* dc);
// The text at a character offset of a DEVNAMES block (the block locked by the caller).
QString DevNamesText(const DEVNAMES* names, WORD offset);

// ---- Printers and documents ----

// Opens the print system's printer of that name; false (and a null handle) when there is none such.
BOOL OpenPrinterW(const QString& name, HANDLE* printer, void* defaults);
BOOL ClosePrinter(HANDLE printer);
// The printer's name, empty for a null handle.
QString PrinterNameOf(HANDLE printer);

struct DOCINFOW {
  int cbSize = sizeof(DOCINFOW);
  QString lpszDocName;
  QString lpszOutput;  // non-empty: print into this file (PDF) instead of onto the printer
  QString lpszDatatype;
  DWORD fwType = 0;
};

constexpr int SP_ERROR = -1;

// A positive job number, or SP_ERROR for a context that is no printer's or already holds a document.
int StartDocW(HDC dc, const DOCINFOW* info);
// Opens the next sheet for drawing; positive on success, SP_ERROR otherwise (no document, a sheet already
// open, a printer that cannot be reached).
int StartPage(HDC dc);
int EndPage(HDC dc);
// Ends the document (an open sheet is ended first) and sends it to the printer.
int EndDoc(HDC dc);
// Drops the document: nothing of it is printed.
int AbortDoc(HDC dc);

// ---- Device capabilities ----

constexpr int HORZSIZE = 4;            // printable width, millimetres
constexpr int VERTSIZE = 6;            // printable height, millimetres
constexpr int HORZRES = 8;             // printable width, pixels
constexpr int VERTRES = 10;            // printable height, pixels
constexpr int LOGPIXELSX = 88;         // pixels per inch
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;     // the whole paper, pixels
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;   // from the paper's edge to the printable area, pixels
constexpr int PHYSICALOFFSETY = 113;

// 0 for an unknown index or a context without a device.
int GetDeviceCaps(HDC dc, int index);
