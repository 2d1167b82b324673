// Scrambled element files (content kind 2) and the factory that picks the reading stream by content kind.
//
// The scrambling: the first block of a file (up to 1024 bytes) is stored with each whole little-endian
// 32-bit word rotated left by kScrambleRotation bits; bytes after the block are XORed with byte
// (position mod 4) of the scrambling hash of the plain first block. The hash is CRC-32 in form over the
// table of the reflected polynomial kScramblePolynomial, started at kScrambleHashStart and finished by XOR
// with kScrambleHashEnd. Every reader and writer of such files uses the constants and routines below; they
// are stored in book databases and data folders, so they never change.
#pragma once

#include "common/DBaseStream.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

// Content kinds: how an element file is stored.
constexpr int kContentKindPlain = 0;
constexpr int kContentKindScrambled = 2;

constexpr int kScrambleBlockSize = TDecBaseStream::kBufferSize;
constexpr unsigned kScrambleRotation = 13;
constexpr uint32_t kScramblePolynomial = 0x82F63B78;
constexpr uint32_t kScrambleHashStart = 0xFFFFFFFF;
constexpr uint32_t kScrambleHashEnd = 0xFFFFFFFF;

// The scrambling hash of a plain first block.
uint32_t ScrambleHash(const uint8_t* data, size_t size);
// Scrambles a whole plain file in place (the writer's side of content kind 2).
void ScrambleContent(uint8_t* data, size_t size);
QByteArray ScrambleContent(QByteArray plain);

// Reads a file scrambled as content kind 2. It owns the raw stream and frees it with itself.
class TCrcStream : public TDecBaseStream {
 public:
  explicit TCrcStream(std::unique_ptr<TStream> inner);
  ~TCrcStream() override;

 protected:
  int Prepare() override;

 private:
  std::unique_ptr<TStream> FOwnedInner;
};

// The stream to read an element file of a content kind through: null for null, a TCrcStream around the
// stream for kind 2, the stream itself for any other kind. The caller owns what it receives.
std::unique_ptr<TStream> WrapContentStream(std::unique_ptr<TStream> stream, int contentKind);
// Opens an element file for reading with writes denied to others, wrapped by content kind; null when the
// file does not exist. Raises EFOpenError when it exists but cannot be opened.
std::unique_ptr<TStream> OpenContentFile(const QString& path, int contentKind);
