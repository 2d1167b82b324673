// Writes small Flash movies byte by byte: an uncompressed file of one or more frames with a background,
// solid rectangles, simple buttons and frame scripts. The sample book's movies and the player's tests are
// made with it. Sizes are in pixels (the file keeps twips, 20 to the pixel); colours are 0xRRGGBB.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

class TSwfWriter {
 public:
  TSwfWriter(int version, int width, int height, int framesPerSecond = 12);

  void SetBackgroundColor(uint32_t rgb);
  // A shape of one solid rectangle.
  void DefineRectangle(int id, int left, int top, int width, int height, uint32_t rgb);
  // A button drawn by one shape when up and another under the pointer or pressed (the up shape is also
  // its hit area); the actions run when it is released over the button.
  void DefineButton(int id, int upShape, int overShape, const QByteArray& actions);
  void PlaceObject(int id, int depth);
  void DoAction(const QByteArray& actions);
  void ShowFrame();
  // The whole file: header, tags and the end tag.
  QByteArray Finish() const;

 private:
  void Tag(int code, const QByteArray& body);
  int FVersion;
  int FWidth, FHeight, FRate;
  int FFrames = 0;
  QByteArray FTags;
};

// Frame and button scripts (action records; a script ends with an end record, added by DoAction and
// DefineButton).
namespace swfaction {
// getURL("FSCommand:" + command, arguments): the movie's command to its player.
QByteArray FSCommand(const QString& command, const QString& arguments);
// flash.external.ExternalInterface.call(name, arguments...), its result dropped.
QByteArray ExternalCall(const QString& name, const QStringList& arguments);
// flash.external.ExternalInterface.addCallback(name, null, function) with a function that returns
// numerator / denominator.
QByteArray AddCallbackReturningQuotient(const QString& name, int numerator, int denominator);
QByteArray Stop();
}  // namespace swfaction
