// The fixtures of the picture, shape, panel, metafile and button tests: each suite makes the picture book
// once (PictureBook.h) with the element classes registered; the view fixture shows one of its pages in the
// page view inside a host window, with a recording owner window, and sends mouse messages to the view's
// window.
#pragma once

#include "elements/ElementClasses.h"
#include "page/BookPage.h"
#include "page/CtrlCommon.h"
#include "page/LstContent.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Gdi.h"

#include "../page/PageFixture.h"
#include "../page/ViewTestSupport.h"
#include "PictureBook.h"

#include <gtest/gtest.h>

#include <memory>

namespace picturebook {

class TBookTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitControlResources();
    RegisterElementClasses();
    book = new testpage::TPageBook(Description());
  }
  static void TearDownTestSuite() {
    delete book;
    book = nullptr;
    FreeControlResources();
  }
  void SetUp() override {
    ASSERT_TRUE(book->IsOpen()) << book->Error().toStdString();
    PageSettings() = TPageSettings();
  }

  static inline testpage::TPageBook* book = nullptr;
};

class TViewTest : public TBookTest {
 protected:
  // With an owner the view's elements make their window controls (players, edit fields) as in the viewer,
  // where the book window owns the view.
  explicit TViewTest(bool withOwner = false) : view(withOwner ? &formOwner : nullptr) {}
  void TearDown() override { view.Deactivate(); }

  // Shows the page in an 800 x 600 view at zoom 1, its controls reporting to the owner, laid out by a paint.
  void ShowPage(int page) {
    view.SetPagina(std::make_unique<TPagina>());
    view.SetParentWindow(host.Handle);
    view.SetBounds(0, 0, 800, 600);
    view.SetPageSize(800, 600);
    view.ShowPage(page, 0);
    view.SetOwnerWindow(&owner);  // the page's controls, now that they are loaded
    view.Activate();
    view.UpdateContentSize();
    SetCursorPos(50 + 400, 40 + 300);  // over the view
    PaintView();
  }
  // The view painted as on the screen; its client area's pixels land in `screen`.
  void PaintView() {
    BITMAPINFO info;
    info.bmiHeader.biWidth = 800;
    info.bmiHeader.biHeight = -600;
    info.bmiHeader.biBitCount = 32;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    view.PaintToDC(dc);
    screen = std::make_unique<Gdiplus::Bitmap>(800, 600, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) {
        const DWORD bgr = GetPixel(dc, x, y);
        screen->SetPixel(x, y, Gdiplus::Color(uint8_t(bgr & 0xFF), uint8_t((bgr >> 8) & 0xFF), uint8_t((bgr >> 16) & 0xFF)));
      }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
  }
  template <class T>
  T* Item(int index) {
    return dynamic_cast<T*>(view.GetPagina()->GetItem(index));
  }
  void Send(UINT message, int x, int y) { SendMessageW(view.Handle(), message, 0, MAKELPARAM(x, y)); }
  // Moves there, presses, moves to the release point and releases.
  void Drag(int x, int y, int toX, int toY) {
    Send(WM_MOUSEMOVE, x, y);
    Send(WM_LBUTTONDOWN, x, y);
    Send(WM_MOUSEMOVE, toX, toY);
    Send(WM_LBUTTONUP, toX, toY);
  }
  void Click(int x, int y) { Drag(x, y, x, y); }

  testview::THost host;
  testview::TServices services;
  testview::TOwner owner;
  TComponent formOwner{nullptr};
  TLstContent view;
  std::unique_ptr<Gdiplus::Bitmap> screen;
};

}  // namespace picturebook
