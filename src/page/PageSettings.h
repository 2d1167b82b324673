// The settings the page model reads, as one process-wide record.
//
// The shell owns the program's settings record and its configuration keys; when it has loaded them it
// copies the values the page model needs into this record (PageSettings()), so that the page model does not
// depend on the shell. Until then the defaults below hold. User-interface thread only.
#pragma once

#include "platform/rtl/Types.h"

#include <QString>

struct TPageSettings {
  // Content kind of element files (0 as stored, 2 the program's own scrambling).
  int DecodeFiles = 0;
  bool PlayerOpen = false;
  bool PlayerTile = false;
  bool VideoStretch = false;
  // The evaluation mode handed to the book's evaluate buttons.
  int EvaluateType = 0;
  // The data folder, possibly relative to the program's folder.
  QString DataFolder;
  // The program's folder, with a trailing separator.
  QString ProgramFolder;
  // On with "DBReadOnly" or a read-only user database file: nothing is written to the user database.
  bool ReadOnly = false;
  QString DefFontFace = QStringLiteral("Verdana");
  int DefFontsize = 10;
  int DefBiDiMode = 0;  // 0 left to right, 1 right to left
  TColor ColorLink = 0xFAAA60;
  TColor ColorToolTip = 0xFAAA60;
  TColor ColorToolImg = 0xFAAA60;
  TColor ColorDiction = 0xFAAA60;
  // The publisher's mark painted over marked blocks, and the same notice for blocks that also hold
  // unmarked elements.
  QString MarkText = DefaultMarkText();
  QString ModifiedMarkText = DefaultMarkText() + QStringLiteral(" (modificado)");

  static QString DefaultMarkText() { return QStringLiteral("Propiedad de la editorial"); }
  // Sets the mark text and derives the modified one from it.
  void SetMarkText(const QString& text) {
    MarkText = text;
    ModifiedMarkText = text + QStringLiteral(" (modificado)");
  }
};

TPageSettings& PageSettings();
