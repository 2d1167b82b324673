// TCtrlDBVisor: the base of the page elements that host a viewer (a web page, a document, a Flash movie).
//
// A small maximise button sits just outside the element's top-right corner (placement flag bit 18); a
// click on it lends the element's viewer control to a maximised viewer form, which gives it back, with its
// old bounds, when it closes. The form belongs to the shell: it installs SetVisorViewerOpener. Detaching
// the element while its control is lent closes the form first.
//
// Page coordinates; user-interface thread only.
#pragma once

#include "elements/CtrlDBField.h"

#include <functional>

class TCustomForm;
class TCtrlDBVisor;

// Opens the viewer form for the element with its control lent to it; the form calls ViewerReturned when
// it gives the control back. Null: no form can be opened (the button does nothing).
using TVisorViewerOpener = std::function<TCustomForm*(TCtrlDBVisor& element)>;
void SetVisorViewerOpener(TVisorViewerOpener opener);

class TCtrlDBVisor : public TCtrlDBField {
 public:
  explicit TCtrlDBVisor(int elementType);
  ~TCtrlDBVisor() override;

  bool ShowMaxButton = true;
  bool GetShowMaxButton() const { return ShowMaxButton; }
  void SetShowMaxButton(bool value) { ShowMaxButton = value; }

  // Opens the maximised viewer form with the element's control.
  virtual void ShowViewer();
  // After the control came back from the form; the base does nothing.
  virtual void ViewerClosed();
  // Whether the page point lies on the maximise button.
  virtual bool HitMaxButton(int x, int y) const;
  // The form gave the control back (its close query): forget the form, then ViewerClosed.
  void ViewerReturned();
  TCustomForm* ViewerForm() const { return FViewerForm; }

  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ApplyPlacementFlags(uint32_t flags) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  TRect GetUpdateRect() const override;
  bool ContainsPoint(int x, int y) const override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  void Detach() override;

 private:
  TCustomForm* FViewerForm = nullptr;  // frees itself when closed
  bool FPressedOnButton = false;
};
