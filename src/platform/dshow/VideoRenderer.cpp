// The video renderer: raw pictures in, converted (libswscale) to 32-bit pixels at the video's natural size
// and kept as the current image. Its window (IVideoWindow) is a window of the window layer: a child of the
// owner when one is set, painted through the drawing layer with the current image stretched over it;
// mouse and key input over it goes to the message drain. Running, a picture is shown when its time comes
// and dropped when it comes too late.
//
// Threads: the streaming thread converts and posts a repaint to the window; the window and every
// IVideoWindow call live on the user-interface thread.
#include "platform/dshow/AvFormats.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/Filters.h"
#include "platform/dshow/Renderer.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/win32/Window.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <mutex>
#include <vector>

namespace {

const QString kWindowClass = QStringLiteral("VideoRendererWindow");
// Posted by the streaming thread: a new picture is there.
constexpr UINT kNewPicture = 0x8000 + 0x101;
// A picture later than this is dropped, unless nothing was shown for kShowAnyway.
constexpr REFERENCE_TIME kLateLimit = 40 * MILLISECONDS;
constexpr REFERENCE_TIME kShowAnyway = 250 * MILLISECONDS;

// Pixels travel from Render through Convert into FImage, then a posted kNewPicture makes
// WindowProc invalidate the window, and the following WM_PAINT lets Paint draw them. FImageLock is
// held wherever the pixels are read or written and wherever FSource changes, because those steps
// run on different threads.
class CAvVideoRenderer : public CAvRenderer, public IBasicVideo, public IVideoWindow {
 public:
  CAvVideoRenderer() : CAvRenderer(u"Video Renderer", CLSID_VideoRenderer, u"Input") {}
  ~CAvVideoRenderer() override {
    if (FWindow != nullptr && IsWindow(FWindow)) {
      // Clearing the user data first sends the messages raised by DestroyWindow to the default
      // procedure, not into an object that is being destroyed.
      SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
      DestroyWindow(FWindow);
    }
    sws_freeContext(FScaler);
  }

