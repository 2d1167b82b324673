/*
 * Opens the book window's drop-down bars and runs the mixer controls of the sound bar.
 * RegisterToolBarCommands ties four book commands to handlers; each makes a fresh bar through
 * OpenBar, and ShowToolBar gives it parent, opener and anchor before showing it. The find, insert
 * and zoom bars take their buttons from constant tables, and their handlers then switch single
 * buttons by the book's settings or zoom. The sound bar builds its own controls and keeps one
 * mixer handle and line for its lifetime; reads and writes of volume and mute go through
 * ReadControl and WriteControl, and UpdateButtons brings the controls in line with the result.
 */
#include "shell/WndToolPopups.h"

#include "common/ActionBase.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTrackBar.h"
#include "shell/BookSettings.h"
#include "shell/WndContent.h"
#include "shell/WndLibro.h"

#include <limits>

namespace {

// One table row. The UTF-16 literals let the tables be constexpr; they become QString only when
// the buttons are added.
struct TBarButton {
  const char16_t* hint;
  const char16_t* image;
  int32_t command;
};

// N is deduced from the table, so a row can be added without changing a count. The x is the
// caller's own, passed by reference through every AddButtonAt call.
template <size_t N>
void AddAll(TWndToolBar* bar, int& x, int y, const TBarButton (&buttons)[N]) {
  for (const TBarButton& b : buttons)
    bar->AddButtonAt(x, y, QString::fromUtf16(b.hint), QString::fromUtf16(b.image), b.command);
}

// The command numbers must match those that RegisterToolBarCommands passes to SetButtonState, as
// buttons are found there by number alone.
constexpr TBarButton kFindButtons[] = {
    {u"BtnFindPage", u"BtnBuscarPagina.png", 304}, {u"BtnFindText", u"BtnBuscarTexto.png", 301},
    {u"BtnLastPage", u"BtnBuscarUltimo.png", 300}, {u"BtnFindPoint", u"BtnBuscarPunto.png", 303},
    {u"BtnFindPostit", u"BtnBuscarPostit.png", 302},
};
constexpr TBarButton kInsertButtons[] = {
    {u"BtnInsertPrint", u"BtnInsertPrint.png", 352},
    {u"BtnInsertPoint", u"BtnInsertPunto.png", 351},
    {u"BtnInsertPostit", u"BtnInsertTooltip.png", 350},
};
constexpr TBarButton kZoomButtons[] = {
    {u"BtnZoomViewer", u"BtnZoomViewer.png", 400}, {u"BtnZoomIn", u"BtnZoomIn.png", 403},
    {u"BtnZoomOut", u"BtnZoomOut.png", 404},       {u"BtnZoomDefault", u"BtnZoomDefault.png", 402},
    {u"BtnZoomFullScr", u"BtnZoomFullScr.png", 401},
};

// These three stay inside the sound bar: the buttons and the track bar carry them and its
// HandleCommand takes them.
constexpr int32_t kVolumeCommand = 100;
constexpr int32_t kMuteCommand = 101;
constexpr int32_t kUnmuteCommand = 102;

}  // namespace

// StyleList must already be loaded when a bar is made; the same holds for the other three
// constructors.
TWndToolBuscar::TWndToolBuscar() { SetStyle(StyleList->ToolFind.get()); }
QString TWndToolBuscar::GetClassName() const { return QStringLiteral("TWndToolBuscar"); }
void TWndToolBuscar::AddButtons(int& x, int y) { AddAll(this, x, y, kFindButtons); }

TWndToolInsert::TWndToolInsert() { SetStyle(StyleList->ToolInsert.get()); }
QString TWndToolInsert::GetClassName() const { return QStringLiteral("TWndToolInsert"); }
void TWndToolInsert::AddButtons(int& x, int y) { AddAll(this, x, y, kInsertButtons); }

TWndToolZoom::TWndToolZoom() { SetStyle(StyleList->ToolZoom.get()); }
QString TWndToolZoom::GetClassName() const { return QStringLiteral("TWndToolZoom"); }
void TWndToolZoom::AddButtons(int& x, int y) { AddAll(this, x, y, kZoomButtons); }

// ---- The sound bar ----------------------------------------------------------------------------------------

