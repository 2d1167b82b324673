#include "common/ConfigFile.h"

#include "common/ResStrings.h"
#include "common/Utils.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/ZLib.h"

#include <QFile>
#include <QtEndian>


#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr TFourCC kSignature = {'Q', 'R', 'M', ' '};
constexpr TFourCC kVersion2010 = {'2', '0', '1', '0'};
constexpr TFourCC kVersion2009 = {'2', '0', '0', '9'};
constexpr TFourCC kVersion2004 = {'2', '0', '0', '4'};
constexpr int kHeaderSize = 16;
constexpr int kIncorrectVersionText = 31776;
// Numbered file names tried before saving gives up.
constexpr int kMaxTemporaryNumber = 99999;

std::unique_ptr<TConfigFile> MakePlainConfigFile() { return std::make_unique<TConfigFile>(); }
std::atomic<TConfigFileFactory> gFactory{&MakePlainConfigFile};

// Inflates the zlib stream that follows in the source, up to limit bytes. A body that ends early gives
// the bytes obtained; damaged data raises EZDecompressionError. The output grows with what arrives, so a
// count in a damaged header cannot make it reserve more than the body really yields.
QByteArray InflateBody(TStream* source, int64_t limit) {
  if (limit <= 0) return QByteArray();
  TMemoryStream out;
  const int64_t produced = ZDecompressFromStream(source, &out, limit);
  return QByteArray(static_cast<const char*>(out.Memory()), static_cast<qsizetype>(produced));
}

// Deflates the bytes at the maximum level into the target.
void DeflateInto(TStream* target, const QByteArray& bytes) { ZCompressToStream(bytes.constData(), bytes.size(), target, 9); }

void PutInt32(char* at, int32_t value) { qToLittleEndian<int32_t>(value, at); }

[[noreturn]] void RaiseCreateError(const QString& path, const QString& reason) {
  throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

}  // namespace

// --- TConfigBase -------------------------------------------------------------------------------------

TConfigBase::TConfigBase() : Signature(kSignature), Version(kVersion2010) {}

void TConfigBase::AfterLoad() {}

void TConfigBase::BeforeSave() {}

bool TConfigBase::LoadConfig(const QString& path) {
  if (!FileExists(path)) return false;
  TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
  return ReadConfig(&stream);
}

bool TConfigBase::ReadConfig(TStream* stream) {
  char header[kHeaderSize];
  int64_t got = 0;
  while (got < kHeaderSize) {
    const int64_t n = stream->Read(header + got, kHeaderSize - got);
    if (n <= 0) break;
    got += n;
  }
  if (got < kHeaderSize || std::memcmp(header, kSignature.data(), 4) != 0) return false;
  TFourCC version;
  std::memcpy(version.data(), header + 4, 4);
  const int32_t count = qFromLittleEndian<int32_t>(header + 8);
  QString text;
  if (version == kVersion2010 || version == kVersion2009) {
    // Both count UTF-16 code units here (project containers of "2009" count bytes; this file never did).
    const QByteArray bytes = InflateBody(stream, static_cast<int64_t>(count) * 2);
    const qsizetype units = bytes.size() / 2;
    text.resize(units);
    for (qsizetype i = 0; i < units; ++i)
      text[i] = QChar(qFromLittleEndian<char16_t>(bytes.constData() + i * 2));
  } else if (version == kVersion2004) {
    text = AnsiDecode(InflateBody(stream, count), CP_ACP);
  } else {
    ShowMessageBoxRes(kIncorrectVersionText, SResError, MB_ICONERROR);
    return false;
  }
  std::memcpy(Signature.data(), header, 4);
  Version = version;
  SetText(text);
  AfterLoad();
  return true;
}

