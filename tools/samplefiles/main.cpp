// samplefiles: writes the media and documents of the sample book, drawn by code so that nothing of the
// sample comes from elsewhere: the worksheet, the sound of rain and the rain film of its data folder, the
// water-drop sound and the melting film that the book generator stores in their elements' content, and,
// when a third path is given, the clock's alarm sound for the program's folder.
//
//   samplefiles <data folder> <content folder> [<alarm file>]
//
// Exit status: 0 when every file was written, 1 when one could not be, 2 for a wrong command line.
#include "SampleMedia.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// The worksheet of the last page (element 1042, data-folder file 00001042/ficha-agua.pdf): a title, four
// questions with lines to write on, and a box to draw the water cycle in.
bool WriteWorksheet(const QString& path) {
  QPdfWriter pdf(path);
  pdf.setTitle(QStringLiteral("Ficha de trabajo: el agua"));
  pdf.setCreator(QStringLiteral("samplefiles"));
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
  pdf.setResolution(144);
  QPainter p;
  if (!p.begin(&pdf)) return false;
  const int width = p.viewport().width();
  QFont title(QStringLiteral("DejaVu Sans"), 20, QFont::Bold);
  QFont body(QStringLiteral("DejaVu Sans"), 11);
  p.setFont(title);
  p.setPen(QColor(0x20, 0x50, 0x90));
  p.drawText(QRect(0, 0, width, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Ficha de trabajo: el agua"));
  p.setPen(Qt::black);
  p.setFont(body);
  p.drawText(QRect(0, 70, width, 30), Qt::AlignLeft, QStringLiteral("Nombre: ______________________   Fecha: __________"));
  const QString questions[] = {
      QStringLiteral("1. \u00bfEn qu\u00e9 tres estados podemos encontrar el agua? Pon un ejemplo de cada uno."),
      QStringLiteral("2. \u00bfQu\u00e9 ocurre con el agua de un charco en un d\u00eda de sol?"),
      QStringLiteral("3. Explica con tus palabras qu\u00e9 es la condensaci\u00f3n."),
      QStringLiteral("4. Escribe dos cosas que puedes hacer en casa para ahorrar agua."),
  };
  int y = 130;
  for (const QString& q : questions) {
    p.drawText(QRect(0, y, width, 40), Qt::AlignLeft | Qt::TextWordWrap, q);
    y += 50;
    for (int line = 0; line < 2; ++line, y += 36) p.drawLine(0, y, width, y);
    y += 20;
  }
  p.drawText(QRect(0, y, width, 30), Qt::AlignLeft, QStringLiteral("5. Dibuja el ciclo del agua y escribe el nombre de cada paso."));
  p.drawRect(QRect(0, y + 40, width, 360));
  return p.end();
}

// The sound of rain of page "Precipitación y escorrentía" (element 1078, the data folder's own
// lluvia.wav, where a sound element's outside file is read): four seconds of soft noise, the patter, with louder drops now and then; mono,
// 22050 Hz, 16 bits. The noise comes from a fixed sequence, so every build writes the same bytes.
bool WriteRain(const QString& path) {
  constexpr int kRate = 22050;
  constexpr int kFrames = kRate * 4;
  std::vector<int16_t> samples(kFrames);
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
  };
  double low = 0;
  double drop = 0;
  for (int i = 0; i < kFrames; ++i) {
    low = low * 0.85 + next() * 0.15;  // the noise, softened
    if ((seed & 0x3FF) == 0) drop = 0.8;
    drop *= 0.995;
    const double fade = std::min(1.0, std::min(i, kFrames - i) / (0.3 * kRate));
    const double value = (low * 0.35 + next() * drop * 0.5) * fade;
    samples[i] = static_cast<int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 20000.0));
  }
  const QByteArray out = MonoWave(samples, kRate);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

// The clock's alarm (Alarm.wav in the program's folder): three strokes of a bell, each a 880 Hz tone with
// its octave, dying away; mono, 22050 Hz, 16 bits.
bool WriteAlarm(const QString& path) {
  constexpr int kRate = 22050;
  constexpr int kStroke = kRate * 2 / 5;
  constexpr int kFrames = kStroke * 3;
  constexpr double kTwoPi = 2 * std::numbers::pi;
  std::vector<int16_t> samples(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    const double t = static_cast<double>(i % kStroke) / kRate;
    const double ring = std::sin(kTwoPi * 880 * t) * 0.7 + std::sin(kTwoPi * 1760 * t) * 0.3;
    const double attack = std::min(1.0, t / 0.004);
    samples[i] = static_cast<int16_t>(std::lround(ring * attack * std::exp(-t * 9.0) * 22000.0));
  }
  const QByteArray out = MonoWave(samples, kRate);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: samplefiles <data folder> <content folder> [<alarm file>]\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const QString sheet = folder + QStringLiteral("/00001042");
  if (!QDir().mkpath(sheet) || !WriteWorksheet(sheet + QStringLiteral("/ficha-agua.pdf"))) {
    std::fprintf(stderr, "samplefiles: cannot write the worksheet in %s\n", argv[1]);
    return 1;
  }
  if (!WriteRain(folder + QStringLiteral("/lluvia.wav"))) {
    std::fprintf(stderr, "samplefiles: cannot write the sound of rain in %s\n", argv[1]);
    return 1;
  }
  if (!WriteRainFilm(folder + QStringLiteral("/lluvia.mpg"))) {
    std::fprintf(stderr, "samplefiles: cannot write the rain film in %s\n", argv[1]);
    return 1;
  }
  const QString content = QString::fromLocal8Bit(argv[2]);
  const QByteArray drops = DropSoundWave();
  QFile dropFile(content + QStringLiteral("/gotas.wav"));
  if (!QDir().mkpath(content) || !dropFile.open(QIODevice::WriteOnly) || dropFile.write(drops) != drops.size()) {
    std::fprintf(stderr, "samplefiles: cannot write the sound of drops in %s\n", argv[2]);
    return 1;
  }
  if (!WriteMeltFilm(content + QStringLiteral("/deshielo.flv"))) {
    std::fprintf(stderr, "samplefiles: cannot write the melting film in %s\n", argv[2]);
    return 1;
  }
  if (argc == 4 && !WriteAlarm(QString::fromLocal8Bit(argv[3]))) {
    std::fprintf(stderr, "samplefiles: cannot write the alarm %s\n", argv[3]);
    return 1;
  }
  return 0;
}
