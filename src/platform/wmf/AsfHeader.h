// The ASF header object, walked for what the reader needs beyond its demuxer: the file's play time and
// preroll, each stream's name, maximum object size, bit rate and frame duration, and the groups of
// mutually exclusive streams. Every object's size is checked against what is left of the object that
// holds it, and every field against its object's size: a damaged or truncated header is refused as a
// whole, never read past its bytes.
#pragma once

#include "platform/dshow/DShow.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The header object's GUID, 8-byte size, 4-byte object count and 2 reserved bytes.
constexpr size_t kAsfHeaderPrefix = 30;
// The largest header the reader takes in (headers carry pictures and metadata, rarely more than a few KiB).
constexpr uint64_t kAsfMaxHeaderSize = 16 * 1024 * 1024;

constexpr GUID ASF_Header_Object = {0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
constexpr GUID ASF_File_Properties_Object = {0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr GUID ASF_Stream_Properties_Object = {0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr GUID ASF_Header_Extension_Object = {0x5FBF03B5, 0xA92E, 0x11CF, {0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
constexpr GUID ASF_Extended_Stream_Properties_Object = {0x14E6A5CB, 0xC672, 0x4332, {0x83, 0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A}};
constexpr GUID ASF_Stream_Bitrate_Properties_Object = {0x7BF875CE, 0x468D, 0x11D1, {0x8D, 0x82, 0x00, 0x60, 0x97, 0xC9, 0xA2, 0xB2}};
constexpr GUID ASF_Bitrate_Mutual_Exclusion_Object = {0xD6E229DC, 0x35DA, 0x11D1, {0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE}};
constexpr GUID ASF_Advanced_Mutual_Exclusion_Object = {0xA08649CF, 0x4775, 0x4670, {0x8A, 0x16, 0x6E, 0x35, 0x35, 0x75, 0x66, 0xCD}};
constexpr GUID ASF_Mutex_Language = {0xD6E22A00, 0x35DA, 0x11D1, {0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE}};
constexpr GUID ASF_Mutex_Bitrate = {0xD6E22A01, 0x35DA, 0x11D1, {0x90, 0x34, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xBE}};

struct TAsfStreamInfo {
  uint16_t number = 0;            // 1 to 127
  std::u16string name;            // empty when the header names none
  uint32_t maxObjectSize = 0;     // bytes; 0 when the header gives none
  uint32_t bitrate = 0;           // bits per second; 0 when unknown
  int64_t avgTimePerFrame = 0;    // 100 ns; 0 when unknown
};

struct TAsfMutualExclusion {
  GUID type = GUID_NULL;          // ASF_Mutex_Bitrate, ASF_Mutex_Language, or another
  std::vector<uint16_t> streams;
};

struct TAsfHeaderInfo {
  uint64_t headerSize = 0;
  uint64_t playDuration = 0;      // 100 ns, preroll included
  uint64_t preroll = 0;           // milliseconds
  bool broadcast = false;         // a live stream: the durations mean nothing
  // Streams in the order the header first names them (stream properties or extended stream properties).
  std::vector<TAsfStreamInfo> streams;
  std::vector<TAsfMutualExclusion> exclusions;

  // The stream's entry, or null.
  const TAsfStreamInfo* Stream(uint16_t number) const;
  // The play time less the preroll, in 100 ns; 0 for a live stream.
  int64_t Duration() const;
  // False for a stream that a mutual exclusion leaves out: of a bit-rate group only the stream of the
  // highest bit rate plays (the first one named on a tie), of any other group the first one named.
  bool IsSelected(uint16_t number) const;
};

// The header object's size from its first kAsfHeaderPrefix bytes; 0 when they do not begin an ASF header
// object or give a size below the prefix.
uint64_t AsfHeaderSize(const uint8_t* data, size_t size);
// Walks the whole header object (size bytes from its start). False when it is damaged: a size that does
// not fit what is left, a field past its object's end, or bytes left over that make no object.
bool ParseAsfHeader(const uint8_t* data, size_t size, TAsfHeaderInfo* info);
