/*
 * Builds a database from JSON descriptions in a temporary folder and connects a data module to it.
 * A failed step leaves its reason in FError and FOpen false. The module stays registered through
 * SetModuloDatos until the destructor clears it, so fixtures must not overlap.
 */
#include "PageFixture.h"

#include "BookGen.h"
#include "page/BaseDatos.h"
#include "platform/rtl/SysUtils.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTemporaryDir>

namespace testpage {

// The fixture's data module: the page model reaches its statements through ModuloDatos().
struct TPageBook::TModule {
  TModuloDatos Module;
};

TPageBook::TPageBook(const QByteArray& pagesJson, const QByteArray& bookJson) : FDir(std::make_unique<QTemporaryDir>()) {
  QJsonParseError parseError{};
  const QJsonDocument doc = ReadDescription(pagesJson, &parseError);
  if (!doc.isObject()) {
    FError = QStringLiteral("page description: ") + parseError.errorString();
    return;
  }
  QJsonObject description{{QStringLiteral("pages"), doc.object()}};
  if (!bookJson.isEmpty()) {
    const QJsonDocument tables = QJsonDocument::fromJson(bookJson, &parseError);
    if (!tables.isObject()) {
      FError = QStringLiteral("book tables: ") + parseError.errorString();
      return;
    }
    description.insert(QStringLiteral("book"), tables.object());
  }
  const QString path = FDir->filePath(QStringLiteral("book.fdb"));
  // An Exception from generating or connecting becomes the error text. If connecting threw,
  // FModule is already set, so the destructor still disconnects and unregisters it.
  try {
    GenerateBook(description, FDir->path(), path, QString());
    FModule = std::make_unique<TModule>();
    TIBDatabase& db = FModule->Module.IBDatabase1;
    db.SetDatabaseName(path);
    db.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    db.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    FModule->Module.BookOnly = true;
    SetModuloDatos(&FModule->Module);
    FModule->Module.Connect();
    FOpen = FModule->Module.IsConnected();
    if (!FOpen) FError = QStringLiteral("the data module did not connect to ") + path;
  } catch (const Exception& e) {
    FError = e.Message();
  }
}

TPageBook::~TPageBook() {
  // FModule is null when the JSON was refused or generation threw; nothing was registered then.
  // Members die in reverse order, so the module goes before FDir removes the folder holding its
  // database.
  if (FModule) {
    FModule->Module.Disconnect();
    SetModuloDatos(nullptr);
  }
}

}  // namespace testpage
