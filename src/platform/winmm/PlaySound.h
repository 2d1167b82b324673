// Playing a short sound as the platform's sound call does: a WAVE file held in memory, played at once and
// in the background, a new sound (or none) ending the one that plays.
//
// The sound goes to the media layer's sound output (the sound server, or the null output without a
// device). Only PCM of 8 or 16 bits is played; any thread may call it.
#pragma once

#include "platform/win32/WinTypes.h"

#include <QString>

#include <cstddef>
#include <functional>

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_PURGE = 0x0040;
// Not to wait for a busy output: the sound output never keeps a caller waiting, so this changes nothing.
constexpr DWORD SND_NOWAIT = 0x2000;
constexpr DWORD SND_FILENAME = 0x00020000;

// sound: the WAVE file's bytes with SND_MEMORY (they must stay valid while SND_SYNC plays; SND_ASYNC keeps a
// copy). A null sound stops what plays. FALSE for a sound that cannot be read or played. The size is the
// length of the bytes, which the platform's call reads from the file's own header instead.
BOOL PlaySoundW(const void* sound, size_t size, DWORD flags);

// With SND_FILENAME: the WAVE file of that name, read whole and played as from memory. FALSE for a file that
// cannot be read or played.
BOOL PlaySoundW(const QString& fileName, DWORD flags);

// For tests, which have no sound card: while a recorder is set it receives every call (the file name, empty
// for a sound from memory, and the flags) in place of the sound output, and its answer is the result.
using TPlaySoundRecorder = std::function<BOOL(const QString& fileName, DWORD flags)>;
void SetPlaySoundRecorder(TPlaySoundRecorder recorder);
