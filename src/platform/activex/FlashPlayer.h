// The Flash player control: a movie on a page or in a viewer window, with the movie's calls both ways
// (its FSCommand and external calls to the viewer; the viewer's CallFunction into the movie).
//
// Movies play in the SWF emulator kept in the program folder ("ruffle"), inside a web view of the viewers'
// profile: a small page of ours and the emulator's files come from a loopback server of the player's own
// (only the views holding its per-run cookie, naming its exact origin, get anything), and the movie's bytes
// from the content delivery (ResolveViewerStream) or, for a web address, by the network; nothing is fetched
// from elsewhere. The page's calls reach the control through the web channel. A movie the emulator cannot
// play, a missing emulator or an address that gives nothing show "Este sistema no puede reproducir
// películas Flash" and the file name, and report the movie complete (nothing more will come).
//
// The movie's external calls reach the viewer for the functions its callers answer ("BookCommand",
// "getVideoData"). The control's properties (scale mode, background, menu) apply when a movie loads. The
// player comes from SetFlashPlayerFactory (tests put a stand-in there). User-interface thread only.
#pragma once

#include "platform/activex/OleControlEx.h"

class QImage;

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
  virtual void StopPlay();
  virtual void Play();
  // The movie's answer (XML) to an invoke request; empty when no movie answers (none loaded, no such
  // function, or no answer within a few seconds). Runs the event loop while it waits.
  virtual QString CallFunction(const QString& request);
  // 0 while a movie loads, 4 once it is complete (or the notice stands in for it).
  int ReadyState() const { return FReadyState; }
  // True while the notice shows instead of a movie.
  bool ShowsNotice() const;
  // The control's picture as it shows now (empty before it is made).
  QImage Snapshot() const;

  std::function<void(int state)> OnReadyStateChange;
  std::function<void(const QString& command, const QString& arguments)> OnFSCommand;
  // An external call of the movie: the function's name and its "arguments" element.
  std::function<void(const QString& name, const TXmlElement& arguments)> OnInvoke;
  // A request of the movie: an "invoke" root with an "arguments" child goes to OnInvoke; anything else is
  // ignored.
  void DoFlashCall(const QString& request);

  ~TFlashPlayer() override;

 protected:
  QWidget* CreateViewer() override;

 private:
  friend class TFlashBridge;
  struct TImpl;
  void PageReady();
  void LoadMovie();
  void SendMovie(const QByteArray& bytes, const QString& base);
  void ShowNotice();
  void SetReadyState(int state);
  void RunScript(const QString& script);
  std::unique_ptr<TImpl> FImpl;
  QString FMovie;
  int FReadyState = 0;
  int FScaleMode = kFlashShowAll;
  int FBackgroundColor = -1;
  bool FMenu = true;
};

// The folder of the SWF emulator's files (ruffle.js and its parts); by default "ruffle" in the program
// folder. Set before the first player is made.
void SetFlashRuntimeFolder(const QString& folder);
// True when the emulator's files are in their folder (nothing is started).
bool FlashRuntimeInstalled();
// True when the emulator is there and its server runs (started on the first call).
bool FlashRuntimeAvailable();
// The origin of the player's server ("http://127.0.0.1:<port>"); empty without the emulator.
QString FlashRuntimeOrigin();

// Makes the players of the elements and forms (null: the built-in one).
void SetFlashPlayerFactory(std::function<std::unique_ptr<TFlashPlayer>(TComponent* owner)> factory);
std::unique_ptr<TFlashPlayer> CreateFlashPlayer(TComponent* owner);

// Calls the movie's function: "<invoke name="NAME" returntype="xml"><arguments>ARGS</arguments></invoke>".
QString FlashCallFunction(TFlashPlayer* player, const QString& name, const QString& arguments);
// Calls "setVideoData" with two strings, two booleans and a string; the answer is dropped.
void FlashSetVideoData(TFlashPlayer* player, const QString& text1, const QString& text2, bool flag1, bool flag2,
                       const QString& text3);
