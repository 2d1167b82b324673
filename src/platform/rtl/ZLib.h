// zlib streams of the class library: compression into a stream and decompression out of one.
//
// Both sides work on one RFC 1950 zlib stream (header, deflate data, checksum). Damaged compressed data
// raises EZDecompressionError; a compressed stream that simply ends early is not an error, the output then
// ends where the data ends.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <cstdint>

class EZLibError : public Exception { using Exception::Exception; };
class EZCompressionError : public EZLibError { using EZLibError::EZLibError; };
class EZDecompressionError : public EZLibError { using EZLibError::EZLibError; };

// Compresses size bytes as one zlib stream at the level (0-9) and writes it at the target's position.
// Returns the number of bytes written. Raises EZCompressionError, or the target's write error.
int64_t ZCompressToStream(const void* data, int64_t size, TStream* target, int level = 9);

// Inflates one zlib stream read from the source's position and writes at most limit bytes at the target's
// position; what the target held after that position is dropped. The target reserves at most what the
// rest of the source could inflate to and holds only what inflation yields, so a limit taken from an
// untrusted header costs no memory beyond the real data. When the compressed stream ends, the source is left on the byte after it. When the limit
// ends the output exactly at the end of the compressed stream, its checksum is still verified. Returns the
// number of bytes produced.
int64_t ZDecompressFromStream(TStream* source, TMemoryStream* target, int64_t limit);
