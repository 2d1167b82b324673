// A small book and user database made with the book generator in a temporary folder.
#pragma once

#include "TestSupport.h"

#include <QJsonObject>
#include <QString>

namespace testsupport {

// The description of the test book: two books, sections, two pages with blocks and placed elements of
// several types, attached files, frames, a dictionary, a language, skins, fonts, scripts and an exam; and
// reading points and notes of readers 1 and 2.
QJsonObject TestBookDescription();
QJsonObject ParseJson(const char* text);

struct TBookFiles {
  TempDir Dir;
  QString Book;
  QString User;
  // Generates the databases; the description defaults to the test book.
  explicit TBookFiles(const QJsonObject& description = TestBookDescription());
};

}  // namespace testsupport
