// The Flash player control: a movie on a page or in a viewer window, with the movie's calls both ways
// (its FSCommand and external calls to the viewer; the viewer's CallFunction into the movie).
//
// This build carries no Flash runtime: every movie shows "Este sistema no puede reproducir películas Flash"
// and its file name, and no movie answers CallFunction. The control's properties (movie, scale mode,
// background, menu) are kept as set, and the request bridge (DoFlashCall) works as for a playing movie, so
// the elements' command, score and video-data paths stand. The player comes from SetFlashPlayerFactory
// (tests put a stand-in there). User-interface thread only.
#pragma once

#include "platform/activex/OleControlEx.h"

#include <functional>
#include <memory>

class TXmlElement;

inline constexpr char16_t kNoFlashPlayerText[] = u"Este sistema no puede reproducir películas Flash";

// Scale modes.
enum : int { kFlashShowAll = 0, kFlashExactFit = 2, kFlashNoScale = 3 };

class TFlashPlayer : public TOleControlEx {
 public:
  explicit TFlashPlayer(TComponent* owner);

  virtual void SetMovie(const QString& url);
  const QString& Movie() const { return FMovie; }
  virtual void SetScaleMode(int mode) { FScaleMode = mode; }
  int ScaleMode() const { return FScaleMode; }
  virtual void SetBackgroundColor(int color) { FBackgroundColor = color; }
  int BackgroundColor() const { return FBackgroundColor; }
  virtual void SetMenu(bool menu) { FMenu = menu; }
  bool Menu() const { return FMenu; }
  virtual void StopPlay() {}
  virtual void Play() {}
  // The movie's answer (XML) to an invoke request; empty when no movie answers.
  virtual QString CallFunction(const QString& request);

  std::function<void(int state)> OnReadyStateChange;
  std::function<void(const QString& command, const QString& arguments)> OnFSCommand;
  // An external call of the movie: the function's name and its "arguments" element.
  std::function<void(const QString& name, const TXmlElement& arguments)> OnInvoke;
  // A request of the movie: an "invoke" root with an "arguments" child goes to OnInvoke; anything else is
  // ignored.
  void DoFlashCall(const QString& request);

 protected:
  QWidget* CreateViewer() override;

 private:
  QString FMovie;
  int FScaleMode = kFlashShowAll;
  int FBackgroundColor = -1;
  bool FMenu = true;
};

// Makes the players of the elements and forms (null: the built-in one).
void SetFlashPlayerFactory(std::function<std::unique_ptr<TFlashPlayer>(TComponent* owner)> factory);
std::unique_ptr<TFlashPlayer> CreateFlashPlayer(TComponent* owner);

// Calls the movie's function: "<invoke name="NAME" returntype="xml"><arguments>ARGS</arguments></invoke>".
QString FlashCallFunction(TFlashPlayer* player, const QString& name, const QString& arguments);
// Calls "setVideoData" with two strings, two booleans and a string; the answer is dropped.
void FlashSetVideoData(TFlashPlayer* player, const QString& text1, const QString& text2, bool flag1, bool flag2,
                       const QString& text3);
