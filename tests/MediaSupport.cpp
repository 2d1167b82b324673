/*
 * Runs ffmpeg and ffprobe as child processes to make test media and to read back its timing.
 * MediaClip and FilmClip look in one shared folder's maps first; on a miss they build an argument
 * list, run ffmpeg and remember the path, all under that folder's lock. The probing functions
 * parse ffprobe's text into 100 ns units, so expected values come from the file itself. Two
 * helpers work without those tools: one lays out an image package byte by byte, the other reads a
 * pixel from a running DirectShow graph.
 */
#include "MediaSupport.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

namespace testsupport {

namespace {

// N is the frame number, so two seconds at 25 frames a second give frames 0 to 49 and levels 0 to
// 196, which fit in 8 bits. FilmClip repeats this expression with its own size; both must agree
// with FrameLevel.
const QString kPicture = QStringLiteral(
    "color=c=black:s=64x48:r=25:d=2,format=rgb24,geq=r='4*N':g='4*N':b='4*N'");
const QString kTone = QStringLiteral("sine=frequency=1000:sample_rate=44100:duration=2");

// Inputs come first and encoder options after them, because ffmpeg applies options to the file
// that follows; RunFfmpeg adds the output path last. With both inputs, the picture is input 0 and
// the tone input 1.
QStringList ClipArguments(TClip clip) {
  const QStringList picture{"-f", "lavfi", "-i", kPicture};
  const QStringList tone{"-f", "lavfi", "-i", kTone};
  switch (clip) {
    case TClip::Wav: return tone + QStringList{"-c:a", "pcm_s16le"};
    case TClip::Mp3: return tone + QStringList{"-c:a", "libmp3lame", "-b:a", "128k"};
    case TClip::Mpeg:
      return picture + tone + QStringList{"-c:v", "mpeg1video", "-q:v", "2", "-g", "12", "-c:a", "mp2", "-f", "mpeg",
                                          "-muxdelay", "0", "-muxpreload", "0"};
    case TClip::Avi:
      return picture + tone + QStringList{"-c:v", "mpeg4", "-q:v", "2", "-g", "12", "-c:a", "pcm_s16le"};
    case TClip::Flv:
      return picture + tone + QStringList{"-c:v", "flv", "-q:v", "2", "-g", "12", "-c:a", "adpcm_swf"};
    case TClip::HourWav:
      // One byte a sample in mono keeps an hour small: 3601 s at 8000 bytes a second is about 28.8
      // MB.
      return QStringList{"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "3601", "-c:a", "pcm_u8"};
    case TClip::Mpeg1Video640:
      return QStringList{"-f", "lavfi", "-i", "testsrc2=s=640x480:r=25:d=10", "-c:v", "mpeg1video", "-q:v", "4",
                         "-g", "12", "-an", "-f", "mpeg"};
    // The pictures start at 0 (the sound's encoder delay puts its first packet before it); every
    // picture changes, so the scene detection must not make each one a key frame.
    case TClip::Wmv:
      return picture + tone + QStringList{"-c:v", "wmv2", "-q:v", "2", "-g", "12", "-sc_threshold", "1000000000",
                                          "-c:a", "wmav2", "-avoid_negative_ts", "disabled"};
    case TClip::Wma: return tone + QStringList{"-c:a", "wmav1", "-avoid_negative_ts", "disabled"};
    case TClip::Wmv1:
      return picture + tone + QStringList{"-c:v", "wmv1", "-q:v", "2", "-g", "12", "-sc_threshold", "1000000000",
                                          "-c:a", "wmav1", "-avoid_negative_ts", "disabled"};
    case TClip::WmvTwoRates:
      // Mapping input 0 twice makes two video streams, which the options ending in :0 and :1 then
      // give different bit rates; the tone becomes the third stream.
      return picture + tone + QStringList{"-map", "0:v", "-map", "0:v", "-map", "1:a", "-c:v", "wmv2", "-b:v:0", "100k",
                                          "-b:v:1", "400k", "-g", "12", "-sc_threshold", "1000000000", "-c:a", "wmav2",
                                          "-avoid_negative_ts", "disabled", "-f", "asf"};
  }
  return {};
}

// The lock guards both maps and stays held while ffmpeg runs, so two threads asking for the same
// clip cannot write its file at once.
struct TClipFolder {
  TempDir folder;
  std::map<TClip, QString> written;
  std::map<std::pair<int, int>, QString> films;
  std::mutex lock;
};

// The conditions run in order: the exit code counts once the process has ended within 60 s, and an
// empty output is a failure too. ADD_FAILURE does not stop the test, so callers must still handle
// the false result.
bool RunFfmpeg(const QStringList& arguments, const QString& path) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + arguments + QStringList{path});
  const bool done = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
  if (!done) ADD_FAILURE() << "ffmpeg could not write the clip: " << ffmpeg.readAllStandardError().toStdString();
  return done;
}

TClipFolder& Folder() {
  static TClipFolder folder;
  return folder;
}

}  // namespace