  // All interface pointers share the owner's identity and reference count; the lookup of
  // interfaces itself happens in NonDelegatingQueryInterface.
  HRESULT QueryInterface(const IID& iid, void** object) override { return GetOwner()->QueryInterface(iid, object); }
  ULONG AddRef() override { return GetOwner()->AddRef(); }
  ULONG Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(iid, IID_IBasicVideo)) return GetInterfaceOf(static_cast<IBasicVideo*>(this), object);
    if (IsEqualGUID(iid, IID_IVideoWindow)) return GetInterfaceOf(static_cast<IVideoWindow*>(this), object);
    return CAvRenderer::NonDelegatingQueryInterface(iid, object);
  }

  // A negative height passes, a zero height does not. OnConnect reads the video header without a
  // null test, so it needs a type that has passed here.
  HRESULT CheckMediaType(const CMediaType* mt) override {
    const VIDEOINFOHEADER* vih = VideoInfoOf(*mt);
    if (!IsRawVideoType(*mt) || vih == nullptr || vih->bmiHeader.biWidth <= 0 || vih->bmiHeader.biHeight == 0)
      return S_FALSE;
    return S_OK;
  }

  HRESULT OnConnect(const CMediaType& mt) override {
    const VIDEOINFOHEADER* vih = VideoInfoOf(mt);
    std::lock_guard<std::mutex> lock(FImageLock);
    FSubtype = mt.subtype;
    FWidth = vih->bmiHeader.biWidth;
    // The sign is dropped: a biHeight of -480 is kept as 480, so sizes computed from FHeight stay
    // positive.
    FHeight = std::abs(vih->bmiHeader.biHeight);
    FFrameTime = vih->AvgTimePerFrame;
    FImage.assign(static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight), 0xFF000000u);
    // The buffer is opaque black now, but until Convert succeeds Paint shows just the border
    // colour and GetCurrentImage refuses.
    FHaveImage = false;
    // A source rectangle from an earlier connection could reach outside the new picture, so it
    // returns to the whole picture.
    FSource = RECT{0, 0, FWidth, FHeight};
    FDestinationSet = false;
    return S_OK;
  }

  void OnDisconnect() override {
    std::lock_guard<std::mutex> lock(FImageLock);
    // Size and pixels stay in place; dropping the flag is enough to stop Paint and GetCurrentImage
    // from using them.
    FHaveImage = false;
  }

  REFERENCE_TIME DueTime(IMediaSample* sample) override {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // GetTime answers with another success code when a sample has a start but no stop time, so
    // such a sample also counts as untimed and gives -1.
    return sample->GetTime(&start, &stop) == S_OK ? start : -1;
  }

  HRESULT Render(IMediaSample* sample, bool running) override {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    const bool timed = sample->GetTime(&start, &stop) == S_OK;
    // This comes before the lateness test so that a dropped picture still moves the end time that
    // EndReached waits for.
    if (timed) FLastEnd = std::max(FLastEnd, stop);
    if (running && timed) {
      const REFERENCE_TIME now = CurrentStreamTime();
      // Both conditions must hold for a drop. Counted in MILLISECONDS, with start 100 and now 150
      // the picture is 50 late, over the limit of 40: it is dropped if the last one was shown at
      // 90, but shown if that was at -110, 260 ago. Untimed pictures and those arriving while not
      // running skip this test.
      if (now - start > kLateLimit && now - FLastShown < kShowAnyway) {
        ++FDropped;
        return S_FALSE;
      }
      FLastShown = now;
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (!Convert(data, sample->GetActualDataLength())) return S_FALSE;
    // The window belongs to another thread, so the streaming thread just queues a message and does
    // not wait for the drawing.
    if (FWindow != nullptr) PostMessageW(FWindow, kNewPicture, 0, 0);
    return S_OK;
  }

  // The end is the latest stop time seen in this segment, not that of the last sample to arrive.
  // Before it is reached, the caller learns when to ask again; with no timed sample FLastEnd is 0.
  bool EndReached(REFERENCE_TIME* lookAgainAt) override {
    const REFERENCE_TIME now = CurrentStreamTime();
    if (now >= FLastEnd) return true;
    *lookAgainAt = FLastEnd;
    return false;
  }

  void OnStateChange(FILTER_STATE from, FILTER_STATE to) override {
    // Pausing shows the window as well as running. A caller's explicit hide wins over automatic
    // showing, and off the user-interface thread no window is touched.
    if (to != State_Stopped && FAutoShow && !FHiddenByCaller && IsUiThread()) {
      EnsureWindow();
      if (FWindow != nullptr && !IsWindowVisible(FWindow)) ShowWindow(FWindow, SW_SHOW);
    }
    // A time left from the previous run could make the next run's first late picture look recently
    // preceded by another, and so be dropped.
    if (to == State_Stopped) FLastShown = -kShowAnyway;
  }

  void OnNewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
    // Stop times of the old segment must not hold back the end of the new one.
    FLastEnd = 0;
    FLastShown = -kShowAnyway;
  }

  // --- IBasicVideo ---
  HRESULT get_AvgTimePerFrame(REFTIME* seconds) override {
    // FFrameTime is in units of 100 nanoseconds: 400000 divided by UNITS gives 0.04 seconds, or 25
    // pictures a second.
    if (seconds == nullptr) return E_POINTER;
    if (!Input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    *seconds = static_cast<double>(FFrameTime) / UNITS;
    return S_OK;
  }
  HRESULT get_VideoWidth(LONG* width) override {
    if (width == nullptr) return E_POINTER;
    if (!Input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    *width = FWidth;
    return S_OK;
  }
  HRESULT get_VideoHeight(LONG* height) override {
    if (height == nullptr) return E_POINTER;
    if (!Input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    *height = FHeight;
    return S_OK;
  }
  HRESULT GetVideoSize(LONG* width, LONG* height) override {
    if (width == nullptr || height == nullptr) return E_POINTER;
    if (!Input()->IsConnected()) return VFW_E_NOT_CONNECTED;
    *width = FWidth;
    *height = FHeight;
    return S_OK;
  }
  HRESULT SetSourcePosition(LONG left, LONG top, LONG width, LONG height) override {
    // The rectangle must lie inside the picture: at a width of 640, left 600 with width 40 is
    // accepted and width 41 refused. Before the first connection the size is 0 by 0, so no
    // rectangle fits.
    if (width <= 0 || height <= 0 || left < 0 || top < 0 || left + width > FWidth || top + height > FHeight)
      return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(FImageLock);
    FSource = RECT{left, top, left + width, top + height};
    Repaint();
    return S_OK;
  }
  HRESULT GetSourcePosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(FImageLock);
    *left = FSource.left;
    *top = FSource.top;
    *width = FSource.right - FSource.left;
    *height = FSource.bottom - FSource.top;
    return S_OK;
  }
  HRESULT SetDefaultSourcePosition() override {
    std::lock_guard<std::mutex> lock(FImageLock);
    FSource = RECT{0, 0, FWidth, FHeight};
    Repaint();
    return S_OK;
  }
  HRESULT SetDestinationPosition(LONG left, LONG top, LONG width, LONG height) override {
    // Unlike the source, the destination has no outer limit and may reach past the window. It
    // stays in force until the default is restored or a new connection is made.
    if (width <= 0 || height <= 0) return E_INVALIDARG;
    FDestination = RECT{left, top, left + width, top + height};
    FDestinationSet = true;
    Repaint();
    return S_OK;
  }
  HRESULT GetDestinationPosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    // With no rectangle set, the answer is the area Paint would fill, not an empty rectangle.
    const RECT r = Destination();
    *left = r.left;
    *top = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    return S_OK;
  }
  HRESULT SetDefaultDestinationPosition() override {
    FDestinationSet = false;
    Repaint();
    return S_OK;
  }
  HRESULT GetCurrentImage(LONG* bufferSize, LONG* buffer) override {
    if (bufferSize == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(FImageLock);
    const LONG pixels = FWidth * FHeight * 4;
    const LONG needed = static_cast<LONG>(sizeof(VIDEO_BITMAPINFOHEADER)) + pixels;
    // A null buffer asks for the size in bytes, header included, and this works even before the
    // first picture has arrived.
    if (buffer == nullptr) {
      *bufferSize = needed;
      return S_OK;
    }
    if (!FHaveImage) return E_UNEXPECTED;
    // A buffer that is too small is refused before anything is written to it.
    if (*bufferSize < needed) return E_OUTOFMEMORY;
    VIDEO_BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = FWidth;
    // A positive height declares bottom-up rows, so it must agree with the copy loop: with 480
    // rows, row 0 of FImage goes to place 479.
    header.biHeight = FHeight;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biSizeImage = static_cast<DWORD>(pixels);
    auto* out = reinterpret_cast<BYTE*>(buffer);
    std::memcpy(out, &header, sizeof(header));
    // Rows bottom-up, as a device-independent bitmap stores them.
    BYTE* rows = out + sizeof(header);
    for (int y = 0; y < FHeight; ++y)
      std::memcpy(rows + static_cast<size_t>(FHeight - 1 - y) * FWidth * 4, &FImage[static_cast<size_t>(y) * FWidth],
                  static_cast<size_t>(FWidth) * 4);
    *bufferSize = needed;
    return S_OK;
  }

  // --- IVideoWindow ---
  HRESULT put_Caption(const char16_t* caption) override {
    // The caption is kept even without a window, since EnsureWindow passes it on when it creates
    // one. Null means an empty caption.
    FCaption = caption != nullptr ? QString::fromUtf16(caption) : QString();
    if (FWindow != nullptr) SetWindowTextW(FWindow, FCaption);
    return S_OK;
  }
  HRESULT put_WindowStyle(LONG style) override {
    // The style is stored as given and get_WindowStyle returns it so; the child, popup and visible
    // bits are settled separately in WindowStyle.
    FStyle = static_cast<DWORD>(style);
    if (FWindow != nullptr) SetWindowLongPtrW(FWindow, GWL_STYLE, static_cast<LONG_PTR>(WindowStyle()));
    return S_OK;
  }
  HRESULT get_WindowStyle(LONG* style) override {
    if (style == nullptr) return E_POINTER;
    *style = static_cast<LONG>(FStyle);
    return S_OK;
  }
  HRESULT put_AutoShow(LONG autoShow) override {
    FAutoShow = autoShow != OAFALSE;
    return S_OK;
  }
  HRESULT get_AutoShow(LONG* autoShow) override {
    if (autoShow == nullptr) return E_POINTER;
    *autoShow = FAutoShow ? OATRUE : OAFALSE;
    return S_OK;
  }
  HRESULT put_Visible(LONG visible) override {
    // Remembered so that a later pause or run does not bring back a window the caller has hidden.
    FHiddenByCaller = visible == OAFALSE;
    if (visible != OAFALSE) EnsureWindow();
    if (FWindow != nullptr) ShowWindow(FWindow, visible != OAFALSE ? SW_SHOW : SW_HIDE);
    return S_OK;
  }
  HRESULT get_Visible(LONG* visible) override {
    if (visible == nullptr) return E_POINTER;
    *visible = FWindow != nullptr && IsWindowVisible(FWindow) ? OATRUE : OAFALSE;
    return S_OK;
  }
  HRESULT put_Owner(OAHWND owner) override {
    const auto window = reinterpret_cast<HWND>(owner);
    // Null is allowed and means no owner; a handle that is no window is refused before any state
    // changes.
    if (window != nullptr && !IsWindow(window)) return E_INVALIDARG;
    FOwner = window;
    if (FWindow == nullptr) {
      if (FOwner != nullptr) EnsureWindow();
      return S_OK;
    }
    // FOwner is already updated here, because WindowStyle reads it to choose between child and
    // popup.
    SetWindowLongPtrW(FWindow, GWL_STYLE, static_cast<LONG_PTR>(WindowStyle()));
    SetParent(FWindow, FOwner);
    // A child's position counts from its parent's client area, so the same FRect has to be applied
    // again under the new parent.
    MoveWindow(FWindow, FRect.Left, FRect.Top, FRect.Width(), FRect.Height(), TRUE);
    return S_OK;
  }
  HRESULT get_Owner(OAHWND* owner) override {
    if (owner == nullptr) return E_POINTER;
    *owner = reinterpret_cast<OAHWND>(FOwner);
    return S_OK;
  }
  HRESULT put_MessageDrain(OAHWND drain) override {
    // The handle is not checked here; WindowProc tests it at each message, as the drain may be
    // destroyed later. Null ends the forwarding.
    FDrain = reinterpret_cast<HWND>(drain);
    return S_OK;
  }
  HRESULT get_MessageDrain(OAHWND* drain) override {
    if (drain == nullptr) return E_POINTER;
    *drain = reinterpret_cast<OAHWND>(FDrain);
    return S_OK;
  }
  HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override {
    if (width < 0 || height < 0) return E_INVALIDARG;
    FRect = Bounds(left, top, width, height);
    // Without this mark EnsureWindow would replace the rectangle with the video's natural size.
    FRectSet = true;
    if (FWindow != nullptr) MoveWindow(FWindow, left, top, width, height, TRUE);
    return S_OK;
  }
  HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
    TRect r = FRect;
    if (FWindow != nullptr) {
      // GetWindowRect answers in screen coordinates, while an owned window is placed in its
      // owner's client area. With that area starting at (100, 50) on screen, a window at (110, 70)
      // is reported as (10, 20), which SetWindowPosition would accept unchanged.
      GetWindowRect(FWindow, &r);
      if (FOwner != nullptr) {
        TPoint origin{r.Left, r.Top};
        ScreenToClient(FOwner, &origin);
        r = Bounds(origin.X, origin.Y, r.Width(), r.Height());
      }
    }
    *left = r.Left;
    *top = r.Top;
    *width = r.Width();
    *height = r.Height();
    return S_OK;
  }
  HRESULT put_BorderColor(LONG color) override {
    FBorderColor = color;
    Repaint();
    return S_OK;
  }
  HRESULT get_BorderColor(LONG* color) override {
    if (color == nullptr) return E_POINTER;
    *color = FBorderColor;
    return S_OK;
  }
  HRESULT HideCursor(LONG hide) override {
    FCursorHidden = hide != OAFALSE;
    return S_OK;
  }
  HRESULT IsCursorHidden(LONG* hidden) override {
    if (hidden == nullptr) return E_POINTER;
    *hidden = FCursorHidden ? OATRUE : OAFALSE;
    return S_OK;
  }

  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
      case kNewPicture:
        // Several invalidations before the next WM_PAINT merge into one, so pictures arriving
        // faster than the window paints do not queue up drawings.
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
      case WM_ERASEBKGND:
        // Claiming the background as erased avoids flicker; Paint clears the whole area itself.
        return 1;
      case WM_PAINT:
        Paint(hwnd);
        return 0;
      case WM_DESTROY:
        // The owner went and took its child with it; the next owner gets a new window.
        if (hwnd == FWindow) FWindow = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
      default:
        break;
    }
    const bool mouse = msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK;
    const bool key = msg >= WM_KEYDOWN && msg <= WM_SYSKEYUP;
    // The wheel message lies outside the mouse range and is tested by itself, because its point is
    // already in screen coordinates and must pass unconverted. A forwarded message skips the
    // default procedure; without a living drain it goes there as usual.
    if ((mouse || key || msg == WM_MOUSEWHEEL) && FDrain != nullptr && IsWindow(FDrain)) {
      LPARAM forwarded = lParam;
      if (mouse) {
        // The drain sees the point where it is in its own client area.
        TPoint p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The point goes through screen coordinates: with this client area at (300, 200) and the
        // drain's at (100, 100), a click at (10, 20) becomes (310, 220) and then (210, 120).
        ClientToScreen(hwnd, &p);
        ScreenToClient(FDrain, &p);
        forwarded = MAKELPARAM(p.X, p.Y);
      }
      PostMessageW(FDrain, msg, wParam, forwarded);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }

 private:
  static LRESULT CALLBACK_Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CAvVideoRenderer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages sent during CreateWindowExW arrive before the object pointer is stored, and those
    // during destruction after it is cleared; both get default handling.
    if (self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->WindowProc(hwnd, msg, wParam, lParam);
  }

  DWORD WindowStyle() const {
    // The visible bit is removed so that a new window starts hidden and is shown through
    // ShowWindow. Child and popup exclude each other, so the owner alone decides which is set.
    DWORD style = FStyle & ~(WS_VISIBLE | WS_CHILD | WS_POPUP);
    return style | (FOwner != nullptr ? WS_CHILD : WS_POPUP);
  }

  void EnsureWindow() {
    // Off the user-interface thread this does nothing, and creation can fail, so callers must test
    // FWindow afterwards.
    if (FWindow != nullptr || !IsUiThread()) return;
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXW wc;
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = &CALLBACK_Proc;
      wc.lpszClassName = kWindowClass;
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      registered = RegisterClassExW(&wc) != 0;
    }
    // FRectSet stays false here, so a window created later for another video takes that video's
    // size.
    if (!FRectSet) FRect = Bounds(0, 0, FWidth, FHeight);
    FWindow = CreateWindowExW(0, kWindowClass, FCaption, WindowStyle(), FRect.Left, FRect.Top, FRect.Width(),
                              FRect.Height(), FOwner, nullptr, nullptr, nullptr);
    if (FWindow != nullptr) SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  RECT Destination() const {
    if (FDestinationSet) return FDestination;
    // Without a window, the size it would be given stands in for its client area.
    TRect client = Bounds(0, 0, FRect.Width(), FRect.Height());
    if (FWindow != nullptr) GetClientRect(FWindow, &client);
    return RECT{client.Left, client.Top, client.Right, client.Bottom};
  }

  void Repaint() {
    // Posting rather than painting lets this be called with FImageLock held, as SetSourcePosition
    // does; painting directly would try to take the same lock again.
    if (FWindow != nullptr) PostMessageW(FWindow, kNewPicture, 0, 0);
  }

  void Paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (auto graphics = CreateDCGraphics(dc)) {
      // The colour holds red in its lowest byte, then green, then blue: 0x000000FF gives a pure
      // red border.
      const auto border = static_cast<DWORD>(FBorderColor);
      graphics->Clear(Gdiplus::Color(0xFF, static_cast<uint8_t>(border), static_cast<uint8_t>(border >> 8),
                                     static_cast<uint8_t>(border >> 16)));
      // The bitmap below borrows FImage's memory without copying it, so the lock must last until
      // drawing is done; Convert waits meanwhile.
      std::lock_guard<std::mutex> lock(FImageLock);
      if (FHaveImage && FWidth > 0 && FHeight > 0) {
        Gdiplus::Bitmap picture(FWidth, FHeight, FWidth * 4, Gdiplus::PixelFormat32bppRGB,
                                reinterpret_cast<uint8_t*>(FImage.data()));
        const RECT d = Destination();
        graphics->SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
        graphics->DrawImage(&picture, Gdiplus::Rect(d.left, d.top, d.right - d.left, d.bottom - d.top), FSource.left,
                            FSource.top, FSource.right - FSource.left, FSource.bottom - FSource.top,
                            Gdiplus::UnitPixel);
      }
    }
    // This runs even when no graphics could be made; otherwise the area would stay invalid and
    // WM_PAINT would keep returning.
    EndPaint(hwnd, &ps);
  }

  bool Convert(const BYTE* data, LONG length) {
    std::lock_guard<std::mutex> lock(FImageLock);
    const int needed = RawVideoImageSize(FSubtype, FWidth, FHeight);
    // A format with no known size or a sample that is too short is refused before the current
    // image is touched. Extra bytes at the end are ignored.
    if (needed <= 0 || length < needed) return false;
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(FImage.data()), nullptr, nullptr, nullptr};
    int targetStride[4] = {FWidth * 4, 0, 0, 0};
    if (IsEqualGUID(FSubtype, MEDIASUBTYPE_RGB32)) {
      std::memcpy(FImage.data(), data, static_cast<size_t>(needed));
      // The fourth byte carries no alpha in this format, so it is made opaque: 0x00102030 becomes
      // 0xFF102030.
      for (uint32_t& pixel : FImage) pixel |= 0xFF000000u;
      FHaveImage = true;
      return true;
    }
    const AVPixelFormat format = PixelFormatOfSubtype(FSubtype);
    uint8_t* planes[4] = {};
    int strides[4] = {};
    // The planes point into the sample's own memory, with rows packed without padding (alignment
    // 1), so they are valid just for this call.
    av_image_fill_arrays(planes, strides, data, format, FWidth, FHeight, 1);
    if (IsEqualGUID(FSubtype, MEDIASUBTYPE_YV12)) {
      // YV12 stores V before U, while the scaler expects U in the second plane; without the swap
      // the two colour channels would be exchanged.
      std::swap(planes[1], planes[2]);
      std::swap(strides[1], strides[2]);
    }
    // The context is reused while size and format stay the same and replaced when they change, so
    // the result must be stored back. Source and target sizes are equal: this step converts
    // colours, and stretching is left to Paint.
    FScaler = sws_getCachedContext(FScaler, FWidth, FHeight, format, FWidth, FHeight, AV_PIX_FMT_BGRA, SWS_POINT,
                                   nullptr, nullptr, nullptr);
    if (FScaler == nullptr) return false;
    sws_scale(FScaler, planes, strides, 0, FHeight, target, targetStride);
    FHaveImage = true;
    return true;
  }

  std::mutex FImageLock;
  std::vector<uint32_t> FImage;  // FWidth × FHeight, rows top-down, 0xAARRGGBB
  bool FHaveImage = false;
  GUID FSubtype = GUID_NULL;
  int FWidth = 0;
  int FHeight = 0;
  REFERENCE_TIME FFrameTime = 0;
  SwsContext* FScaler = nullptr;
  RECT FSource{0, 0, 0, 0};
  RECT FDestination{0, 0, 0, 0};
  bool FDestinationSet = false;
  REFERENCE_TIME FLastEnd = 0;
  REFERENCE_TIME FLastShown = -kShowAnyway;
  int64_t FDropped = 0;

  // Null until EnsureWindow succeeds, and null again after WM_DESTROY.
  HWND FWindow = nullptr;
  HWND FOwner = nullptr;
  HWND FDrain = nullptr;
  DWORD FStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // In the owner's client coordinates when there is an owner, otherwise in screen coordinates.
  TRect FRect;
  bool FRectSet = false;
  bool FAutoShow = true;
  bool FHiddenByCaller = false;
  bool FCursorHidden = false;
  LONG FBorderColor = 0;
  QString FCaption;
};

}  // namespace

HRESULT CreateVideoRenderer(IBaseFilter** filter) {
  if (filter == nullptr) return E_POINTER;
  auto* renderer = new CAvVideoRenderer();
  *filter = renderer;
  // This reference belongs to the caller, who gives it back with Release.
  renderer->AddRef();
  return S_OK;
}
