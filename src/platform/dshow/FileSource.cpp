// The source that RenderFile puts in: a file read through FFmpeg's "file:" protocol and nothing else (the
// protocol list allows only "file"), so a name such as "concat:..." or "http:..." is a file name like any
// other and opens nothing unless such a file exists. The subtype it offers comes from a probe of the
// file's first bytes.
#include "platform/dshow/AsyncReader.h"
#include "platform/dshow/AvFormats.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/Filters.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

class TFileProtocolStream : public CAsyncStream {
 public:
  explicit TFileProtocolStream(AVIOContext* io) : FIo(io), FSize(avio_size(io)) {}
  ~TFileProtocolStream() override { avio_closep(&FIo); }

  HRESULT SetPointer(LONGLONG position) override {
    return avio_seek(FIo, position, SEEK_SET) == position ? S_OK : E_FAIL;
  }
  HRESULT Read(BYTE* buffer, DWORD count, BOOL, DWORD* bytesRead) override {
    *bytesRead = 0;
    DWORD done = 0;
    while (done < count) {
      const int n = avio_read(FIo, buffer + done, static_cast<int>(count - done));
      if (n == AVERROR_EOF || n == 0) break;
      if (n < 0) return E_FAIL;
      done += static_cast<DWORD>(n);
    }
    *bytesRead = done;
    return S_OK;
  }
  LONGLONG Size(LONGLONG* available) override {
    if (available != nullptr) *available = FSize;
    return FSize;
  }
  DWORD Alignment() override { return 1; }
  void Lock() override { FLock.lock(); }
  void Unlock() override { FLock.unlock(); }

 private:
  AVIOContext* FIo;
  LONGLONG FSize;
  std::mutex FLock;
};

GUID SubtypeOfFormat(const char* name) {
  const std::string format = name != nullptr ? name : "";
  if (format == "avi") return MEDIASUBTYPE_Avi;
  if (format == "wav") return MEDIASUBTYPE_WAVE;
  if (format == "mp3") return MEDIASUBTYPE_MPEG1Audio;
  if (format == "flv") return MEDIASUBTYPE_Flv;
  if (format == "mpeg") return MEDIASUBTYPE_MPEG1System;
  if (format == "mpegvideo") return MEDIASUBTYPE_MPEG1Video;
  if (format == "asf") return MEDIASUBTYPE_Asf;
  return GUID_NULL;
}

class CFileSource : public CAsyncReader {
 public:
  CFileSource(TFileProtocolStream* stream, const GUID& subtype)
      : CAsyncReader(u"File Source", nullptr, stream, nullptr, CLSID_AsyncFileSource) {
    m_mt.SetType(MEDIATYPE_Stream);
    m_mt.SetSubtype(subtype);
    m_mt.SetFormatType(FORMAT_None);
  }
};

}  // namespace

HRESULT CreateFileSource(const std::u16string& path, IBaseFilter** filter) {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  if (path.empty()) return VFW_E_NOT_FOUND;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVIOContext* io = nullptr;
  const std::string url = "file:" + Utf8FromUtf16(path);
  const int opened = avio_open2(&io, url.c_str(), AVIO_FLAG_READ, nullptr, &options);
  av_dict_free(&options);
  if (opened < 0 || io == nullptr) return VFW_E_NOT_FOUND;
  if (avio_size(io) <= 0) {
    avio_closep(&io);
    return VFW_E_FILE_TOO_SHORT;
  }

  // What the first bytes look like decides which splitter the stream offers itself to.
  std::vector<uint8_t> head(64 * 1024 + AVPROBE_PADDING_SIZE, 0);
  const int read = avio_read(io, head.data(), 64 * 1024);
  avio_seek(io, 0, SEEK_SET);
  AVProbeData probe{};
  const std::string filename = Utf8FromUtf16(path);
  probe.filename = filename.c_str();
  probe.buf = head.data();
  probe.buf_size = read > 0 ? read : 0;
  const AVInputFormat* format = av_probe_input_format(&probe, 1);
  const GUID subtype = SubtypeOfFormat(format != nullptr ? format->name : nullptr);

  auto* source = new CFileSource(new TFileProtocolStream(io), subtype);
  *filter = source;
  source->AddRef();
  return S_OK;
}
