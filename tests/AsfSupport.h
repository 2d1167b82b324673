// ASF header objects written byte by byte from the format's tables, for the header walk's tests, and a
// patcher that adds objects to the header of a file that ffmpeg wrote (ffmpeg writes no stream names, no
// maximum object sizes and no mutual exclusions).
#pragma once

#include "platform/wmf/AsfHeader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace asftest {

// A byte buffer whose writers return the buffer itself, so a chain of calls lists an object's
// fields in file order. Integers go low byte first on any host: U32(0x01020304) appends 04 03 02
// 01.
class TBytes : public std::vector<uint8_t> {
 public:
  TBytes& U8(uint8_t value) {
    push_back(value);
    return *this;
  }
  TBytes& U16(uint16_t value) { return U8(static_cast<uint8_t>(value)).U8(static_cast<uint8_t>(value >> 8)); }
  TBytes& U32(uint32_t value) { return U16(static_cast<uint16_t>(value)).U16(static_cast<uint16_t>(value >> 16)); }
  TBytes& U64(uint64_t value) { return U32(static_cast<uint32_t>(value)).U32(static_cast<uint32_t>(value >> 32)); }
  // The first three parts are little-endian and Data4 goes as it stands, so kVideoMedia starts C0
  // EF 19 BC 4D 5B CF 11 A8 FD.
  TBytes& Guid(const GUID& guid) {
    U32(guid.Data1).U16(guid.Data2).U16(guid.Data3);
    for (uint8_t b : guid.Data4) U8(b);
    return *this;
  }
  TBytes& Zeros(size_t count) {
    insert(end(), count, 0);
    return *this;
  }
  // The other buffer must not be this one, since inserting a vector's own range into itself is
  // undefined.
  TBytes& Append(const std::vector<uint8_t>& other) {
    insert(end(), other.begin(), other.end());
    return *this;
  }
};

constexpr GUID kVideoMedia = {0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
constexpr GUID kAudioMedia = {0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};

// An object: its GUID, its size (24 + the body, or the size given) and the body.
inline TBytes Object(const GUID& id, const TBytes& body, int64_t size = -1) {
  TBytes out;
  // The size counts the 16 GUID bytes and its own 8, so a body of 80 gives 104. A size passed in
  // is written unchecked, which lets a test declare one that disagrees with the body.
  out.Guid(id).U64(size >= 0 ? static_cast<uint64_t>(size) : 24 + body.size()).Append(body);
  return out;
}

inline TBytes FileProperties(uint64_t playDuration, uint64_t prerollMs, uint32_t flags = 2) {
  TBytes body;
  // The one playDuration fills two neighbouring fields. It counts 100-nanosecond units, while the
  // preroll is in milliseconds.
  body.Zeros(16).U64(0).U64(0).U64(0).U64(playDuration).U64(playDuration).U64(prerollMs).U32(flags).U32(3200).U32(3200).U32(0);
  return Object(ASF_File_Properties_Object, body);
}

inline TBytes StreamProperties(uint16_t number, const GUID& type = kVideoMedia) {
  TBytes body;
  // The number fills a 16-bit field whose low 7 bits hold the stream number, so values above 127
  // would set other flags. Both data lengths are 0, so nothing follows these 54 bytes.
  body.Guid(type).Zeros(16).U64(0).U32(0).U32(0).U16(number).U32(0);
  return Object(ASF_Stream_Properties_Object, body);
}

// With names, each a language index and a UTF-16 text with its closing 0.
inline TBytes ExtendedStreamProperties(uint16_t number, uint32_t maxObjectSize, uint32_t bitrate = 0,
                                       int64_t avgTimePerFrame = 0, const std::vector<std::u16string>& names = {}) {
  TBytes body;
  // The fixed part, up to the two counts, is 64 bytes long; the names follow it directly.
  body.U64(0).U64(0).U32(bitrate).U32(0).U32(0).U32(0).U32(0).U32(0).U32(maxObjectSize).U32(0).U16(number).U16(0);
  body.U64(static_cast<uint64_t>(avgTimePerFrame)).U16(static_cast<uint16_t>(names.size())).U16(0);
  for (const std::u16string& name : names) {
    // The length is in bytes and includes the closing 0: "ab" gives (2 + 1) * 2 = 6, and the whole
    // entry takes 10 bytes.
    body.U16(0).U16(static_cast<uint16_t>((name.size() + 1) * 2));
    for (char16_t c : name) body.U16(c);
    body.U16(0);
  }
  return Object(ASF_Extended_Stream_Properties_Object, body);
}

inline TBytes Bitrates(const std::vector<std::pair<uint16_t, uint32_t>>& rates) {
  TBytes body;
  body.U16(static_cast<uint16_t>(rates.size()));
  for (const auto& [number, rate] : rates) body.U16(number).U32(rate);
  return Object(ASF_Stream_Bitrate_Properties_Object, body);
}

// Both kinds share one body layout and differ only in the object's GUID.
inline TBytes MutualExclusion(const GUID& type, const std::vector<uint16_t>& streams, bool advanced = false) {
  TBytes body;
  body.Guid(type).U16(static_cast<uint16_t>(streams.size()));
  for (uint16_t number : streams) body.U16(number);
  return Object(advanced ? ASF_Advanced_Mutual_Exclusion_Object : ASF_Bitrate_Mutual_Exclusion_Object, body);
}

inline TBytes HeaderExtension(const std::vector<TBytes>& objects) {
  TBytes data;
  for (const TBytes& object : objects) data.Append(object);
  TBytes body;
  // The data size sits 24 + 16 + 2 = 42 bytes into the object and the nested objects start at 46;
  // PatchHeader relies on both offsets.
  body.Zeros(16).U16(6).U32(static_cast<uint32_t>(data.size())).Append(data);
  return Object(ASF_Header_Extension_Object, body);
}

inline TBytes Header(const std::vector<TBytes>& objects) {
  TBytes data;
  for (const TBytes& object : objects) data.Append(object);
  TBytes out;
  // The header's own fields take 16 + 8 + 4 + 1 + 1 = 30 bytes, so its first object starts at 30.
  // The count covers top-level objects, not those nested in an extension.
  out.Guid(ASF_Header_Object).U64(30 + data.size()).U32(static_cast<uint32_t>(objects.size())).U8(1).U8(2).Append(data);
  return out;
}

// Overwrites bytes in place, so at + 4 must not pass the end of the buffer.
inline void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
inline void PutU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint64_t GetU64(const std::vector<uint8_t>& bytes, size_t at) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<size_t>(i)];
  return value;
}

