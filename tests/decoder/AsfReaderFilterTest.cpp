// The reader filter between the program's source over a memory stream and recording sinks, on ASF clips
// that ffmpeg writes: its pins, the adapter's edges, every sample's stream, times and flags against
// ffprobe's packet list, segments, flushes and ends of stream, seeking, the stop position and the rate,
// the seeking owner, and the files it refuses.
#include "AsfSupport.h"
#include "MediaSupport.h"
#include "TestSupport.h"
#include "platform/dshow/KitFilters.h"

#include "decoder/AsfReaderFilter.h"
#include "media/GraphBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using kittest::TRecordingSink;
using kittest::TSinkEvent;
using testsupport::TClip;

namespace {

// The clip's whole file as a vector, the form SourceOf and PatchHeader take. Each call returns a
// fresh copy, so a test may change its bytes without touching another's.
std::vector<uint8_t> FileBytes(TClip clip) {
  const QByteArray bytes = testsupport::ReadFileBytes(testsupport::MediaClip(clip));
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A memory stream whose reads never find their data: the source answers that it is not there yet.
class TPendingStream : public TMemoryStream {
 public:
  // Only the read is replaced, so a size set on the stream still counts:
  // ReaderThatNeverReportsTimesOut gives it 4096 bytes, and the source stands over a file of that
  // length whose bytes never arrive.
  int64_t Read(void*, int64_t) override { return -1; }
};

// The program's source over a stream: one output pin "Output" offering Stream/Asf.
CComPtr<IBaseFilter> MakeSource(std::unique_ptr<TStream> stream) {
  CMediaType mt(MEDIATYPE_Stream);
  mt.SetSubtype(MEDIASUBTYPE_Asf);
  HRESULT hr = S_OK;
  // release() ends the unique_ptr's ownership here; from now on the stream belongs to the
  // CFileStream under the reader, and nothing in the tests may delete it.
  auto* reader = new CFileReader(new CFileStream(stream.release(), true), mt, &hr);
  return CComPtr<IBaseFilter>(static_cast<IBaseFilter*>(reader));
}

CComPtr<IBaseFilter> SourceOf(const std::vector<uint8_t>& bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  // An empty vector may have a null data(), so the write is left out and the source stands over a
  // stream of length 0, as the "empty" damaged file needs.
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Writing left the position at the end; the source gets the stream at its first byte.
  stream->SetPosition(0);
  return MakeSource(std::move(stream));
}

// GetFilterPin hands over a reference, which Adopt takes without adding another. Past the last pin
// the result is empty, and the loops in TearDown, PinCount and ConnectSinks end on that.
CComPtr<IPin> PinOf(IBaseFilter* filter, int index) { return CComPtr<IPin>::Adopt(GetFilterPin(filter, index)); }

std::u16string NameOf(IPin* pin) {
  PIN_INFO info{};
  pin->QueryPinInfo(&info);
  // QueryPinInfo puts a reference to the owning filter into the structure; without this release
  // the filter would outlive the test.
  SafeRelease(info.pFilter);
  return info.achName;
}

// The events of one kind, in order.
std::vector<TSinkEvent> OfKind(const std::vector<TSinkEvent>& events, TSinkEvent::Kind kind) {
  std::vector<TSinkEvent> out;
  std::copy_if(events.begin(), events.end(), std::back_inserter(out), [&](const TSinkEvent& e) { return e.kind == kind; });
  return out;
}

class AsfReaderFilterTest : public ::testing::Test {
 protected:
  // Undoes a connection step by step: streaming ends, the pins part, then the objects go. The
  // tests that loop over cases also call it between them, so it leaves the members empty, and the
  // framework's own call afterwards finds nothing to do.
  void TearDown() override {
    if (FFilter) FFilter->Stop();
    for (auto& sink : FSinks) sink->Stop();
    // Each end of a connection keeps its own reference to the other, so both the sinks' inputs and
    // the filter's outputs have to be disconnected.
    for (auto& sink : FSinks) sink->Input()->Disconnect();
    if (FFilter) {
      // Index 0 is the input, so the outputs start at 1; the loop stops at the first index without
      // a pin, and the input is disconnected last.
      for (int i = 1; auto pin = PinOf(FFilter.Get(), i); ++i) pin->Disconnect();
      PinOf(FFilter.Get(), 0)->Disconnect();
    }
    if (FSource) PinOf(FSource.Get(), 0)->Disconnect();
    FSinks.clear();
    FFilter.Reset();
    FSource.Reset();
  }

  // The source over the bytes connected to a new filter's input; the connection's result.
  HRESULT Connect(const std::vector<uint8_t>& bytes) { return ConnectSource(SourceOf(bytes)); }
  // Both filters are stored before the pins are joined, so after a refused connection a test can
  // still count the pins of FFilter and ask its input for a peer.
  HRESULT ConnectSource(CComPtr<IBaseFilter> source) {
    FSource = std::move(source);
    // The cast goes down to the concrete class first and from there to IBaseFilter. With several
    // base classes the two addresses can differ, and the compiler can only adjust the pointer when
    // it knows the full type.
    FFilter = CComPtr<IBaseFilter>(static_cast<IBaseFilter*>(static_cast<CAsfReaderFilter*>(CAsfReaderFilter::CreateInstance(nullptr, nullptr))));
    // The null media type leaves the choice to the pins, which agree on the Stream/Asf type the
    // source offers.
    return PinOf(FSource.Get(), 0)->Connect(PinOf(FFilter.Get(), 0).Get(), nullptr);
  }
  // Counts the input too: 1 for a filter that opened no stream, 3 for a file with one video and
  // one audio stream.
  int PinCount() {
    int count = 0;
    while (PinOf(FFilter.Get(), count)) ++count;
    return count;
  }
  // Output n is the filter's pin n + 1, because pin 0 is the input; an n past the last stream
  // gives an empty pointer.
  CComPtr<IPin> Output(int n) { return PinOf(FFilter.Get(), n + 1); }
  CComPtr<IMediaSeeking> Seeking(int n) { return Output(n).As<IMediaSeeking>(IID_IMediaSeeking); }

  // A recording sink behind every output pin.
  void ConnectSinks() {
    for (int n = 0; Output(n); ++n) {
      CMediaType mt;
      CComPtr<IEnumMediaTypes> types;
      Output(n)->EnumMediaTypes(types.Receive());
      AM_MEDIA_TYPE* offered = nullptr;
      ASSERT_EQ(types->Next(1, &offered, nullptr), S_OK);
      // The type is copied before DeleteMediaType frees the offered one together with its format
      // block; the sink below is made for the copy's major type.
      mt = *offered;
      DeleteMediaType(offered);
      auto sink = CComPtr<TRecordingSink>(new TRecordingSink(mt.majortype));
      ASSERT_EQ(Output(n)->Connect(sink->Input(), nullptr), S_OK) << n;
      // Sinks are added in pin order, so FSinks[n] stands behind Output(n). The tests use one
      // index for the pin, the sink and the probe's stream.
      FSinks.push_back(sink);
    }
  }
  // The sinks are paused before the filter, so that they are ready to take samples when the filter
  // starts to send them.
  void Pause() {
    for (auto& sink : FSinks) sink->Pause();
    ASSERT_EQ(FFilter->Pause(), S_OK);
  }
  // Stops the streaming but keeps the connections and the recorded events, which
  // StopPositionEndsEveryStreamOnce reads afterwards.
  void StopAll() {
    for (auto& sink : FSinks) sink->Stop();
    FFilter->Stop();
  }
  // The events of the sink once the count came (10 s at most).
  std::vector<TSinkEvent> WaitFor(size_t sink, size_t count) { return FSinks[sink]->WaitForEvents(count); }
  // Waits for the sink's n-th end of stream (from 1).
  std::vector<TSinkEvent> WaitForEnd(size_t sink, size_t n) {
    // Asks for one more event each round until n ends of stream are among them. Fewer events than
    // asked for means the wait ran out, and the loop returns what there is instead of going on for
    // ever; the caller's checks then fail on the short list.
    for (size_t count = 1;; ++count) {
      const auto events = WaitFor(sink, count);
      if (events.size() < count || OfKind(events, TSinkEvent::EndOfStream).size() >= n) return events;
    }
  }

  // May be set without FFilter, as in AdapterEdges, so TearDown checks the two separately.
  CComPtr<IBaseFilter> FSource;
  CComPtr<IBaseFilter> FFilter;
  std::vector<CComPtr<TRecordingSink>> FSinks;
};

// The probe's packets of the clip, per stream index.
std::map<int, std::vector<testsupport::TProbePacket>> ProbeByStream(TClip clip) {
  std::map<int, std::vector<testsupport::TProbePacket>> streams;
  // Packets keep the probe's order within their stream, so the i-th packet can be compared with
  // the i-th sample of the sink at the same index.
  for (const auto& packet : testsupport::ProbePackets(testsupport::MediaClip(clip))) streams[packet.stream].push_back(packet);
  return streams;
}

TEST_F(AsfReaderFilterTest, OpensOnePinPerStreamInStreamNumberOrderNamedAfterIt) {
  using namespace asftest;
  // ffmpeg's file as it is, and with stream names and maximum object sizes added to its header.
  const std::vector<uint8_t> plain = FileBytes(TClip::Wmv);
  // The properties name stream 2 before stream 1, so the expected order of the pins can only come
  // from the stream numbers. The sizes 5000 and 40000 come back below as the buffer sizes.
  const std::vector<uint8_t> named = PatchHeader(
      plain, {}, {ExtendedStreamProperties(2, 5000, 0, 0, {u"Sonido"}), ExtendedStreamProperties(1, 40000, 0, 0, {u"Imagen"})});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::u16string names[2];
    // Expected bytes per buffer, video then audio. Without a maximum object size in the header
    // these are 64 * 48 * 4 = 12288 and 64 * 1024 = 65536.
    LONG bufferSizes[2];
  } cases[] = {
      {"plain", plain, {u"Stream 1", u"Stream 2"}, {64 * 48 * 4, 64 * 1024}},
      {"named", named, {u"Imagen", u"Sonido"}, {40000, 5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Connect(c.bytes), S_OK);
    ASSERT_EQ(PinCount(), 3);
    EXPECT_EQ(NameOf(PinOf(FFilter.Get(), 0).Get()), u"Input");
    const GUID majors[] = {MEDIATYPE_Video, MEDIATYPE_Audio};
    const GUID subtypes[] = {FourCCGuid(MakeFourCC('W', 'M', 'V', '2')), FourCCGuid(0x161)};
    for (int n = 0; n < 2; ++n) {
      EXPECT_TRUE(NameOf(Output(n).Get()) == c.names[n]) << n;
      // Starts with the wrong answer, so a QueryDirection that writes nothing fails the check.
      PIN_DIRECTION direction = PINDIR_INPUT;
      Output(n)->QueryDirection(&direction);
      EXPECT_EQ(direction, PINDIR_OUTPUT);
    }
    ConnectSinks();
    for (int n = 0; n < 2; ++n) {
      AM_MEDIA_TYPE mt{};
      ASSERT_EQ(Output(n)->ConnectionMediaType(&mt), S_OK);
      EXPECT_TRUE(IsEqualGUID(mt.majortype, majors[n]));
      EXPECT_TRUE(IsEqualGUID(mt.subtype, subtypes[n]));
      // The codec's extra data follows the format structure.
      EXPECT_GT(mt.cbFormat, n == 0 ? sizeof(VIDEOINFOHEADER) : sizeof(WAVEFORMATEX));
      // Frees only the format block, because the structure itself lives on the stack;
      // DeleteMediaType in ConnectSinks frees both.
      FreeMediaType(mt);
      // 200 buffers of the stream's largest sample, made only as they are needed.
      CComPtr<IMemAllocator> allocator;
      ASSERT_EQ(FSinks[static_cast<size_t>(n)]->Input()->GetAllocator(allocator.Receive()), S_OK);
      ALLOCATOR_PROPERTIES props{};
      allocator->GetProperties(&props);
      EXPECT_EQ(props.cBuffers, 200);
      EXPECT_EQ(props.cbBuffer, c.bufferSizes[n]);
    }
    Pause();
    for (size_t n = 0; n < 2; ++n) WaitForEnd(n, 1);
    // No more buffers were made than samples went out.
    for (size_t n = 0; n < 2; ++n) {
      CComPtr<IMemAllocator> allocator;
      FSinks[n]->Input()->GetAllocator(allocator.Receive());
      const size_t samples = OfKind(FSinks[n]->Events(), TSinkEvent::Sample).size();
      EXPECT_LE(static_cast<size_t>(static_cast<CBaseAllocator*>(allocator.Get())->Allocated()), samples) << n;
      // Keeps the check above meaningful: with 300 samples, 200 buffers made in advance would also
      // be no more than the samples.
      EXPECT_LT(samples, 200u);
    }
    // The next case puts new filters into the same members, so the old ones must be stopped and
    // disconnected first.
    TearDown();
  }
}

TEST_F(AsfReaderFilterTest, DeselectedStreamOfABitrateGroupGetsNoPin) {
  using namespace asftest;
  // Streams 1 and 2 exclude each other by bitrate, and of the two the one with 400000 is kept over
  // the one with 100000. Stream 3 is outside the group and stays, which makes two outputs and the
  // input.
  const std::vector<uint8_t> grouped = PatchHeader(
      FileBytes(TClip::WmvTwoRates),
      {Bitrates({{1, 100000}, {2, 400000}, {3, 128000}}), MutualExclusion(ASF_Mutex_Bitrate, {1, 2})}, {});
  ASSERT_EQ(Connect(grouped), S_OK);
  ASSERT_EQ(PinCount(), 3);
  // The pins close up while the names keep the file's numbers: Output(0) is stream 2 here.
  EXPECT_EQ(NameOf(Output(0).Get()), u"Stream 2");
  EXPECT_EQ(NameOf(Output(1).Get()), u"Stream 3");
}

TEST_F(AsfReaderFilterTest, PeerWithoutAsyncReaderIsRefusedBeforeAnyReaderExists) {
  // A source pin that offers Stream/Asf but no IAsyncReader.
  class TPlainPin : public CBasePin {
   public:
    TPlainPin(CBaseFilter* filter, CCritSec* lock) : CBasePin(u"plain", filter, lock, nullptr, u"Out", PINDIR_OUTPUT) {}
    HRESULT CheckMediaType(const CMediaType* mt) override {
      return IsEqualGUID(mt->subtype, MEDIASUBTYPE_Asf) ? S_OK : S_FALSE;
    }
    // Offers a single type, at position 0; the success code VFW_S_NO_MORE_ITEMS ends the
    // enumeration.
    HRESULT GetMediaType(int position, CMediaType* mt) override {
      if (position != 0) return VFW_S_NO_MORE_ITEMS;
      *mt = kittest::MakeType(MEDIATYPE_Stream, MEDIASUBTYPE_Asf);
      return S_OK;
    }
    // No data flows in this test, so a flush has nothing to discard.
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
  };
  class TPlainSource : public CBaseFilter {
   public:
    TPlainSource() : CBaseFilter(u"plain source", nullptr, &FLock, kittest::CLSID_TestSource), FPin(this, &FLock) {}
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &FPin : nullptr; }

   private:
    // Declared before FPin, which is given its address, so the lock is built first and destroyed
    // last.
    CCritSec FLock;
    TPlainPin FPin;
  };
  // Compared with the count after the attempt and not with 0, because tests run earlier in the
  // same process may have made readers.
  const LONG readers = WMReadersCreated();
  EXPECT_EQ(ConnectSource(CComPtr<IBaseFilter>(new TPlainSource())), E_NOINTERFACE);
  EXPECT_EQ(WMReadersCreated(), readers);
  EXPECT_EQ(PinCount(), 1);
}

TEST_F(AsfReaderFilterTest, AdapterEdges) {
  // The adapter over the source's IAsyncReader on ten bytes 0..9.
  std::vector<uint8_t> ten(10);
  for (uint8_t i = 0; i < 10; ++i) ten[i] = i;
  // Kept in the fixture's member so that TearDown releases it; no reader filter is made here.
  FSource = SourceOf(ten);
  CComPtr<IAsyncReader> reader = PinOf(FSource.Get(), 0).As<IAsyncReader>(IID_IAsyncReader);
  ASSERT_TRUE(reader);
  struct Case {
    const char* what;
    int64_t move;
    DWORD origin;
    HRESULT seek;
    // Looked at only where the seek succeeds. The refused one leaves the stream at 0, so its two
    // bytes are 0 and 1. A seek to -1 is accepted and wraps round to UINT64_MAX, from where
    // nothing can be read.
    uint64_t position;
    ULONG count;
    // The bytes expected, which may be fewer than count: from 8, four are asked for and 8 and 9
    // come. A short or empty read still answers S_OK.
    std::vector<uint8_t> read;
  } cases[] = {
      {"inside", 2, STREAM_SEEK_SET, S_OK, 2, 3, {2, 3, 4}},
      {"straddling the end", 8, STREAM_SEEK_SET, S_OK, 8, 4, {8, 9}},
      {"past the end", 20, STREAM_SEEK_SET, S_OK, 20, 4, {}},
      {"from the end with 0", 0, STREAM_SEEK_END, S_OK, 10, 4, {}},
      {"from the end, back", -3, STREAM_SEEK_END, S_OK, 7, 5, {7, 8, 9}},
      {"before 0", -1, STREAM_SEEK_SET, S_OK, UINT64_MAX, 4, {}},
      {"a bad origin", 1, 3, E_INVALIDARG, 0, 2, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAsyncReaderStream stream(reader.Get(), 0);
    // The object lives on the stack. This extra reference keeps its count above zero when others
    // add and release theirs, so it never tries to delete itself.
    stream.NonDelegatingAddRef();
    uint64_t position = 12345;
    EXPECT_EQ(stream.Seek(c.move, c.origin, &position), c.seek);
    if (c.seek == S_OK) {
      EXPECT_EQ(position, c.position);
    }
    std::vector<uint8_t> buffer(c.count, 0xEE);
    ULONG read = 99;
    EXPECT_EQ(stream.Read(buffer.data(), c.count, &read), S_OK);
    // Cut to the length the stream reported. A read that left the count at 99 would make the
    // buffer longer than any expected result.
    buffer.resize(read);
    EXPECT_EQ(buffer, c.read);
    // The position moves by what was read, and a clone reads on from the same place.
    CComPtr<IStream> clone;
    ASSERT_EQ(stream.Clone(clone.Receive()), S_OK);
    uint64_t here = 0;
    // A move by 0 from the current place only reports the position.
    clone->Seek(0, STREAM_SEEK_CUR, &here);
    // For "inside" that is 2 + 3 = 5, for "straddling the end" 8 + 2 = 10, and after the refused
    // seek 0 + 2 = 2.
    EXPECT_EQ(here, (c.seek == S_OK ? c.position : 0) + read);
    STATSTG stat;
    ASSERT_EQ(stream.Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.type, STGTY_STREAM);
    EXPECT_EQ(stat.cbSize, 10u);
    EXPECT_EQ(stat.pwcsName, nullptr);
    EXPECT_EQ(stream.Write(buffer.data(), 1, nullptr), E_NOTIMPL);
  }
}

TEST_F(AsfReaderFilterTest, SamplesCarryTheProbesStreamsTimesAndKeyFrames) {
  for (TClip clip : {TClip::Wmv, TClip::Wma, TClip::Wmv1}) {
    SCOPED_TRACE(testsupport::ClipExtension(clip).toStdString() + " " + std::to_string(static_cast<int>(clip)));
    ASSERT_EQ(Connect(FileBytes(clip)), S_OK);
    ConnectSinks();
    Pause();
    const auto probe = ProbeByStream(clip);
    // Must hold before the loop, which uses the probe's stream index to pick a sink.
    ASSERT_EQ(probe.size(), FSinks.size());
    for (const auto& [index, packets] : probe) {
      SCOPED_TRACE(index);
      // Stream numbers count from 1 in ffmpeg's files: the pins stand in the probe's stream order.
      const auto events = WaitForEnd(static_cast<size_t>(index), 1);
      // One segment in front and one end of stream behind the samples, so packet i is event i + 1.
      ASSERT_EQ(events.size(), packets.size() + 2);
      EXPECT_EQ(events.front().kind, TSinkEvent::Segment);
      EXPECT_EQ(events.front().start, 0);
      EXPECT_EQ(events.front().stop, MAXLONGLONG);
      EXPECT_EQ(events.front().rate, 1.0);
      EXPECT_EQ(events.back().kind, TSinkEvent::EndOfStream);
      // The Wma clip's stream 0 is sound, so the index alone does not tell pictures from sound.
      const bool video = clip != TClip::Wma && index == 0;
      for (size_t i = 0; i < packets.size(); ++i) {
        const TSinkEvent& sample = events[i + 1];
        SCOPED_TRACE(i);
        ASSERT_EQ(sample.kind, TSinkEvent::Sample);
        ASSERT_TRUE(sample.timed);
        EXPECT_EQ(sample.start, packets[i].time);
        // Pictures carry no duration in the file (ffprobe's comes from the rate it measures).
        EXPECT_EQ(sample.stop, packets[i].time + (video ? 0 : packets[i].duration));
        EXPECT_EQ(sample.sync, packets[i].key);
        EXPECT_EQ(sample.discontinuity, i == 0);
        // The sound's first packet stands before the file's start: preroll.
        EXPECT_EQ(sample.preroll, packets[i].time < 0);
        EXPECT_FALSE(sample.data.empty());
      }
    }
    TearDown();
  }
}

TEST_F(AsfReaderFilterTest, SeekWhilePausedFlushesAndStartsANewSegment) {
  ASSERT_EQ(Connect(FileBytes(TClip::Wmv)), S_OK);
  ConnectSinks();
  Pause();
  // Both streams must have run out before the events are counted; a sample of the first run
  // arriving later would be taken for one after the seek.
  for (size_t n = 0; n < 2; ++n) WaitForEnd(n, 1);
  const size_t before[] = {FSinks[0]->Events().size(), FSinks[1]->Events().size()};
  LONGLONG at = UNITS;
  // Asked of the first pin only, yet both sinks must see the flush and the new segment.
  ASSERT_EQ(Seeking(0)->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  const auto probe = ProbeByStream(TClip::Wmv);
  for (size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    // The first run's end is still in the list, so the second one marks the end of the run after
    // the seek.
    const auto all = WaitForEnd(n, 2);
    const std::vector<TSinkEvent> events(all.begin() + static_cast<std::ptrdiff_t>(before[n]), all.end());
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[0].kind, TSinkEvent::BeginFlush);
    EXPECT_EQ(events[1].kind, TSinkEvent::EndFlush);
    EXPECT_EQ(events[2].kind, TSinkEvent::Segment);
    EXPECT_EQ(events[2].start, UNITS);
    EXPECT_EQ(events[2].stop, MAXLONGLONG);
    EXPECT_EQ(events.back().kind, TSinkEvent::EndOfStream);
    const std::vector<TSinkEvent> samples = OfKind(events, TSinkEvent::Sample);
    // The reader goes back to a key frame before the start; the samples are the probe's from there on,
    // counted from the new start, those before it preroll.
    const auto& packets = probe.at(static_cast<int>(n));
    ASSERT_FALSE(samples.empty());
    ASSERT_LE(samples.size(), packets.size());
    // The samples are the tail of the packet list. With 20 packets and 15 samples, from is 5 and
    // sample 0 is compared with packet 5; the check above keeps the subtraction from wrapping
    // below 0.
    const size_t from = packets.size() - samples.size();
    EXPECT_LE(packets[from].time, UNITS);
    if (n == 0) {
      EXPECT_TRUE(samples.front().sync);
    }
    EXPECT_TRUE(samples.front().discontinuity);
    for (size_t i = 0; i < samples.size(); ++i) {
      SCOPED_TRACE(i);
      // Times count from the new start of 10000000 units: a packet at 9000000 arrives as -1000000
      // and is preroll, one at 12000000 arrives as 2000000 and is not.
      EXPECT_EQ(samples[i].start, packets[from + i].time - UNITS);
      EXPECT_EQ(samples[i].preroll, packets[from + i].time < UNITS);
    }
  }
}

TEST_F(AsfReaderFilterTest, StopPositionEndsEveryStreamOnce) {
  ASSERT_EQ(Connect(FileBytes(TClip::Wmv)), S_OK);
  ConnectSinks();
  LONGLONG stop = UNITS / 2;
  // Set before the filter runs, so the first segment already carries the stop and no flush comes
  // before it.
  ASSERT_EQ(Seeking(0)->SetPositions(nullptr, AM_SEEKING_NoPositioning, &stop, AM_SEEKING_AbsolutePositioning), S_OK);
  Pause();
  for (size_t n = 0; n < 2; ++n) WaitForEnd(n, 1);
  // The reader stopped and its queues are gone: nothing more can come.
  StopAll();
  const auto probe = ProbeByStream(TClip::Wmv);
  for (size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const auto events = FSinks[n]->Events();
    EXPECT_EQ(OfKind(events, TSinkEvent::EndOfStream).size(), 1u);
    EXPECT_EQ(events.front().stop, UNITS / 2);
    // The reader ran one clock step, a second of the file, before the stop was seen.
    const auto samples = OfKind(events, TSinkEvent::Sample);
    ASSERT_FALSE(samples.empty());
    EXPECT_LE(samples.back().start, UNITS);
    EXPECT_GT(samples.back().start, UNITS / 2);
  }
}

TEST_F(AsfReaderFilterTest, HalfRateStartsTheReaderAtItsSlowestAndDoublesTheTimes) {
  ASSERT_EQ(Connect(FileBytes(TClip::Wmv)), S_OK);
  ConnectSinks();
  // Set on the second pin and read back from the first: the rate belongs to the filter and holds
  // for both streams.
  ASSERT_EQ(Seeking(1)->SetRate(0.5), S_OK);
  double rate = 0;
  Seeking(0)->GetRate(&rate);
  EXPECT_EQ(rate, 0.5);
  Pause();
  const auto probe = ProbeByStream(TClip::Wmv);
  for (size_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const auto events = WaitForEnd(n, 1);
    EXPECT_EQ(events.front().rate, 0.5);
    const auto samples = OfKind(events, TSinkEvent::Sample);
    const auto& packets = probe.at(static_cast<int>(n));
    ASSERT_EQ(samples.size(), packets.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      // At rate 0.5 a packet at 10000000 is due at 20000000.
      EXPECT_EQ(samples[i].start, 2 * packets[i].time) << i;
      // Before the start at any rate.
      EXPECT_EQ(samples[i].preroll, packets[i].time < 0) << i;
    }
  }
}

TEST_F(AsfReaderFilterTest, OnlyTheFirstPinAskedSeeks) {
  ASSERT_EQ(Connect(FileBytes(TClip::Wmv)), S_OK);
  LONGLONG first = UNITS / 4;
  ASSERT_EQ(Seeking(0)->SetPositions(&first, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  LONGLONG second = UNITS;
  // The first pin owns the seeking by now. The other pin's requests are answered with S_OK but
  // change nothing, as the unchanged position and rate below show; only SetTimeFormat tells it no.
  EXPECT_EQ(Seeking(1)->SetPositions(&second, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  EXPECT_EQ(Seeking(1)->SetRate(2.0), S_OK);
  const GUID mediaTime = TIME_FORMAT_MEDIA_TIME;
  EXPECT_EQ(Seeking(1)->SetTimeFormat(&mediaTime), E_NOTIMPL);
  for (int n = 0; n < 2; ++n) {
    LONGLONG current = -1;
    LONGLONG stop = -1;
    LONGLONG duration = -1;
    double rate = 0;
    ASSERT_EQ(Seeking(n)->GetPositions(&current, &stop), S_OK);
    Seeking(n)->GetDuration(&duration);
    Seeking(n)->GetRate(&rate);
    EXPECT_EQ(current, UNITS / 4) << n;
    // No stop was set, so the filter reports the end of the file.
    EXPECT_EQ(stop, duration) << n;
    EXPECT_EQ(rate, 1.0) << n;
    EXPECT_GT(duration, 0) << n;
    EXPECT_EQ(Seeking(n)->GetCurrentPosition(&current), E_NOTIMPL) << n;
    DWORD caps = 0;
    Seeking(n)->GetCapabilities(&caps);
    EXPECT_EQ(caps, 55u);
  }
  // The owner gives up; the other pin may take over.
  const GUID none = TIME_FORMAT_NONE;
  // TIME_FORMAT_NONE from the owner gives the seeking up; the second pin then claims it with a
  // format that was refused a moment ago.
  EXPECT_EQ(Seeking(0)->SetTimeFormat(&none), S_OK);
  EXPECT_EQ(Seeking(1)->SetTimeFormat(&mediaTime), S_OK);
  EXPECT_EQ(Seeking(1)->SetPositions(&second, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  LONGLONG current = -1;
  Seeking(0)->GetPositions(&current, nullptr);
  EXPECT_EQ(current, UNITS);
  // Relative positioning of both ends, and neither.
  LONGLONG back = -UNITS / 2;
  LONGLONG length = UNITS / 10;
  // The start moves from 10000000 by -5000000 to 5000000. The incremental stop counts from that
  // new start, not from the old one: 5000000 + 1000000 = 6000000.
  ASSERT_EQ(Seeking(1)->SetPositions(&back, AM_SEEKING_RelativePositioning, &length, AM_SEEKING_IncrementalPositioning), S_OK);
  LONGLONG stop = -1;
  Seeking(1)->GetPositions(&current, &stop);
  EXPECT_EQ(current, UNITS / 2);
  EXPECT_EQ(stop, UNITS / 2 + UNITS / 10);
  EXPECT_EQ(Seeking(1)->SetPositions(nullptr, AM_SEEKING_NoPositioning, nullptr, AM_SEEKING_NoPositioning), S_FALSE);
}

TEST_F(AsfReaderFilterTest, DamagedFilesAreRefusedWithoutACrash) {
  using namespace asftest;
  const std::vector<uint8_t> good = FileBytes(TClip::Wmv);
  std::vector<uint8_t> garbled(good.size());
  uint32_t seed = 12345;
  // A generator with a fixed seed, so the garbled file is the same on each run; the shift takes a
  // byte from the middle of the state.
  for (uint8_t& b : garbled) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
  std::vector<uint8_t> badObject = good;
  // The header object takes 30 bytes and the first object follows it, with its 64-bit size behind
  // a 16-byte GUID, at 46. It is set to twice the header's own size, which stands at 16.
  PutU64(badObject, 30 + 16, GetU64(badObject, 16) * 2);  // the first object runs past the header
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"the header cut in half", std::vector<uint8_t>(good.begin(), good.begin() + 400)},
      {"garbled bytes", garbled},
      {"an object past the header", badObject},
      {"a header with no streams", Header({FileProperties(20000000, 0)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(FAILED(Connect(c.bytes)));
    // A refused file leaves no output pins behind, and the input is free again, so only the input
    // is counted.
    EXPECT_EQ(PinCount(), 1);
    CComPtr<IPin> peer;
    EXPECT_EQ(PinOf(FFilter.Get(), 0)->ConnectedTo(peer.Receive()), VFW_E_NOT_CONNECTED);
    TearDown();
  }
}

TEST_F(AsfReaderFilterTest, ReaderThatNeverReportsTimesOut) {
  // The timeout belongs to the class and so to filters made later too; it is shortened for this
  // test and put back after the connection attempt.
  CAsfReaderFilter::SetHandShakeTimeout(200);
  auto stream = std::make_unique<TPendingStream>();
  stream->SetSize(4096);
  EXPECT_EQ(ConnectSource(MakeSource(std::move(stream))), VFW_E_TIMEOUT);
  CAsfReaderFilter::SetHandShakeTimeout(10000);
  EXPECT_EQ(PinCount(), 1);
}

}  // namespace
