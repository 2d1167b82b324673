// The viewer run in-process through its entry, as a reader starts it: a temporary home with the XDG folders,
// the sample's empty reader database copied there, and the user's configuration made from the publisher's
// with the sample book's paths. A script of steps runs from the viewer's own event loop while RunViewer
// runs: each step is called until it answers true, then the next one.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TLstContent;
class TWndBase;
class TWndLibro;

namespace viewertest {

class TReaderHome {
 public:
  TReaderHome();
  ~TReaderHome();

  QString ConfigPath() const;
  QString UserDatabase() const;
  // Sets a key of the user's configuration before the viewer starts.
  void Set(const QString& key, const QString& value);
  const QString& Path() const { return FDir.Path(); }

 private:
  testsupport::TempDir FDir;
  std::vector<std::unique_ptr<testsupport::EnvVar>> FEnv;
};

class TViewerScript {
 public:
  TViewerScript();
  ~TViewerScript();

  // A step, called from the viewer's event loop until it returns true.
  TViewerScript& Then(std::function<bool()> step);
  // A step that is done at once.
  TViewerScript& Do(std::function<void()> step);
  // Runs the viewer with the arguments and the steps. A step still waiting after the limit fails the test
  // and closes the viewer. Returns RunViewer's code.
  int Run(const QStringList& arguments = {});
  bool Finished() const { return FNext >= FSteps.size(); }
  // The step message's receiver runs the current step through this.
  static long long Call(void* self);

 private:
  void Tick();
  std::vector<std::function<bool()>> FSteps;
  size_t FNext = 0;
  int FTries = 0;
  QElapsedTimer FClock;  // since the current step first ran
  void* FWindow = nullptr;
};

// The base of the suites that run the viewer: the control resources and the viewer's classes, and the
// database engine's lock folder, which is taken once per process (one for the suite, not in a test's home).
class TViewerSuite : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 private:
  static inline testsupport::TempDir* FLockFolder = nullptr;
  static inline testsupport::EnvVar* FLockVar = nullptr;
};

// What the steps look at and do.
TWndLibro* Book();
TLstContent* View();
int ShownPage();
// A key pressed and released at the widget that has the keyboard focus (the main form's when none has).
void PressKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A left click at a client point of a window.
void Click(TWndBase* window, int x, int y);
// The window as it is on the screen (its child windows included).
QImage Grab(TWndBase* window);
// Pixels of the image within the rectangle whose colour is within the tolerance of the colour.
int CountNear(const QImage& image, const QRect& rect, QRgb colour, int tolerance);

}  // namespace viewertest