// The file with the objects added: top-level ones at the end of the header object, extension ones at the
// end of its header extension object (which the file must have, as ffmpeg's files do).
inline std::vector<uint8_t> PatchHeader(std::vector<uint8_t> file, const std::vector<TBytes>& topLevel,
                                        const std::vector<TBytes>& extension) {
  TBytes added;
  for (const TBytes& object : extension) added.Append(object);
  uint64_t headerSize = GetU64(file, 16);
  // Walks the top-level objects by their sizes, which must not be 0 or the walk would stand still.
  for (size_t at = 30; at + 24 <= headerSize;) {
    const uint64_t size = GetU64(file, at + 16);
    GUID id{};
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), sizeof(GUID), reinterpret_cast<uint8_t*>(&id));
    if (IsEqualGUID(id, ASF_Header_Extension_Object)) {
      // The insertion lies behind the object's own fields, so their offsets stay valid. With size
      // 100 and 30 bytes added, the object's size becomes 130 and its data size 100 - 46 + 30 =
      // 84.
      file.insert(file.begin() + static_cast<std::ptrdiff_t>(at + size), added.begin(), added.end());
      PutU64(file, at + 16, size + added.size());
      PutU32(file, at + 42, static_cast<uint32_t>(size - 46 + added.size()));
      // The header's end has moved too, and the top-level objects are inserted there.
      headerSize += added.size();
      break;
    }
    at += size;
  }
  TBytes objects;
  for (const TBytes& object : topLevel) objects.Append(object);
  file.insert(file.begin() + static_cast<std::ptrdiff_t>(headerSize), objects.begin(), objects.end());
  PutU64(file, 16, headerSize + objects.size());
  // The top byte is made unsigned before the shift, so that it cannot run into an int's sign bit.
  // Extension objects are left out of this count.
  const uint32_t count = file[24] | (file[25] << 8) | (file[26] << 16) | (static_cast<uint32_t>(file[27]) << 24);
  PutU32(file, 24, count + static_cast<uint32_t>(topLevel.size()));
  return file;
}

}  // namespace asftest
