// The compressed text container (TProjectSave, TProjectLoad) and the persistence operations of TBaseObject
// built on it.
#include "common/ListObject.h"

#include "platform/rtl/Encoding.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/ZLib.h"

#include <cstring>
#include <limits>

namespace {

// The header holds the signature at offset 0, the version at 4, the text count at 8 and the
// compressed size at 12. These arrays have no terminating zero, so they must be compared and
// copied as exactly four bytes.
constexpr char kSignature[4] = {'Q', 'R', 'M', ' '};
constexpr char kVersion2010[4] = {'2', '0', '1', '0'};
constexpr char kVersion2009[4] = {'2', '0', '0', '9'};
constexpr char kVersion2004[4] = {'2', '0', '0', '4'};

// Stores the low byte first whatever the host's byte order: 300 (0x12C) becomes 2C 01 00 00.
void PutInt32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

int32_t GetInt32(const uint8_t* p) {
  // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would
  // otherwise be shifted into the sign bit of an int.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

// --- TProjectSave ---

std::unique_ptr<TProjectSave> TProjectSave::CreateForFile(const QString& path) {
  auto file = std::make_unique<TFileStream>(path, fmCreate);
  // The file stays in its unique_ptr until the writer exists, so a failing construction still
  // closes it.
  std::unique_ptr<TProjectSave> writer(new TProjectSave(file.get(), true));
  file.release();  // NOLINT: owned by the writer
  return writer;
}

std::unique_ptr<TProjectSave> TProjectSave::CreateForStream(TStream* stream, bool owns) {
  return std::unique_ptr<TProjectSave>(new TProjectSave(stream, owns));
}

TProjectSave::~TProjectSave() {
  if (!FFinished) {
    try {
      Finish();
    } catch (const std::exception&) {
      // Nobody is left to tell; callers who care call Finish themselves.
    }
  }
  ReleaseTarget();
}

// Clearing both fields makes a repeated call harmless, which the destructor relies on after
// Finish. A borrowed stream is only forgotten, not freed.
void TProjectSave::ReleaseTarget() {
  if (FOwnsTarget) delete FTarget;
  FTarget = nullptr;
  FOwnsTarget = false;
}

void TProjectSave::Finish() {
  if (FFinished) return;
  // Set before the work starts, so that after a failed Finish the destructor does not try again on
  // a target already released.
  FFinished = true;
  try {
    // GetSize counts bytes, while the header counts 16-bit code units: 100 bytes of text are
    // stored as 50.
    const int64_t textSize = GetSize();
    if (textSize / 2 > std::numeric_limits<int32_t>::max()) {
      throw EWriteError(QStringLiteral("Text too large for a compressed container"));
    }
    // The container goes where the target stands, so that what lies before it is kept.
    const int64_t start = FTarget->GetPosition();
    // A blank header holds the place because the compressed size is known only after the body is
    // written. The target must therefore be seekable, and a body that breaks off leaves a header
    // without the signature, which ReadContainer rejects.
    uint8_t header[kContainerHeaderSize] = {};
    FTarget->WriteBuffer(header, kContainerHeaderSize);
    ZCompressToStream(Memory(), textSize, FTarget, 9);
    const int64_t compressed = FTarget->GetPosition() - start - kContainerHeaderSize;
    if (compressed > std::numeric_limits<int32_t>::max()) {
      throw EWriteError(QStringLiteral("Text too large for a compressed container"));
    }
    std::memcpy(header, kSignature, 4);
    std::memcpy(header + 4, kVersion2010, 4);
    PutInt32(header + 8, static_cast<int32_t>(textSize / 2));
    PutInt32(header + 12, static_cast<int32_t>(compressed));
    // Going back to fill in the header leaves the target standing just behind it, not at the end
    // of the body.
    FTarget->SetPosition(start);
    FTarget->WriteBuffer(header, kContainerHeaderSize);
  } catch (...) {
    ReleaseTarget();
    Clear();
    throw;
  }
  ReleaseTarget();
  Clear();
}

// --- TProjectLoad ---

std::unique_ptr<TProjectLoad> TProjectLoad::CreateFromFile(const QString& path, unsigned codePage) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  std::unique_ptr<TProjectLoad> load(new TProjectLoad());
  load->ReadContainer(&file, codePage);
  return load;
}

std::unique_ptr<TProjectLoad> TProjectLoad::CreateFromStream(TStream* stream, bool owns, unsigned codePage) {
  // Frees an owned stream on return or on an exception; the text has been unpacked into memory by
  // then, so the source is no longer needed.
  std::unique_ptr<TStream> owned(owns ? stream : nullptr);
  std::unique_ptr<TProjectLoad> load(new TProjectLoad());
  load->ReadContainer(stream, codePage);
  return load;
}

TProjectLoad::~TProjectLoad() = default;

// Fills this stream with UTF-16 text whichever version the container has. A short header, a wrong
// signature or an unknown version raises nothing and leaves the text empty. The compressed size in
// the header is not consulted.
void TProjectLoad::ReadContainer(TStream* source, unsigned codePage) {
  uint8_t header[kContainerHeaderSize];
  // A source may deliver less than asked in one read: only one that delivers nothing ends the header.
  int64_t got = 0;
  for (int64_t n; got < kContainerHeaderSize && (n = source->Read(header + got, kContainerHeaderSize - got)) > 0;) got += n;
  if (got < kContainerHeaderSize) return;
  if (std::memcmp(header, kSignature, 4) != 0) return;
  const int32_t count = GetInt32(header + 8);
  const uint8_t* version = header + 4;
  // A count of 0 or less announces no text. The count only bounds the text: memory grows with what the
  // body really yields.
  if (std::memcmp(version, kVersion2010, 4) == 0) {
    // The count is in code units here and is widened before doubling, as 1,500,000,000 units would
    // overflow 32 bits. The 2009 form below already counts bytes.
    if (count > 0) ZDecompressFromStream(source, this, int64_t{count} * 2);
  } else if (std::memcmp(version, kVersion2009, 4) == 0) {
    if (count > 0) ZDecompressFromStream(source, this, count);
  } else if (std::memcmp(version, kVersion2004, 4) == 0) {
    if (count > 0) {
      TMemoryStream bytes;
      // The body may yield fewer bytes than announced, so n, not count, sets how much is decoded.
      // Only this version uses codePage.
      const int64_t n = ZDecompressFromStream(source, &bytes, count);
      const QString text = AnsiDecode(static_cast<const char*>(bytes.Memory()), static_cast<size_t>(n), codePage);
      WriteText(text);
    }
  }
  // Unpacking leaves the position at the end, and ReadBlock starts reading from the current
  // position.
  SetPosition(0);
}

// --- Persistence of TBaseObject ---

void TBaseObject::LoadFromStream(TStream* stream) {
  std::unique_ptr<TProjectLoad> text = TProjectLoad::CreateFromStream(stream, false, CP_ACP);
  // The loader reads the outermost lines and passes a block on to this object only when its class
  // name matches. With an empty text its first read does not advance, so the object stays as it
  // was.
  TLoadObject loader;
  loader.SetTarget(this);
  loader.ReadBlock(text.get());
}

void TBaseObject::SaveToStream(TStream* stream) {
  std::unique_ptr<TProjectSave> writer = TProjectSave::CreateForStream(stream, false);
  WriteBlock(writer.get());
  // Called here rather than left to the destructor, which would swallow a write error instead of
  // passing it to the caller.
  writer->Finish();
}

void TBaseObject::LoadFromFile(const QString& path) {
  std::unique_ptr<TProjectLoad> text = TProjectLoad::CreateFromFile(path, CP_ACP);
  TLoadObject loader;
  loader.SetTarget(this);
  loader.ReadBlock(text.get());
}

void TBaseObject::SaveToFile(const QString& path) {
  // The file is created before the object writes anything, so an existing file at this path loses
  // its content even when the writing then fails.
  std::unique_ptr<TProjectSave> writer = TProjectSave::CreateForFile(path);
  WriteBlock(writer.get());
  writer->Finish();
}