// Where ClipArguments gives no -f, ffmpeg chooses the container from this extension, so changing
// one changes the file's format.
QString ClipExtension(TClip clip) {
  switch (clip) {
    case TClip::Wav: return ".wav";
    case TClip::Mp3: return ".mp3";
    case TClip::Mpeg: return ".mpg";
    case TClip::Avi: return ".avi";
    case TClip::Flv: return ".flv";
    case TClip::Mpeg1Video640: return ".mpg";
    case TClip::HourWav: return ".wav";
    case TClip::Wmv: return ".wmv";
    case TClip::Wma: return ".wma";
    case TClip::Wmv1: return ".wmv";
    case TClip::WmvTwoRates: return ".asf";
  }
  return {};
}

// A failed clip is not entered in the map, so the next call tries again, and -y lets it overwrite
// a partial file.
QString MediaClip(TClip clip) {
  TClipFolder& folder = Folder();
  std::lock_guard<std::mutex> lock(folder.lock);
  auto it = folder.written.find(clip);
  if (it != folder.written.end()) return it->second;
  // The enum's number keeps clips with the same extension apart: Wav is clip0.wav and HourWav is
  // clip6.wav.
  const QString path = folder.folder.File(QStringLiteral("clip%1%2").arg(static_cast<int>(clip)).arg(ClipExtension(clip)));
  if (!RunFfmpeg(ClipArguments(clip), path)) return {};
  folder.written[clip] = path;
  return path;
}

QString FilmClip(int width, int height) {
  TClipFolder& folder = Folder();
  std::lock_guard<std::mutex> lock(folder.lock);
  auto it = folder.films.find({width, height});
  if (it != folder.films.end()) return it->second;
  const QString path = folder.folder.File(QStringLiteral("film%1x%2.avi").arg(width).arg(height));
  const QString picture = QStringLiteral("color=c=black:s=%1x%2:r=25:d=2,format=rgb24,geq=r='4*N':g='4*N':b='4*N'")
                              .arg(width)
                              .arg(height);
  const QStringList arguments{"-f", "lavfi", "-i", picture, "-f", "lavfi", "-i", kTone, "-c:v", "mpeg4",
                              "-q:v", "4", "-g", "12", "-c:a", "pcm_s16le"};
  if (!RunFfmpeg(arguments, path)) return {};
  folder.films[{width, height}] = path;
  return path;
}

// The pictures are encoded before anything is laid out, because the directory ahead of the data
// needs their sizes. A name may have at most 260 UTF-16 units; a longer one would push later
// entries out of place.
void WriteImagePackage(const QString& path, const std::vector<std::pair<QString, QImage>>& pictures) {
  constexpr int kHeader = 12;
  constexpr int kEntry = 528;  // offset, size, 260 UTF-16 characters
  // Writes the lowest byte first: 0x10005 becomes 05 00 01 00.
  const auto put32 = [](QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::vector<QByteArray> data;
  for (const auto& entry : pictures) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    entry.second.save(&buffer, "PNG");
    data.push_back(png);
  }
  QByteArray out("QRM@");
  put32(out, 0x10005);
  put32(out, static_cast<uint32_t>(pictures.size()));
  // The first picture starts right after the directory: with two pictures, at 12 + 2 * 528 = 1068.
  auto offset = static_cast<uint32_t>(kHeader + kEntry * static_cast<int>(pictures.size()));
  for (size_t i = 0; i < pictures.size(); ++i) {
    put32(out, offset);
    put32(out, static_cast<uint32_t>(data[i].size()));
    QByteArray name;
    for (QChar c : pictures[i].first) {
      name.append(static_cast<char>(c.unicode() & 0xFF));
      name.append(static_cast<char>(c.unicode() >> 8));
    }
    // Zeros fill the fixed name field: "ab" takes 4 bytes and gets 516 more.
    name.append(QByteArray(kEntry - 8 - name.size(), '\0'));
    out += name;
    offset += static_cast<uint32_t>(data[i].size());
  }
  for (const QByteArray& d : data) out += d;
  WriteFileBytes(path, out);
}

