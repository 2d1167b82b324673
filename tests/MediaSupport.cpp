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

const QString kPicture = QStringLiteral(
    "color=c=black:s=64x48:r=25:d=2,format=rgb24,geq=r='4*N':g='4*N':b='4*N'");
const QString kTone = QStringLiteral("sine=frequency=1000:sample_rate=44100:duration=2");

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
      return QStringList{"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "3601", "-c:a", "pcm_u8"};
    case TClip::Mpeg1Video640:
      return QStringList{"-f", "lavfi", "-i", "testsrc2=s=640x480:r=25:d=10", "-c:v", "mpeg1video", "-q:v", "4",
                         "-g", "12", "-an", "-f", "mpeg"};
  }
  return {};
}

struct TClipFolder {
  TempDir folder;
  std::map<TClip, QString> written;
  std::mutex lock;
};

TClipFolder& Folder() {
  static TClipFolder folder;
  return folder;
}

}  // namespace

QString ClipExtension(TClip clip) {
  switch (clip) {
    case TClip::Wav: return ".wav";
    case TClip::Mp3: return ".mp3";
    case TClip::Mpeg: return ".mpg";
    case TClip::Avi: return ".avi";
    case TClip::Flv: return ".flv";
    case TClip::Mpeg1Video640: return ".mpg";
    case TClip::HourWav: return ".wav";
  }
  return {};
}

QString MediaClip(TClip clip) {
  TClipFolder& folder = Folder();
  std::lock_guard<std::mutex> lock(folder.lock);
  auto it = folder.written.find(clip);
  if (it != folder.written.end()) return it->second;
  const QString path = folder.folder.File(QStringLiteral("clip%1%2").arg(static_cast<int>(clip)).arg(ClipExtension(clip)));
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + ClipArguments(clip) + QStringList{path});
  const bool done = ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFileInfo(path).size() > 0;
  if (!done) {
    ADD_FAILURE() << "ffmpeg could not write the clip: " << ffmpeg.readAllStandardError().toStdString();
    return {};
  }
  folder.written[clip] = path;
  return path;
}

void WriteImagePackage(const QString& path, const std::vector<std::pair<QString, QImage>>& pictures) {
  constexpr int kHeader = 12;
  constexpr int kEntry = 528;  // offset, size, 260 UTF-16 characters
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
  auto offset = static_cast<uint32_t>(kHeader + kEntry * static_cast<int>(pictures.size()));
  for (size_t i = 0; i < pictures.size(); ++i) {
    put32(out, offset);
    put32(out, static_cast<uint32_t>(data[i].size()));
    QByteArray name;
    for (QChar c : pictures[i].first) {
      name.append(static_cast<char>(c.unicode() & 0xFF));
      name.append(static_cast<char>(c.unicode() >> 8));
    }
    name.append(QByteArray(kEntry - 8 - name.size(), '\0'));
    out += name;
    offset += static_cast<uint32_t>(data[i].size());
  }
  for (const QByteArray& d : data) out += d;
  WriteFileBytes(path, out);
}

QImage FlatPicture(int width, int height, QRgb colour) {
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(colour);
  return picture;
}

int64_t ProbeDuration(const QString& path) {
  QProcess ffprobe;
  ffprobe.start("ffprobe", QStringList{"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
  if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0) return -1;
  bool ok = false;
  const double seconds = QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().toDouble(&ok);
  return ok ? static_cast<int64_t>(seconds * 10000000.0 + 0.5) : -1;
}

}  // namespace testsupport
