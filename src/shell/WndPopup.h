// TWndPopup: a short-lived pop-up (tool tips, image and text tips) that closes after a timeout (8 s by
// default, none for 0), on a click anywhere inside it, or as soon as the pointer moves 7 pixels from where it
// first saw it; with a follow area it follows the pointer inside that screen rectangle and closes when the
// pointer leaves it. Its subclasses size and place themselves in UpdateLayout and MoveTo.
#pragma once

#include "shell/WndToolBar.h"

constexpr UINT_PTR kPopupTimeoutTimerId = 1000;
constexpr int32_t kPopupDefaultTimeout = 8000;
constexpr int kPopupNoPoint = -30000;
// The pointer may wander this far from where the pop-up first saw it.
constexpr int kPopupSlack = 6;

class TWndPopup : public TWndToolBar {
 public:
  TWndPopup();

  QString GetClassName() const override;
  // The close area becomes the whole window; subclasses size and place themselves here.
  virtual void UpdateLayout();
  // Places the pop-up at the screen point; subclasses place themselves relative to it.
  virtual void MoveTo(int x, int y);
  // Restarts a shown pop-up's timeout (none for 0).
  void SetTimeout(int32_t ms);
  bool Show(bool visible) override;
  void Timer(UINT_PTR id) override;
  bool MouseMove(int x, int y) override;
  void AfterCreateHandle() override;

  int32_t Timeout() const { return FTimeout; }
  const TRect& FollowArea() const { return FFollowArea; }
  void SetFollowArea(const TRect& area) { FFollowArea = area; }
  TPoint FirstPoint() const { return FFirstPoint; }

 private:
  TRect FFollowArea;
  int32_t FTimeout = kPopupDefaultTimeout;
  TPoint FFirstPoint{kPopupNoPoint, kPopupNoPoint};
};
