// TFormVisorVideo: the floating video form, a borderless top-level form that hosts one movie window.
// A film opened in a window of its own (OpenMovieElement) gets a new movie window in a new form; the
// in-page player moves into one while it is maximised.
//
// Up to six forms made with the floating flag are listed process-wide, in the order they were made, and
// tiled over the screen. The "VideoStretch" setting of the page settings carries the stretch choice from
// one form to the next.
//
// Closing a form frees it (once its messages are handled) and the movie window it still hosts with it.
// Screen pixels; user-interface thread only.
#pragma once

#include "media/FormVisorBase.h"

#include <QString>

class TMovieWindow;

constexpr int kMaxFloatingVideoForms = 6;

class TFormVisorVideo : public TFormVisorBase {
 public:
  // With floating 1 the form joins the list while it holds fewer than six, and the list is tiled again.
  TFormVisorVideo(TComponent* owner, int floating);
  ~TFormVisorVideo() override;

  // Hosts the window, filling the form (hidden, re-parented, shown, stretched as the setting says), or with
  // null gives the hosted window back to the parent it had.
  void SetMovieWindow(TMovieWindow* window);
  // The hosted window's files, stretched as the setting says, played.
  void PlayFiles(const QString& mainFile, const QString& secondFile);

  // The form's events: the stretch choice goes to the setting and the form frees itself; the hosted
  // window learns whether the form is maximised; activation shows the controls enabled.
  void FormClose(TCustomForm* sender, TCloseAction& action);
  void FormResize(TWinControl* sender);
  void FormActivate(TCustomForm* sender);
  void FormDeactivate(TCustomForm* sender);

  TMovieWindow* MovieWindow() const { return FMovieWindow; }
  bool Floating() const { return FFloating; }

 protected:
  // The hosted window fills the client area.
  void Resize() override;

 private:
  bool FFloating = false;
  bool FDestroying = false;
  TMovieWindow* FMovieWindow = nullptr;  // not owned while lent; freed with the form otherwise
  TWinControl* FOldParent = nullptr;
};

// The listed floating forms.
int FloatingVideoFormCount();
TFormVisorVideo* FloatingVideoForm(int index);
// One form maximised; more in two columns of half the screen's width, row by row.
void TileVideoForms();

// The attached file of a movie element (the first row of archivo): its element code and path; false when
// there is none (or no book is open).
bool FindAttachedFile(int elementCode, int& code, QString& path);

// A film in a window of its own: a floating form and a movie window, both owned by the owner, playing the
// element's file of the data folder with its attached second file.
void OpenMovieElement(TComponent* owner, int elementCode, const QString& title, bool openFlag, const QString& path);
