/*
 * Turns the bytes of an ASF header into a TAsfHeaderInfo and answers questions about it.
 * ParseAsfHeader checks the outer size and hands the contents to ParseObjects, which cuts them
 * into objects; ParseObject sends each to the parser for its GUID and goes back to ParseObjects
 * for the header extension. The parsers share the info being filled, and StreamEntry merges what
 * several objects say about one stream, in whatever order they come. The first failure ends the
 * walk, leaving the info partly filled.
 */
#include "platform/wmf/AsfHeader.h"

#include <algorithm>
#include <cstring>

namespace {

// An object's GUID and 8-byte size.
constexpr size_t kObjectPrefix = 24;
constexpr size_t kExtensionPrefix = 46;          // prefix, reserved GUID, 2 reserved bytes, 4-byte data size
constexpr size_t kFilePropertiesSize = 104;
constexpr size_t kStreamPropertiesFixed = 78;
constexpr size_t kExtendedStreamPropertiesFixed = 88;
// The 24-byte prefix, the 16-byte type GUID and the 2-byte stream count at offset 40.
constexpr size_t kExclusionFixed = 42;

// Little-endian fields of a block whose length is known; every read is checked against it.
class TFields {
 public:
  TFields(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  // Written as a subtraction because at + count could wrap. With 100 bytes, 8 at offset 96 are
  // refused, since only 4 are left; an offset beyond the end is refused before the subtraction.
  bool Has(size_t at, size_t count) const { return at <= FSize && count <= FSize - at; }
  // The getters do not check: a Has that covers the bytes must come first.
  uint16_t U16(size_t at) const { return static_cast<uint16_t>(FData[at] | (FData[at + 1] << 8)); }
  uint32_t U32(size_t at) const { return U16(at) | (static_cast<uint32_t>(U16(at + 2)) << 16); }
  uint64_t U64(size_t at) const { return U32(at) | (static_cast<uint64_t>(U32(at + 4)) << 32); }
  GUID Guid(size_t at) const {
    // The first three parts are stored little-endian, the last eight bytes in plain order.
    GUID guid{U32(at), U16(at + 4), U16(at + 6), {}};
    std::memcpy(guid.Data4, FData + at + 8, 8);
    return guid;
  }
  std::u16string Text(size_t at, size_t bytes) const {
    std::u16string text;
    // An odd last byte is left out: 7 bytes give 3 characters.
    for (size_t i = 0; i + 1 < bytes; i += 2) text += static_cast<char16_t>(U16(at + i));
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    return text;
  }
  const uint8_t* Data() const { return FData; }
  size_t Size() const { return FSize; }

 private:
  const uint8_t* FData;
  size_t FSize;
};

// Finds the stream's entry or appends one, so a stream never gets two. The reference holds only
// until the next append, which may move the vector's contents.
TAsfStreamInfo& StreamEntry(TAsfHeaderInfo* info, uint16_t number) {
  for (TAsfStreamInfo& stream : info->streams)
    if (stream.number == number) return stream;
  info->streams.emplace_back();
  info->streams.back().number = number;
  return info->streams.back();
}

bool ParseStreamProperties(const TFields& object, TAsfHeaderInfo* info) {
  if (!object.Has(0, kStreamPropertiesFixed)) return false;
  // Held in 64 bits so that the sum below cannot wrap, even with two lengths near 4 GiB.
  const uint64_t specific = object.U32(64);
  const uint64_t correction = object.U32(68);
  if (kStreamPropertiesFixed + specific + correction > object.Size()) return false;
  // The stream number is in the low seven bits; 0x8002 means stream 2.
  const uint16_t number = object.U16(72) & 0x7F;
  if (number == 0) return false;
  // The entry alone is wanted here: it fixes the stream's place in the list, while its values come
  // from other objects.
  StreamEntry(info, number);
  return true;
}

bool ParseExtendedStreamProperties(const TFields& object, TAsfHeaderInfo* info) {
  if (!object.Has(0, kExtendedStreamPropertiesFixed)) return false;
  const uint16_t number = object.U16(72);
  if (number == 0 || number > 127) return false;
  TAsfStreamInfo& stream = StreamEntry(info, number);
  stream.maxObjectSize = object.U32(64);
  // A rate that is already there came from the bit-rate object or an earlier entry and stays, so
  // the order of the objects does not matter.
  if (stream.bitrate == 0) stream.bitrate = object.U32(40);
  stream.avgTimePerFrame = static_cast<int64_t>(std::min<uint64_t>(object.U64(76), INT64_MAX));
  const uint16_t names = object.U16(84);
  const uint16_t extensions = object.U16(86);
  size_t at = kExtendedStreamPropertiesFixed;
  // Each name has 4 bytes in front, the last two being its length in bytes. A first name of 10
  // bytes moves the offset from 88 to 102. The first name that is not empty is kept, but the
  // others must still fit.
  for (uint16_t i = 0; i < names; ++i) {
    if (!object.Has(at, 4)) return false;
    const uint16_t length = object.U16(at + 2);
    if (!object.Has(at + 4, length)) return false;
    if (stream.name.empty()) stream.name = object.Text(at + 4, length);
    at += 4 + static_cast<size_t>(length);
  }
  for (uint16_t i = 0; i < extensions; ++i) {
    if (!object.Has(at, 22)) return false;
    // The length follows 18 bytes of the extension's entry; its data is stepped over unread.
    const uint32_t length = object.U32(at + 18);
    if (!object.Has(at + 22, length)) return false;
    at += 22 + static_cast<size_t>(length);
  }
  // What is left may be the stream's properties object.
  if (at < object.Size()) {
    // The nested parser may append a stream and so invalidate the reference taken above; it must
    // not be used from here on.
    const TFields rest(object.Data() + at, object.Size() - at);
    if (!rest.Has(0, kObjectPrefix)) return false;
    const uint64_t size = rest.U64(16);
    if (size < kObjectPrefix || size > rest.Size()) return false;
    if (IsEqualGUID(rest.Guid(0), ASF_Stream_Properties_Object) &&
        !ParseStreamProperties(TFields(rest.Data(), static_cast<size_t>(size)), info))
      return false;
  }
  return true;
}

bool ParseBitrates(const TFields& object, TAsfHeaderInfo* info) {
  if (!object.Has(0, kObjectPrefix + 2)) return false;
  const uint16_t count = object.U16(kObjectPrefix);
  // A record is 6 bytes, a 2-byte stream number and a 4-byte rate, so three records need 18 bytes
  // from offset 26.
  if (!object.Has(kObjectPrefix + 2, static_cast<size_t>(count) * 6)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = kObjectPrefix + 2 + static_cast<size_t>(i) * 6;
    const uint16_t number = object.U16(at) & 0x7F;
    if (number == 0) continue;
    // The bit-rate object is the stream's own figure; it wins over the extended properties' one.
    StreamEntry(info, number).bitrate = object.U32(at + 2);
  }
  return true;
}

bool ParseExclusion(const TFields& object, TAsfHeaderInfo* info) {
  if (!object.Has(0, kExclusionFixed)) return false;
  TAsfMutualExclusion exclusion;
  exclusion.type = object.Guid(kObjectPrefix);
  const uint16_t count = object.U16(40);
  if (!object.Has(kExclusionFixed, static_cast<size_t>(count) * 2)) return false;
  // The order is kept because IsSelected falls back on the first stream of the group.
  for (uint16_t i = 0; i < count; ++i) exclusion.streams.push_back(object.U16(kExclusionFixed + static_cast<size_t>(i) * 2));
  info->exclusions.push_back(std::move(exclusion));
  return true;
}

bool ParseObjects(const TFields& block, TAsfHeaderInfo* info, bool extension);

// Needs at least the 24-byte prefix, which ParseObjects has checked. The extension flag also
// bounds the recursion: a header extension inside another is passed over like an unknown object.
bool ParseObject(const TFields& object, TAsfHeaderInfo* info, bool extension) {
  const GUID id = object.Guid(0);
  if (IsEqualGUID(id, ASF_File_Properties_Object)) {
    if (!object.Has(0, kFilePropertiesSize)) return false;
    info->playDuration = object.U64(64);
    info->preroll = object.U64(80);
    info->broadcast = (object.U32(88) & 1) != 0;
    return true;
  }
  if (IsEqualGUID(id, ASF_Stream_Properties_Object)) return ParseStreamProperties(object, info);
  if (IsEqualGUID(id, ASF_Stream_Bitrate_Properties_Object)) return ParseBitrates(object, info);
  if (IsEqualGUID(id, ASF_Bitrate_Mutual_Exclusion_Object) || IsEqualGUID(id, ASF_Advanced_Mutual_Exclusion_Object))
    return ParseExclusion(object, info);
  if (extension && IsEqualGUID(id, ASF_Extended_Stream_Properties_Object)) return ParseExtendedStreamProperties(object, info);
  if (!extension && IsEqualGUID(id, ASF_Header_Extension_Object)) {
    if (!object.Has(0, kExtensionPrefix)) return false;
    const uint32_t dataSize = object.U32(42);
    if (!object.Has(kExtensionPrefix, dataSize)) return false;
    return ParseObjects(TFields(object.Data() + kExtensionPrefix, dataSize), info, true);
  }
  return true;  // an object the reader does not need
}

// The objects of a block, which they must fill exactly.
bool ParseObjects(const TFields& block, TAsfHeaderInfo* info, bool extension) {
  size_t at = 0;
  while (at < block.Size()) {
    if (!block.Has(at, kObjectPrefix)) return false;
    const uint64_t size = block.U64(at + 16);
    // The lower bound also makes the loop advance; an object of size 0 would otherwise be read
    // again for ever.
    if (size < kObjectPrefix || size > block.Size() - at) return false;
    if (!ParseObject(TFields(block.Data() + at, static_cast<size_t>(size)), info, extension)) return false;
    at += static_cast<size_t>(size);
  }
  return true;
}

}  // namespace

const TAsfStreamInfo* TAsfHeaderInfo::Stream(uint16_t number) const {
  for (const TAsfStreamInfo& stream : streams)
    if (stream.number == number) return &stream;
  return nullptr;
}

int64_t TAsfHeaderInfo::Duration() const {
  if (broadcast) return 0;
  // Milliseconds to 100 ns units. The product may wrap, but the next line tests for that before
  // using it. A play duration of 50,000,000 with a preroll of 3000 ms leaves 20,000,000, two
  // seconds.
  const uint64_t prerollTime = preroll * 10000;
  if (preroll > UINT64_MAX / 10000 || playDuration <= prerollTime) return 0;
  return static_cast<int64_t>(std::min<uint64_t>(playDuration - prerollTime, INT64_MAX));
}

bool TAsfHeaderInfo::IsSelected(uint16_t number) const {
  const auto rate = [this](uint16_t candidate) {
    const TAsfStreamInfo* stream = Stream(candidate);
    return stream != nullptr ? stream->bitrate : 0u;
  };
  // The stream must win in every group that lists it, and one that no group lists is selected.
  // With rates of 64000, 128000 and 128000 for streams 1, 2 and 3 in a bit-rate group, stream 2
  // wins. A listed stream without an entry counts as rate 0.
  for (const TAsfMutualExclusion& exclusion : exclusions) {
    if (std::find(exclusion.streams.begin(), exclusion.streams.end(), number) == exclusion.streams.end()) continue;
    uint16_t chosen = exclusion.streams.front();
    if (IsEqualGUID(exclusion.type, ASF_Mutex_Bitrate)) {
      for (uint16_t candidate : exclusion.streams)
        if (rate(candidate) > rate(chosen)) chosen = candidate;
    }
    if (chosen != number) return false;
  }
  return true;
}

uint64_t AsfHeaderSize(const uint8_t* data, size_t size) {
  const TFields fields(data, size);
  if (!fields.Has(0, kAsfHeaderPrefix) || !IsEqualGUID(fields.Guid(0), ASF_Header_Object)) return 0;
  const uint64_t headerSize = fields.U64(16);
  // The size is the header's own claim and may exceed the bytes given; the caller has to compare
  // it with what it holds.
  return headerSize < kAsfHeaderPrefix ? 0 : headerSize;
}

bool ParseAsfHeader(const uint8_t* data, size_t size, TAsfHeaderInfo* info) {
  *info = TAsfHeaderInfo();
  const uint64_t headerSize = AsfHeaderSize(data, size);
  if (headerSize == 0 || headerSize > size) return false;
  info->headerSize = headerSize;
  const TFields objects(data + kAsfHeaderPrefix, static_cast<size_t>(headerSize) - kAsfHeaderPrefix);
  return ParseObjects(objects, info, false);
}
