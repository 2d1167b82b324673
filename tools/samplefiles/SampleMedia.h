// The sample book's film and sound, made by code at build time: nothing of them comes from elsewhere.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

// The rain film of the precipitation page: 8 s of a cloud raining on a puddle that grows, 320 × 240 at 25
// pictures a second, MPEG-1 pictures and MPEG audio layer II sound (the rain and its drops) in an MPEG
// program stream. False (with the reason on the error stream) when it cannot be written.
bool WriteRainFilm(const QString& path);

// The melting film of the states page: 5 s of an ice cube in the sun melting into a puddle, which then dries
// up as vapour rises from it, 320 × 240 at 25 pictures a second, Flash video pictures without sound in an FLV
// file. False (with the reason on the error stream) when it cannot be written.
bool WriteMeltFilm(const QString& path);

// The water-drop sound of the states page: three drops falling into water, 16-bit mono PCM WAVE at
// 22050 Hz, about 2.4 s.
QByteArray DropSoundWave();

// A 16-bit mono PCM WAVE file of the samples at the rate.
QByteArray MonoWave(const std::vector<int16_t>& samples, int rate);
