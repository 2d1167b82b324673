// Media clips for the media tests, written by ffmpeg at test time into a folder of the test program's run:
// a 1 kHz tone and a counting picture (frame n a flat grey of level 4n, 25 frames a second, a key frame
// every 12 frames), two seconds long; the sound is PCM in WAVE and AVI, MP3 in MP3, MP2 in MPEG program
// streams and ADPCM in FLV. ffprobe gives the values the tests expect.
#pragma once

#include <QImage>
#include <QString>

#include <utility>
#include <vector>

namespace testsupport {

// HourWav is 3601 s of 8 kHz 8-bit silence.
enum class TClip { Wav, Mp3, Mpeg, Avi, Flv, Mpeg1Video640, HourWav };

// The path of the clip, written on first use; empty (and a test failure) when ffmpeg cannot write it.
QString MediaClip(TClip clip);
// The clip's file extension with its dot.
QString ClipExtension(TClip clip);
// ffprobe's duration of the file's container, in 100 ns units; -1 when it cannot tell.
int64_t ProbeDuration(const QString& path);
// Writes an image package (the wide form) holding the pictures as PNG under their names.
void WriteImagePackage(const QString& path, const std::vector<std::pair<QString, QImage>>& pictures);
// A picture of one colour.
QImage FlatPicture(int width, int height, QRgb colour);

// The level a picture of frame n has.
inline int FrameLevel(int n) { return 4 * n; }

}  // namespace testsupport