void TConfigBase::WriteConfig(TStream* stream) {
  BeforeSave();
  const QString text = Text();
  QByteArray bytes;
  int64_t count = 0;
  if (Version == kVersion2004) {
    bytes = AnsiEncode(text, CP_ACP);
    count = bytes.size();
  } else {
    bytes.resize(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i)
      qToLittleEndian<char16_t>(text[i].unicode(), bytes.data() + i * 2);
    count = text.size();
  }
  if (count > INT32_MAX) throw EWriteError(QStringLiteral("The configuration is too large to be stored"));
  const int64_t start = stream->GetPosition();
  char header[kHeaderSize] = {};
  stream->WriteBuffer(header, kHeaderSize);
  DeflateInto(stream, bytes);
  const int64_t compressed = stream->GetPosition() - start - kHeaderSize;
  std::memcpy(header, Signature.data(), 4);
  std::memcpy(header + 4, Version.data(), 4);
  PutInt32(header + 8, static_cast<int32_t>(count));
  PutInt32(header + 12, static_cast<int32_t>(compressed));
  stream->SetPosition(start);
  stream->WriteBuffer(header, kHeaderSize);
}

void TConfigBase::SaveConfig(const QString& path) {
  // A numbered file of its own: created exclusively, so an existing file (or one planted under the name)
  // is never overwritten.
  QString temporary;
  int handle = -1;
  for (int number = 1; number <= kMaxTemporaryNumber && handle < 0; ++number) {
    temporary = path + QString::asprintf(".%03d", number);
    // Private to its owner at first: the settings hold the databases' passwords.
    handle = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (handle < 0 && errno != EEXIST) RaiseCreateError(temporary, SysErrorMessage(errno));
  }
  if (handle < 0) RaiseCreateError(temporary, SysErrorMessage(EEXIST));
  const QByteArray target = QFile::encodeName(path);
  struct stat st {};
  const bool replacing = ::stat(target.constData(), &st) == 0 && S_ISREG(st.st_mode);
  {
    THandleStream stream(handle);
    // A file that replaces another keeps the permissions its owner gave the old one.
    if (replacing) ::fchmod(handle, st.st_mode & 07777);
    WriteConfig(&stream);
    stream.Flush();  // the new settings are on the disk before they take the old file's place
  }

  if (replacing && (st.st_mode & S_IWUSR) == 0) {
    // A read-only settings file is one its owner locked: it keeps its settings.
    RaiseCreateError(path, QStringLiteral("The file is read-only."));
  }
  // rename replaces the old file in one step: there is no moment without a settings file.
  if (::rename(QFile::encodeName(temporary).constData(), target.constData()) != 0)
    RaiseCreateError(path, SysErrorMessage(errno));
  // Make the new directory entry durable as well.
  const qsizetype slash = path.lastIndexOf(u'/');
  const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : path.left(slash));
  const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// --- TConfigFile -------------------------------------------------------------------------------------

void TConfigFile::WriteString(const QString& key, const QString& text) { SetValue(key, text); }

void TConfigFile::WriteInteger(const QString& key, int value) { SetValue(key, IntToStr(value)); }

void TConfigFile::WriteBool(const QString& key, bool value) {
  SetValue(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TConfigFile::WriteHex(const QString& key, int value, int digits) {
  SetValue(key, u'$' + IntToHex(static_cast<uint32_t>(value), digits));
}

bool TConfigFile::ReadString(const QString& key, QString& text) const {
  const int index = IndexOfName(key);
  if (index < 0) return false;
  text = ValueFromIndex(index);
  return true;
}

bool TConfigFile::ReadInteger(const QString& key, int& value) const {
  QString text;
  if (!ReadString(key, text) || text.isEmpty()) return false;
  value = StrToInt(text);
  return true;
}

bool TConfigFile::ReadBool(const QString& key, bool& value) const {
  int number = 0;
  if (!ReadInteger(key, number)) return false;
  value = number != 0;
  return true;
}

bool TConfigFile::ReadColor(const QString& key, TColor& color) const {
  int number = 0;
  if (!ReadInteger(key, number)) return false;
  color = static_cast<TColor>(number);
  return true;
}

// --- The programs' calls -----------------------------------------------------------------------------

void SetConfigFileFactory(TConfigFileFactory factory) {
  gFactory.store(factory != nullptr ? factory : &MakePlainConfigFile);
}

std::unique_ptr<TConfigFile> CreateConfigFile() { return gFactory.load()(); }

bool LoadConfigFile(const QString& path) {
  const std::unique_ptr<TConfigFile> list = CreateConfigFile();
  return list->LoadConfig(path);
}

void SaveConfigFile(const QString& path, std::unique_ptr<TConfigFile> list) {
  if (!list) list = CreateConfigFile();
  list->SaveConfig(path);
}
