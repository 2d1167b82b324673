// The mixer calls: the speakers line and its two controls over a stand-in device, the errors of wrong
// lines, controls and handles, and no mixer at all without a sound server.
#include "TestSupport.h"

#include "platform/winmm/Mixer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

struct TStandInState {
  uint32_t volume = 30000;
  bool muted = false;
  bool open = false;
  // Makes both reads return false although they still fill their output; writes go on succeeding.
  bool failReads = false;
};

class TStandIn : public TMasterVolume {
 public:
  // Only borrows the state, which must outlive the device; this lets a test look at it after the
  // mixer has closed.
  explicit TStandIn(TStandInState* state) : FState(state) {}
  bool Open() override { return FState->open = true; }
  void Close() override { FState->open = false; }
  bool GetVolume(uint32_t& value) override {
    value = FState->volume;
    return !FState->failReads;
  }
  bool SetVolume(uint32_t value) override {
    FState->volume = value;
    return true;
  }
  bool GetMute(bool& muted) override {
    muted = FState->muted;
    return !FState->failReads;
  }
  bool SetMute(bool muted) override {
    FState->muted = muted;
    return true;
  }

 private:
  TStandInState* FState;
};

class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds the fixture's address, so it must not stay installed once the fixture is
    // gone; TearDown replaces it.
    SetMasterVolumeFactory([this] { return std::unique_ptr<TMasterVolume>(new TStandIn(&FState)); });
  }
  void TearDown() override { SetMasterVolumeFactory({}); }

  // The speakers line's control of the type.
  static MIXERCONTROLW Control(HMIXER mixer, DWORD type, MMRESULT* result = nullptr) {
    MIXERLINEW line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    // Not an ASSERT, because gtest's fatal checks return without a value and this function returns
    // one.
    EXPECT_EQ(mixerGetLineInfoW(mixer, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    MIXERCONTROLW control;
    MIXERLINECONTROLSW controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = type;
    controls.cControls = 1;
    controls.pamxctrl = &control;
    // The outcome goes to the caller instead of being checked here, so a test can ask for a type
    // that the line lacks.
    const MMRESULT r = mixerGetLineControlsW(mixer, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    if (result != nullptr) *result = r;
    return control;
  }

  TStandInState FState;
};

TEST_F(MixerTest, SpeakersVolumeAndMuteGoToTheDevice) {
  HMIXER mixer = nullptr;
  ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
  EXPECT_TRUE(FState.open);
  const MIXERCONTROLW volume = Control(mixer, MIXERCONTROL_CONTROLTYPE_VOLUME);
  EXPECT_EQ(volume.dwMaximum, 65535u);
  EXPECT_NE(volume.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM, 0u);
  MIXERCONTROLDETAILS_UNSIGNED value;
  MIXERCONTROLDETAILS details;
  details.dwControlID = volume.dwControlID;
  details.cChannels = 1;
  details.cbDetails = sizeof(value);
  details.paDetails = &value;
  ASSERT_EQ(mixerGetControlDetailsW(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  EXPECT_EQ(value.dwValue, 30000u);
  value.dwValue = 70000;  // past the top: the device gets the top
  ASSERT_EQ(mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  // 70000 is limited, not wrapped: keeping its low 16 bits would have left 4464.
  EXPECT_EQ(FState.volume, 65535u);

  const MIXERCONTROLW mute = Control(mixer, MIXERCONTROL_CONTROLTYPE_MUTE);
  MIXERCONTROLDETAILS_BOOLEAN flag;
  flag.fValue = 1;
  // The structure is used again with cChannels still 1; id, size and buffer must change together.
  details.dwControlID = mute.dwControlID;
  details.cbDetails = sizeof(flag);
  details.paDetails = &flag;
  ASSERT_EQ(mixerSetControlDetails(mixer, &details, MIXER_SETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  EXPECT_TRUE(FState.muted);
  // Cleared first, so the 1 expected below can only come from the device.
  flag.fValue = 0;
  ASSERT_EQ(mixerGetControlDetailsW(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_NOERROR);
  EXPECT_EQ(flag.fValue, 1);
  FState.failReads = true;
  EXPECT_EQ(mixerGetControlDetailsW(mixer, &details, MIXER_GETCONTROLDETAILSF_VALUE), MMSYSERR_ERROR);
  EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
  EXPECT_FALSE(FState.open);
}

TEST_F(MixerTest, WrongDevicesLinesControlsAndHandles) {
  HMIXER mixer = nullptr;
  EXPECT_EQ(mixerOpen(&mixer, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(mixer, nullptr);
  ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
  MIXERLINEW line;
  line.dwComponentType = 0x1000;  // a source line, not a destination
  EXPECT_EQ(mixerGetLineInfoW(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MIXERR_INVALLINE);
  // Starts as MMSYSERR_NOERROR, so a lookup that left it alone would fail the check.
  MMRESULT result = 0;
  Control(mixer, 0x50030002, &result);
  EXPECT_EQ(result, MIXERR_INVALCONTROL);
  MIXERCONTROLDETAILS details;
  EXPECT_EQ(mixerGetControlDetailsW(mixer, &details, 0), MMSYSERR_INVALPARAM);
  EXPECT_EQ(mixerGetLineInfoW(nullptr, &line, 0), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(mixerClose(nullptr), MMSYSERR_INVALHANDLE);
  mixerClose(mixer);
}

TEST(Mixer, NoSoundServerMeansNoMixer) {
  testsupport::TempDir runtime;
  // Names a socket in a fresh directory where nothing listens.
  testsupport::EnvVar server("PULSE_SERVER", QStringLiteral("unix:%1/none").arg(runtime.Path()));
  testsupport::EnvVar dir("XDG_RUNTIME_DIR", runtime.Path());
  const auto started = std::chrono::steady_clock::now();
  // Starts non-null to show that a failed open clears the handle itself.
  HMIXER mixer = reinterpret_cast<HMIXER>(1);
  EXPECT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NODRIVER);
  EXPECT_EQ(mixer, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

}  // namespace
