/*
 * Answers the platform's mixer calls by passing them to a TMasterVolume device, so that volume and
 * mute look like two controls of one speakers line. mixerOpen makes and opens the device and wraps
 * it in a handle, which the caller gives to the other calls and finally to mixerClose. A caller
 * normally asks for the line first, uses its line id to find a control, and then reads or sets
 * that control by its id. The only state shared between handles is the device factory, guarded by
 * FactoryLock.
 */
#include "platform/winmm/Mixer.h"

#include <algorithm>
#include <mutex>
#include <string>

// Defined in MixerPulse.cpp: the sound server's default sink.
std::unique_ptr<TMasterVolume> CreateServerMasterVolume();

// Owns its device; mixerOpen creates a handle only after the device has opened, so the other calls
// use the device without testing it.
struct HMIXER__ {
  std::unique_ptr<TMasterVolume> device;
};

namespace {

constexpr DWORD kSpeakersLine = 0xFFFF0000;
// Control ids start at 1, so a details record left at its default id of 0 matches neither control
// and gets MIXERR_INVALCONTROL.
constexpr DWORD kVolumeControl = 1;
constexpr DWORD kMuteControl = 2;

std::mutex FactoryLock;
// Built on first use, and empty until a factory is installed. Hold FactoryLock while using the
// reference.
TMasterVolumeFactory& Factory() {
  static TMasterVolumeFactory factory;
  return factory;
}

// Cuts the name to leave room for the terminator: a capacity of 16 takes at most 15 characters.
// The capacity must be at least 1.
void CopyName(char16_t* target, int capacity, const std::u16string& name) {
  const size_t n = std::min(name.size(), static_cast<size_t>(capacity - 1));
  std::copy_n(name.begin(), n, target);
  target[n] = u'\0';
}

}  // namespace

void SetMasterVolumeFactory(TMasterVolumeFactory factory) {
  std::lock_guard<std::mutex> lock(FactoryLock);
  // Affects later opens only; a mixer already open keeps its device.
  Factory() = std::move(factory);
}

MMRESULT mixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR, DWORD_PTR, DWORD) {
  if (mixer == nullptr) return MMSYSERR_INVALPARAM;
  *mixer = nullptr;
  if (deviceId != 0) return MMSYSERR_BADDEVICEID;
  // The factory is copied under the lock but run outside it, so a factory that itself calls
  // SetMasterVolumeFactory does not deadlock.
  TMasterVolumeFactory factory;
  {
    std::lock_guard<std::mutex> lock(FactoryLock);
    factory = Factory();
  }
  std::unique_ptr<TMasterVolume> device = factory ? factory() : CreateServerMasterVolume();
  // A device that fails to open is freed on return, without a Close call, and the caller's handle
  // stays null.
  if (device == nullptr || !device->Open()) return MMSYSERR_NODRIVER;
  *mixer = new HMIXER__{std::move(device)};
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
  if (mixer == nullptr) return MMSYSERR_INVALHANDLE;
  mixer->device->Close();
  delete mixer;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoW(HMIXEROBJ mixer, MIXERLINEW* line, DWORD flags) {
  if (mixer == nullptr) return MMSYSERR_INVALHANDLE;
  if (line == nullptr || line->cbStruct < sizeof(MIXERLINEW)) return MMSYSERR_INVALPARAM;
  // The low four bits choose the query; other flags are ignored, so 0x80000003 still asks by
  // component type.
  const DWORD query = flags & 0x0000000F;
  const bool speakers = (query == MIXER_GETLINEINFOF_COMPONENTTYPE && line->dwComponentType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) ||
                        (query == MIXER_GETLINEINFOF_DESTINATION && line->dwDestination == 0);
  if (!speakers) return MIXERR_INVALLINE;
  line->dwDestination = 0;
  line->dwSource = 0;
  line->dwLineID = kSpeakersLine;
  line->fdwLine = 1;  // active
  line->dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  line->cChannels = static_cast<DWORD>(mixer->device->Channels());
  line->cConnections = 0;
  line->cControls = 2;
  CopyName(line->szShortName, MIXER_SHORT_NAME_CHARS, u"Speakers");
  CopyName(line->szName, MIXER_LONG_NAME_CHARS, u"Speakers");
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsW(HMIXEROBJ mixer, MIXERLINECONTROLSW* controls, DWORD flags) {
  if (mixer == nullptr) return MMSYSERR_INVALHANDLE;
  if (controls == nullptr || controls->pamxctrl == nullptr || controls->cbmxctrl < sizeof(MIXERCONTROLW))
    return MMSYSERR_INVALPARAM;
  if ((flags & 0x0000000F) != MIXER_GETLINECONTROLSF_ONEBYTYPE) return MMSYSERR_INVALPARAM;
  if (controls->dwLineID != kSpeakersLine) return MIXERR_INVALLINE;
  MIXERCONTROLW& control = *controls->pamxctrl;
  // Clears what the caller's record held, which also leaves the minimum at 0 for both controls.
  control = MIXERCONTROLW();
  control.dwControlType = controls->dwControlType;
  control.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
  if (controls->dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) {
    control.dwControlID = kVolumeControl;
    control.dwMaximum = 65535;
    // Both ends count: 0 to 65535 makes 65536 steps.
    control.cSteps = 65536;
    CopyName(control.szShortName, MIXER_SHORT_NAME_CHARS, u"Volume");
    CopyName(control.szName, MIXER_LONG_NAME_CHARS, u"Master Volume");
  } else if (controls->dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE) {
    control.dwControlID = kMuteControl;
    control.dwMaximum = 1;
    control.cSteps = 2;
    CopyName(control.szShortName, MIXER_SHORT_NAME_CHARS, u"Mute");
    CopyName(control.szName, MIXER_LONG_NAME_CHARS, u"Master Mute");
  } else {
    return MIXERR_INVALCONTROL;
  }
  controls->cControls = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsW(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
  if (mixer == nullptr) return MMSYSERR_INVALHANDLE;
  if (details == nullptr || details->paDetails == nullptr || details->cbDetails < sizeof(DWORD)) return MMSYSERR_INVALPARAM;
  if (details->dwControlID == kVolumeControl) {
    // Read into a local first, so a failed read leaves the caller's value unchanged.
    uint32_t value = 0;
    if (!mixer->device->GetVolume(value)) return MMSYSERR_ERROR;
    static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue = value;
    return MMSYSERR_NOERROR;
  }
  if (details->dwControlID == kMuteControl) {
    bool muted = false;
    if (!mixer->device->GetMute(muted)) return MMSYSERR_ERROR;
    static_cast<MIXERCONTROLDETAILS_BOOLEAN*>(details->paDetails)->fValue = muted ? 1 : 0;
    return MMSYSERR_NOERROR;
  }
  return MIXERR_INVALCONTROL;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
  if (mixer == nullptr) return MMSYSERR_INVALHANDLE;
  if (details == nullptr || details->paDetails == nullptr || details->cbDetails < sizeof(DWORD)) return MMSYSERR_INVALPARAM;
  if (details->dwControlID == kVolumeControl) {
    const DWORD value = static_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue;
    // Larger values are clamped, not refused: 70000 sets 65535.
    return mixer->device->SetVolume(std::min<DWORD>(value, 65535)) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }
  if (details->dwControlID == kMuteControl) {
    const LONG value = static_cast<const MIXERCONTROLDETAILS_BOOLEAN*>(details->paDetails)->fValue;
    // Any nonzero value mutes, including -1.
    return mixer->device->SetMute(value != 0) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }
  return MIXERR_INVALCONTROL;
}