QImage FlatPicture(int width, int height, QRgb colour) {
  QImage picture(width, height, QImage::Format_ARGB32);
  // The value is stored with its alpha, so an opaque picture needs a colour with alpha 255.
  picture.fill(colour);
  return picture;
}

int64_t ProbeDuration(const QString& path) {
  QProcess ffprobe;
  ffprobe.start("ffprobe", QStringList{"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0) return -1;
  bool ok = false;
  const double seconds = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().toDouble(&ok);
  // Adding 0.5 rounds to the nearest unit; text that is no number, such as "N/A", gives -1.
  return ok ? static_cast<int64_t>(seconds * 10000000.0 + 0.5) : -1;
}

namespace {

// A decimal number of seconds as ffprobe prints it, in 100 ns, without rounding through a float.
bool ParseSeconds(const QString& text, int64_t* time) {
  const QString value = text.trimmed();
  // The sign is taken off first because a whole part of "-0" would lose it: "-0.046" must give
  // -460000.
  const bool negative = value.startsWith(u'-');
  const QStringList parts = (negative ? value.mid(1) : value).split(u'.');
  bool ok = false;
  const int64_t whole = parts.value(0).toLongLong(&ok);
  if (!ok || parts.size() > 2) return false;
  // Seven digits are 100 ns units: "046" is padded to "0460000", and further digits are cut off.
  QString fraction = parts.value(1).left(7);
  while (fraction.size() < 7) fraction += u'0';
  const int64_t part = fraction.toLongLong(&ok);
  if (!ok) return false;
  *time = (whole * 10000000 + part) * (negative ? -1 : 1);
  return true;
}

}  // namespace

int ShownLevel(IUnknown* graph) {
  IBasicVideo* video = nullptr;
  if (graph == nullptr || FAILED(graph->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&video)))) return -1;
  LONG size = 0;
  std::vector<LONG> buffer;
  int level = -1;
  // The first call, without a buffer, asks for the size in bytes; the second fills the buffer.
  if (SUCCEEDED(video->GetCurrentImage(&size, nullptr)) && size > 0) {
    // Rounds up to whole LONGs, which also align the buffer for the header read from it.
    buffer.resize(static_cast<size_t>(size + 3) / 4);
    if (video->GetCurrentImage(&size, buffer.data()) == S_OK) {
      const auto* header = reinterpret_cast<const VIDEO_BITMAPINFOHEADER*>(buffer.data());
      const auto* pixels = reinterpret_cast<const uint8_t*>(buffer.data()) + sizeof(VIDEO_BITMAPINFOHEADER);
      // Assumes 32-bit pixels and a positive height. For 64x48 this is (24 * 64 + 32) * 4 = 6272;
      // green is the second byte, after blue.
      const size_t at = (static_cast<size_t>(header->biHeight / 2) * header->biWidth + header->biWidth / 2) * 4;
      level = pixels[at + 1];
    }
  }
  video->Release();
  return level;
}

std::vector<TProbePacket> ProbePackets(const QString& path) {
  QProcess ffprobe;
  // Gives one line a packet, its fields as key=value between bars, so they are matched by key and
  // not by position.
  ffprobe.start("ffprobe", QStringList{"-v", "error", "-show_entries", "packet=stream_index,pts_time,duration_time,flags",
                                       "-of", "compact=p=0:nk=0", path});
  if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0) return {};
  std::vector<TProbePacket> packets;
  for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
    TProbePacket packet;
    for (const QString& field : line.split(u'|')) {
      const QString key = field.section(u'=', 0, 0);
      const QString value = field.section(u'=', 1);
      if (key == "stream_index") packet.stream = value.toInt();
      // A time that does not parse leaves the packet's default of 0.
      if (key == "pts_time") ParseSeconds(value, &packet.time);
      if (key == "duration_time" && value != "N/A") ParseSeconds(value, &packet.duration);
      if (key == "flags") packet.key = value.startsWith(u'K');
    }
    packets.push_back(packet);
  }
  return packets;
}

}  // namespace testsupport
