// The window layer's Qt side, for the implementation files of the platform layers only (the drawing layer
// paints into device contexts through it). The rest of the system never includes this header.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"

#include <functional>

class QImage;
class QPaintDevice;
class QPainter;
class QWidget;

// The widget of a window; null for an invalid handle.
QWidget* WidgetOfWindow(HWND hwnd);
// The picture a layered window was last given (premultiplied ARGB), or null.
const QImage* LayeredPictureOfWindow(HWND hwnd);
// The window of one of the layer's widgets; null for any other widget.
HWND WindowOfWidget(const QWidget* widget);
// The image of a bitmap (owned by the bitmap); null for a null handle.
QImage* ImageOfBitmap(HBITMAP bitmap);
// The image selected into a memory context, or null.
QImage* ImageOfDC(HDC hdc);
// The painter of a paint context (valid between BeginPaint and EndPaint), or null.
QPainter* PainterOfDC(HDC hdc);

// A device context over a device that another layer owns and paints (a printer): that layer hands the
// context its painter while a page is open, and DeleteDC runs its release, which frees the device.
HDC CreateDeviceDC(QPaintDevice* device, std::function<void()> release);
// The painter of such a context's open page; null between pages.
void SetPainterOfDC(HDC hdc, QPainter* painter);
// What a context draws on: the other layer's device, the paint event's widget or the selected bitmap.
QPaintDevice* DeviceOfDC(HDC hdc);

// Puts a toolkit control of a platform layer into the window, covering its client area. The window owns
// it (it is freed with the window's widget). The control follows the window's size and its enabled state
// (EnableWindow), takes the focus for the window, and takes input only while the window would; a key
// press in it first goes through the pre-dispatch hook and the window procedure as the window's
// WM_KEYDOWN, and a key that the hook handles never reaches the control. One control per window; false
// when the window already hosts one or the handle is invalid.
bool HostWidget(HWND hwnd, QWidget* control);
// The control a window hosts, or null.
QWidget* HostedWidget(HWND hwnd);
