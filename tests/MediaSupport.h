// Media clips for the media tests, written by ffmpeg at test time into a folder of the test program's run:
// a 1 kHz tone and a counting picture (frame n a flat grey of level 4n, 25 frames a second, a key frame
// every 12 frames), two seconds long; the sound is PCM in WAVE and AVI, MP3 in MP3, MP2 in MPEG program
// streams and ADPCM in FLV; the ASF clips hold WMV2 with WMA2, WMA1 alone, WMV1 with WMA1, and the picture
// twice (at 100 and 400 kbit/s) with WMA2. ffprobe gives the values the tests expect.
#pragma once

#include "platform/dshow/DShow.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace testsupport {

// HourWav is 3601 s of 8 kHz 8-bit silence.
enum class TClip { Wav, Mp3, Mpeg, Avi, Flv, Mpeg1Video640, HourWav, Wmv, Wma, Wmv1, WmvTwoRates };

// The path of the clip, written on first use; empty (and a test failure) when ffmpeg cannot write it.
QString MediaClip(TClip clip);
// A counting-picture film of the size with the tone, two seconds (MPEG-4 pictures and PCM sound in AVI),
// written on first use; empty (and a test failure) when ffmpeg cannot write it.
QString FilmClip(int width, int height);

// The clip's file extension with its dot.
QString ClipExtension(TClip clip);
// ffprobe's duration of the file's container, in 100 ns units; -1 when it cannot tell.
int64_t ProbeDuration(const QString& path);
// Writes an image package (the wide form) holding the pictures as PNG under their names.
void WriteImagePackage(const QString& path, const std::vector<std::pair<QString, QImage>>& pictures);
// A picture of one colour.
QImage FlatPicture(int width, int height, QRgb colour);
// One packet of ffprobe's list: its stream's index, its time and duration in 100 ns, its key-frame flag.
struct TProbePacket {
  int stream = 0;
  int64_t time = 0;
  int64_t duration = 0;
  bool key = false;
};
// ffprobe's packets of the file in file order; empty when it cannot tell.
std::vector<TProbePacket> ProbePackets(const QString& path);
// The grey level (its green) at the centre of the picture the graph's video shows now; -1 without one.
int ShownLevel(IUnknown* graph);
// The level a picture of frame n has.
inline int FrameLevel(int n) { return 4 * n; }

}  // namespace testsupport
