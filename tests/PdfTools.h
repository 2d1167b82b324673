// The PDF tools of the tests (qpdf and poppler's pdftotext, pdfimages, pdftoppm, installed by
// scripts/install-deps) run on a file, with what they say read back into values.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

struct TToolRun {
  int ExitCode = -1;
  QByteArray Out;
  QByteArray Err;
};

inline TToolRun RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  TToolRun run;
  if (!process.waitForStarted(10000)) return run;
  process.waitForFinished(60000);
  run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Out = process.readAllStandardOutput();
  run.Err = process.readAllStandardError();
  return run;
}

// qpdf's structural check: true when it finds no error and no warning.
inline bool QpdfCheck(const QString& path, QByteArray* report = nullptr) {
  const TToolRun run = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  if (report != nullptr) *report = run.Out + run.Err;
  return run.ExitCode == 0;
}

// The pages as qpdf describes them in its JSON output: per page, its images with their resource names,
// sizes, filters and colour spaces.
inline QJsonArray QpdfPages(const QString& path) {
  const TToolRun run = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=pages"), path});
  return QJsonDocument::fromJson(run.Out).object().value(QStringLiteral("pages")).toArray();
}

// One line of "pdfimages -list".
struct TPdfImageInfo {
  int Page = 0;
  QString Type;
  int Width = 0;
  int Height = 0;
  QString Color;
  int Components = 0;
  int Bpc = 0;
  QString Encoding;
};

inline std::vector<TPdfImageInfo> PdfImages(const QString& path) {
  std::vector<TPdfImageInfo> images;
  const TToolRun run = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
  const QStringList lines = QString::fromUtf8(run.Out).split(u'\n');
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QStringList f = lines[i].simplified().split(u' ', Qt::SkipEmptyParts);
    if (f.size() < 9) continue;
    images.push_back({f[0].toInt(), f[2], f[3].toInt(), f[4].toInt(), f[5], f[6].toInt(), f[7].toInt(), f[8]});
  }
  return images;
}

// A word of "pdftotext -bbox", its box in points from the page's top left.
struct TPdfWord {
  int Page = 0;
  QString Text;
  double XMin = 0;
  double YMin = 0;
  double XMax = 0;
  double YMax = 0;
};

inline std::vector<TPdfWord> PdfWords(const QString& path) {
  std::vector<TPdfWord> words;
  const TToolRun run = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
  const QString html = QString::fromUtf8(run.Out);
  static const QRegularExpression pageOrWord(
      QStringLiteral("<page |<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
  int page = 0;
  for (auto it = pageOrWord.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.captured(0).startsWith(QLatin1String("<page"))) {
      ++page;
      continue;
    }
    QString text = m.captured(5);
    text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
    words.push_back({page, text, m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                     m.captured(4).toDouble()});
  }
  return words;
}

// The plain text of the file, pages separated by form feeds.
inline QString PdfText(const QString& path) {
  return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")}).Out);
}

// A page (1 for the first) rendered by pdftoppm at the resolution; a null image when it fails.
inline QImage PdfToPpm(const QString& path, int page, int dpi) {
  const TToolRun run = RunTool(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), path});
  QImage image;
  image.loadFromData(run.Out, "PNG");
  return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace testsupport
