// Short sounds from memory: the samples of 8- and 16-bit PCM reach the sound output, a new call or none
// ends the sound that plays, and what is no PCM WAVE is refused.
#include "platform/dshow/MediaDevices.h"
#include "platform/win32/Messages.h"
#include "platform/winmm/PlaySound.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Builds small WAVE files byte by byte, plays them and compares what arrives at a recording audio
// output. Put16 and Put32 write numbers low byte first, and Wave uses them to put a 44-byte header
// before the samples. The fixture swaps in a test clock and an output that fills FRecording, which
// the tests read after a call returns. Synchronous calls allow that at once, while the last test
// drives the clock by hand to stop a sound midway.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

std::vector<uint8_t> Wave(int bits, int channels, const std::vector<uint8_t>& samples) {
  std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
  // The RIFF size counts what follows it: 4 bytes of form type, 24 of format chunk and 8 of data
  // chunk header make 36. With 8 sample bytes it is 44.
  Put32(out, static_cast<uint32_t>(36 + samples.size()));
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
  Put32(out, 16);
  // The format tag, 1 for PCM, lands at offset 20, where RefusesWhatIsNoPcmWave overwrites it.
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(channels));
  Put32(out, 8000);
  // Bytes per second, then bytes per frame: 16-bit stereo gives 32000 and 4.
  Put32(out, static_cast<uint32_t>(8000 * channels * bits / 8));
  Put16(out, static_cast<uint16_t>(channels * bits / 8));
  Put16(out, static_cast<uint16_t>(bits));
  for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
  Put32(out, static_cast<uint32_t>(samples.size()));
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

class PlaySoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FClock.SetFast(true);
    SetMediaClockSource(&FClock);
    FRecording = std::make_shared<TAudioRecording>();
    // The factory gets its own shared pointer and so does not depend on the fixture object.
    auto recording = FRecording;
    SetAudioOutputFactory([recording] { return CreateNullAudioOutput(200, recording); });
  }
  void TearDown() override {
    // Ends any sound still playing before its output factory and clock are taken away. The clock
    // is a member and must be unregistered before it is destroyed.
    PlaySoundW(nullptr, 0, SND_PURGE);
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
  }
  TTestMediaClock FClock;
  std::shared_ptr<TAudioRecording> FRecording;
};

TEST_F(PlaySoundTest, PcmSamplesReachTheOutput) {
  // 16-bit stereo: the frames as they are.
  const std::vector<uint8_t> stereo = Wave(16, 2, {0x10, 0x00, 0xF0, 0xFF, 0x00, 0x40, 0x00, 0xC0});
  ASSERT_EQ(PlaySoundW(stereo.data(), stereo.size(), SND_MEMORY | SND_SYNC), TRUE);
  EXPECT_EQ(FRecording->Channels(), 2);
  // Low byte first, F0 FF is 0xFFF0, which is -16, and 00 C0 is -16384.
  EXPECT_EQ(FRecording->Samples(), (std::vector<int16_t>{16, -16, 16384, -16384}));
  // 8-bit mono: unsigned around 128, widened.
  FRecording->Clear();
  const std::vector<uint8_t> mono = Wave(8, 1, {128, 255, 0});
  ASSERT_EQ(PlaySoundW(mono.data(), mono.size(), SND_MEMORY | SND_SYNC), TRUE);
  // Each byte becomes (value - 128) * 256, so 255 gives 32512 and 0 gives -32768.
  EXPECT_EQ(FRecording->Samples(), (std::vector<int16_t>{0, 127 * 256, -128 * 256}));
}

TEST_F(PlaySoundTest, RefusesWhatIsNoPcmWave) {
  std::vector<uint8_t> adpcm = Wave(16, 1, {0, 0, 0, 0});
  adpcm[20] = 2;  // format tag 2
  // Thirty bytes end inside the format chunk, with 10 of its 16 bytes present.
  const std::vector<uint8_t> truncated(adpcm.begin(), adpcm.begin() + 30);
  const std::vector<uint8_t> text{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'};
  for (const std::vector<uint8_t>* bytes : std::initializer_list<const std::vector<uint8_t>*>{&adpcm, &truncated, &text})
    EXPECT_EQ(PlaySoundW(bytes->data(), bytes->size(), SND_MEMORY | SND_SYNC), FALSE);
  const std::vector<uint8_t> good = Wave(16, 1, {1, 0});
  EXPECT_EQ(PlaySoundW(good.data(), good.size(), SND_SYNC), FALSE);  // only from memory
}

TEST_F(PlaySoundTest, FileNamePlaysTheFilesSamplesAndARecorderTakesEveryCall) {
  testsupport::TempDir dir;
  const QString path = dir.File(QStringLiteral("Alarm.wav"));
  const std::vector<uint8_t> mono = Wave(16, 1, {0x00, 0x01, 0xFF, 0xFF});
  testsupport::WriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(mono.data()), qsizetype(mono.size())));
  ASSERT_EQ(PlaySoundW(path, SND_FILENAME | SND_SYNC), TRUE);
  EXPECT_EQ(FRecording->Samples(), (std::vector<int16_t>{256, -1}));
  // Even an asynchronous call reports a missing file through its own result.
  EXPECT_EQ(PlaySoundW(dir.File(QStringLiteral("missing.wav")), SND_FILENAME | SND_ASYNC), FALSE);
  EXPECT_EQ(PlaySoundW(path, SND_SYNC), FALSE);  // a name needs SND_FILENAME

  std::vector<std::pair<QString, DWORD>> calls;
  // The recorder refers to the local list, so it has to be removed before the test ends.
  SetPlaySoundRecorder([&](const QString& file, DWORD flags) {
    calls.emplace_back(file, flags);
    return TRUE;
  });
  // Drops the samples of the file played above; otherwise the final check for an empty recording
  // would fail.
  FRecording->Clear();
  EXPECT_EQ(PlaySoundW(path, SND_FILENAME | SND_ASYNC), TRUE);
  EXPECT_EQ(PlaySoundW(mono.data(), mono.size(), SND_MEMORY | SND_SYNC), TRUE);
  SetPlaySoundRecorder(nullptr);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, path);
  EXPECT_EQ(calls[0].second, SND_FILENAME | SND_ASYNC);
  EXPECT_TRUE(calls[1].first.isEmpty());
  EXPECT_TRUE(FRecording->Samples().empty());  // nothing reached the output meanwhile
}

TEST_F(PlaySoundTest, NewSoundOrNoneEndsTheOneThatPlays) {
  FClock.SetFast(false);
  std::vector<uint8_t> samples(16000 * 2, 0);  // two seconds of 16-bit mono silence
  const std::vector<uint8_t> longer = Wave(16, 1, samples);
  ASSERT_EQ(PlaySoundW(longer.data(), longer.size(), SND_MEMORY | SND_ASYNC), TRUE);
  // The pauses are real time for the background playback: first to start, then to take what the
  // moved clock allows.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  FClock.AdvanceMs(100);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_EQ(PlaySoundW(nullptr, 0, 0), TRUE);  // returns once the sound has stopped
  const size_t taken = FRecording->Samples().size();
  EXPECT_GT(taken, 0u);
  // 100 ms at 8000 Hz is 800 samples, far from the 16000 of the whole sound.
  EXPECT_LT(taken, 16000u);
  // Three seconds would outlast the sound, so one that still ran would add samples here.
  FClock.AdvanceMs(3000);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(FRecording->Samples().size(), taken);
}

}  // namespace
