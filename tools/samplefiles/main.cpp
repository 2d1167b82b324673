// samplefiles: writes the files of the sample book that live outside its database, drawn by code so that
// nothing of the sample comes from elsewhere: the worksheet of its data folder.
//
//   samplefiles <data folder>
//
// Exit status: 0 when every file was written, 1 when one could not be, 2 for a wrong command line.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <cstdio>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: samplefiles <data folder>\n");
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
  return 0;
}
