// The audio mixer interface: the master volume and mute of the speakers line, as the program's sound bar
// works them.
//
// What it stands in for: the platform's mixer calls (open, line info by component type, line controls by
// type, control details get and set), with their structures, flag values and result codes. What it
// promises here: mixer 0 is the sound server's default sink (PulseAudio or PipeWire through libpulse); its
// destination line of component type speakers has a uniform volume control (0 to 65535) and a mute
// control. Without a sound server there is no mixer: mixerOpen fails and nothing is written anywhere.
//
// The calls talk to the server synchronously with a short time limit; any thread may call them.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

using MMRESULT = UINT;
struct HMIXER__;
using HMIXER = HMIXER__*;
using HMIXEROBJ = HMIXER__*;
using DWORD_PTR = uintptr_t;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIXERR_INVALLINE = 1024;
constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_FIRST = 0x00000000;
constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = MIXERLINE_COMPONENTTYPE_DST_FIRST + 4;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
constexpr DWORD MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
constexpr DWORD MIXERCONTROL_CONTROLF_UNIFORM = 0x00000001;

constexpr DWORD MIXER_OBJECTF_HMIXER = 0x80000000;
constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x00000000;
constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x00000003;
constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x00000002;
constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x00000000;
constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x00000000;

constexpr int MIXER_SHORT_NAME_CHARS = 16;
constexpr int MIXER_LONG_NAME_CHARS = 64;

struct MIXERLINEW {
  DWORD cbStruct = sizeof(MIXERLINEW);
  DWORD dwDestination = 0;
  DWORD dwSource = 0;
  DWORD dwLineID = 0;
  DWORD fdwLine = 0;
  DWORD_PTR dwUser = 0;
  DWORD dwComponentType = 0;
  DWORD cChannels = 0;
  DWORD cConnections = 0;
  DWORD cControls = 0;
  char16_t szShortName[MIXER_SHORT_NAME_CHARS] = {};
  char16_t szName[MIXER_LONG_NAME_CHARS] = {};
};

struct MIXERCONTROLW {
  DWORD cbStruct = sizeof(MIXERCONTROLW);
  DWORD dwControlID = 0;
  DWORD dwControlType = 0;
  DWORD fdwControl = 0;
  DWORD cMultipleItems = 0;
  char16_t szShortName[MIXER_SHORT_NAME_CHARS] = {};
  char16_t szName[MIXER_LONG_NAME_CHARS] = {};
  DWORD dwMinimum = 0;
  DWORD dwMaximum = 0;
  DWORD cSteps = 0;
};

struct MIXERLINECONTROLSW {
  DWORD cbStruct = sizeof(MIXERLINECONTROLSW);
  DWORD dwLineID = 0;
  DWORD dwControlType = 0;  // the control type asked for with MIXER_GETLINECONTROLSF_ONEBYTYPE
  DWORD cControls = 0;
  DWORD cbmxctrl = sizeof(MIXERCONTROLW);
  MIXERCONTROLW* pamxctrl = nullptr;
};

struct MIXERCONTROLDETAILS {
  DWORD cbStruct = sizeof(MIXERCONTROLDETAILS);
  DWORD dwControlID = 0;
  DWORD cChannels = 0;
  DWORD cMultipleItems = 0;
  DWORD cbDetails = 0;
  void* paDetails = nullptr;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue = 0;
};

struct MIXERCONTROLDETAILS_BOOLEAN {
  LONG fValue = 0;
};

MMRESULT mixerOpen(HMIXER* mixer, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetLineInfoW(HMIXEROBJ mixer, MIXERLINEW* line, DWORD flags);
MMRESULT mixerGetLineControlsW(HMIXEROBJ mixer, MIXERLINECONTROLSW* controls, DWORD flags);
MMRESULT mixerGetControlDetailsW(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

// The device under mixer 0: the master volume (0 to 65535) and mute of the speakers. The default talks
// to the sound server; a test installs a stand-in. Each call answers false when the device cannot.
class TMasterVolume {
 public:
  virtual ~TMasterVolume() = default;
  virtual bool Open() { return false; }
  virtual void Close() {}
  virtual int Channels() { return 2; }
  virtual bool GetVolume(uint32_t& value) { return false; }
  virtual bool SetVolume(uint32_t value) { return false; }
  virtual bool GetMute(bool& muted) { return false; }
  virtual bool SetMute(bool muted) { return false; }
};

using TMasterVolumeFactory = std::function<std::unique_ptr<TMasterVolume>()>;
// Installs the maker of the device behind mixerOpen; an empty one restores the sound server's.
void SetMasterVolumeFactory(TMasterVolumeFactory factory);