TWndToolSound::TWndToolSound() {
  SetStyle(StyleList->ToolSound.get());
  if (mixerOpen(&FMixer, 0, 0, 0, 0) != MMSYSERR_NOERROR) {
    FMixer = nullptr;
    return;
  }
  // The component type is the search key of the query below, which fills in the rest of FLine.
  // ReadControl and WriteControl later need its dwLineID.
  FLine.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  if (mixerGetLineInfoW(FMixer, &FLine, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR) {
    // A mixer without a speakers line is of no use here, so it is closed at once. A null FMixer is
    // then the one sign of failure that the other methods test.
    mixerClose(FMixer);
    FMixer = nullptr;
  }
}

TWndToolSound::~TWndToolSound() {
  if (FMixer != nullptr) mixerClose(FMixer);
}

QString TWndToolSound::GetClassName() const { return QStringLiteral("TWndToolSound"); }

void TWndToolSound::AddButtons(int& x, int y) {
  // Mute and un-mute share one place: only one of them shows.
  FMute = AddButton(x, y, QStringLiteral("SoundDisable"), QStringLiteral("BtnSonidoMudo.png"), kMuteCommand);
  // Takes the same x as the mute button above; UpdateButtons decides which of the two is visible.
  FUnmute = AddButtonAt(x, y, QStringLiteral("SoundEnable"), QStringLiteral("BtnSonidoActiva.png"), kUnmuteCommand);
  x += 8;
  FVolume = new TCtrlTrackBar();  // the bar's control list takes it
  FVolume->LoadImages(SkinPackage, QStringLiteral("TrackSoundBack.png"), QStringLiteral("TrackSoundThumb.png"));
  FVolume->SetCommandId(kVolumeCommand);
  // The track's range equals the mixer's volume range, so positions and volumes pass between them
  // unscaled.
  FVolume->SetMax(65535);
  FVolume->SetPosition(GetVolume());
  FVolume->MoveTo(x, y);
  FVolume->SetOwnerWindow(this);
  x += FVolume->Width();
  // Must come last, as UpdateButtons returns without doing anything until all three controls
  // exist.
  UpdateButtons();
}

// Works in two steps: finds the control of the given type on the speakers line, then reads its
// value by the control's id. On failure value is left untouched, so callers must test the result.
bool TWndToolSound::ReadControl(DWORD type, DWORD& value) {
  if (FMixer == nullptr) return false;
  MIXERCONTROLW control;
  MIXERLINECONTROLSW controls;
  controls.dwLineID = FLine.dwLineID;
  controls.dwControlType = type;
  controls.cControls = 1;
  controls.pamxctrl = &control;
  if (mixerGetLineControlsW(FMixer, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR)
    return false;
  MIXERCONTROLDETAILS_UNSIGNED detail;
  MIXERCONTROLDETAILS details;
  details.dwControlID = control.dwControlID;
  // One channel stands for all of them, so a stereo line gives and takes a single value.
  details.cChannels = 1;  // uniform
  details.cbDetails = sizeof(detail);
  details.paDetails = &detail;
  if (mixerGetControlDetailsW(FMixer, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
    return false;
  value = detail.dwValue;
  return true;
}

// Looks the control up just as ReadControl does. A failure is silent, so a caller that needs the
// outcome has to read the value back.
void TWndToolSound::WriteControl(DWORD type, DWORD value) {
  if (FMixer == nullptr) return;
  MIXERCONTROLW control;
  MIXERLINECONTROLSW controls;
  controls.dwLineID = FLine.dwLineID;
  controls.dwControlType = type;
  controls.cControls = 1;
  controls.pamxctrl = &control;
  if (mixerGetLineControlsW(FMixer, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) != MMSYSERR_NOERROR)
    return;
  MIXERCONTROLDETAILS_UNSIGNED detail;
  detail.dwValue = value;
  MIXERCONTROLDETAILS details;
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cbDetails = sizeof(detail);
  details.paDetails = &detail;
  mixerSetControlDetails(FMixer, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
}

DWORD TWndToolSound::GetVolume() {
  DWORD value = 0;
  return ReadControl(MIXERCONTROL_CONTROLTYPE_VOLUME, value) ? value : std::numeric_limits<DWORD>::max();
}

void TWndToolSound::SetVolume(DWORD volume) { WriteControl(MIXERCONTROL_CONTROLTYPE_VOLUME, volume); }

bool TWndToolSound::GetMute() {
  DWORD value = 0;
  // A failed read counts as muted, which makes UpdateButtons show the un-mute button and disable
  // the track bar.
  return !ReadControl(MIXERCONTROL_CONTROLTYPE_MUTE, value) || value != 0;
}

void TWndToolSound::SetMute(bool muted) { WriteControl(MIXERCONTROL_CONTROLTYPE_MUTE, muted ? 1 : 0); }

// Reads the mute state from the mixer rather than from the last command, so the buttons show what
// really took effect.
void TWndToolSound::UpdateButtons() {
  if (FMute == nullptr || FUnmute == nullptr || FVolume == nullptr) return;
  if (FMixer == nullptr) {
    FMute->SetEnabled(false);
    FUnmute->SetEnabled(false);
    FVolume->SetEnabled(false);
    return;
  }
  const bool muted = GetMute();
  // The two visibilities are opposites, so exactly one button shows in the shared place.
  FUnmute->SetVisible(muted);
  FMute->SetVisible(!muted);
  FVolume->SetEnabled(!muted);
  FMute->SetEnabled(true);
  FUnmute->SetEnabled(true);
}

void TWndToolSound::HandleCommand(TActionBase* action) {
  if (action == nullptr) return;
  switch (action->Code) {
    case kVolumeCommand:
      // The buttons need no update here, since moving the volume does not change the mute state.
      if (FMixer != nullptr) SetVolume(static_cast<DWORD>(action->Param));
      break;
    case kMuteCommand:
    case kUnmuteCommand:
      // One case serves both buttons: 101 gives true and mutes, 102 gives false and un-mutes.
      if (FMixer != nullptr) SetMute(action->Code == kMuteCommand);
      UpdateButtons();
      Invalidate(false);
      break;
    default:
      break;
  }
}

// ---- The book window's commands ---------------------------------------------------------------------------

namespace {

// The window of the book window's tree whose drawn controls hold the control, or null.
TWndBase* WindowHolding(TWndBase* window, const void* control) {
  if (window == nullptr || control == nullptr) return nullptr;
  // Looks at the window's own controls before its children. Addresses are only compared, so
  // control may be any value.
  for (int i = 0; i < window->ControlCount(); ++i)
    if (static_cast<const void*>(window->GetControl(i)) == control) return window;
  if (TListObject* children = window->Windows()) {
    // A child that is not a TWndBase becomes null in the cast, and the null test at the top ends
    // that branch.
    for (int i = 0; i < children->Count(); ++i)
      if (TWndBase* found = WindowHolding(dynamic_cast<TWndBase*>(children->GetItem(i)), control)) return found;
  }
  return nullptr;
}

template <typename TBar>
TBar* OpenBar(TWndLibro& book, TActionBase* action) {
  auto* bar = new TBar();  // frees itself when it closes
  ShowToolBar(book, action, bar);
  return bar;
}

}  // namespace

void ShowToolBar(TWndBase& book, TActionBase* action, TWndToolButton* bar) {
  // The parameter is an integer that may hold a control's address. It is used as a pointer to a
  // control only after WindowHolding has found it in the window tree.
  const auto* pressed = reinterpret_cast<const void*>(action != nullptr ? action->Param : 0);
  TWndBase* opener = WindowHolding(&book, pressed);
  bar->SetParent(&book);
  // With no button found, the window itself is the opener and no anchor is set.
  bar->SetOpener(opener != nullptr ? opener : &book);
  if (opener != nullptr) bar->SetAnchor(static_cast<TCtrlObject*>(const_cast<void*>(pressed)));
  bar->SetButtonDrawBack(true);
  bar->Show(true);
}

void RegisterToolBarCommands() {
  // The sound bar needs no button states from here, as it sets its own in UpdateButtons.
  RegisterBookCommand(105, [](TWndLibro& book, TActionBase* action) { OpenBar<TWndToolSound>(book, action); });
  RegisterBookCommand(107, [](TWndLibro& book, TActionBase* action) {
    TWndToolBuscar* bar = OpenBar<TWndToolBuscar>(book, action);
    const bool writable = !BookSettings().ReadOnly;
    // OpenBar has already shown the bar, so the states are set on a visible window and the
    // Invalidate below repaints it.
    for (int32_t command : {300, 302, 303}) bar->SetButtonState(command, writable);
    bar->SetButtonState(301, false);
    bar->Invalidate(false);
  });
  RegisterBookCommand(108, [](TWndLibro& book, TActionBase* action) {
    TWndToolInsert* bar = OpenBar<TWndToolInsert>(book, action);
    const bool writable = !BookSettings().ReadOnly;
    // Printing depends on its own setting, not on ReadOnly: a read-only book with PrintPages set
    // still offers 352.
    bar->SetButtonState(352, BookSettings().PrintPages);
    bar->SetButtonState(350, writable);
    bar->SetButtonState(351, writable);
    bar->Invalidate(false);
  });
  RegisterBookCommand(109, [](TWndLibro& book, TActionBase* action) {
    TWndToolZoom* bar = OpenBar<TWndToolZoom>(book, action);
    TWndContent* content = book.Content();
    const bool magnifier = content != nullptr && content->IsMagnifierActive();
    bar->SetButtonState(402, !magnifier);
    bar->SetButtonState(403, !magnifier);
    // Zooming out stops at one half: at 0.5 the button is off, at 0.6 it is on. Without content it
    // is off too, while 402 and 403 stay on.
    bar->SetButtonState(404, !magnifier && content != nullptr && content->GetZoom() > 0.5F);
    bar->Invalidate(false);
  });
}
