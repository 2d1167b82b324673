/*
 * Connects the viewer to its book and user databases and refuses them when their schema versions
 * do not fit. ConnectBookDatabases drives the start-up: it applies the settings, fixes BookOnly,
 * calls Connect and then CheckDatabaseVersions, and disconnects if the check fails. Connect and
 * the check show their own errors and do not raise them, so the outcome is read from IsConnected.
 * BookOnly is shared by these steps and takes the user database out of each of them.
 */
#include "page/BaseDatos.h"

#include "common/ConfigFile.h"
#include "common/ResStrings.h"
#include "common/Utils.h"

#include <QFileInfo>

namespace {

TModuloDatos* gModuloDatos = nullptr;

constexpr int SResBookVersion = 32878;  // "The version of the book database is incorrect."
constexpr int SResUserVersion = 32879;  // "The version of the user database is incorrect."

void ReadConnection(const TConfigFile& config, const QString& prefix, TConnectionSettings& settings) {
  config.ReadString(prefix + QStringLiteral("FileName"), settings.FileName);
  config.ReadString(prefix + QStringLiteral("UserName"), settings.UserName);
  config.ReadString(prefix + QStringLiteral("Password"), settings.Password);
  config.ReadString(prefix + QStringLiteral("SrvrName"), settings.SrvrName);
  config.ReadInteger(prefix + QStringLiteral("ConnType"), settings.ConnType);
}

// Lets Connect run while a transaction is already open without starting it twice.
void StartIfInactive(TIBTransaction& transaction) {
  if (!transaction.InTransaction()) transaction.StartTransaction();
}

void CommitIfActive(TIBTransaction& transaction) {
  if (transaction.InTransaction()) transaction.Commit();
}

}  // namespace

// ----- settings -----

TDatabaseSettings::TDatabaseSettings() {
  Database.UserName = QStringLiteral("SYSDBA");
  Usuarios.UserName = QStringLiteral("SYSDBA");
}

void ReadDatabaseSettings(const TConfigFile& config, TDatabaseSettings& settings) {
  ReadConnection(config, QStringLiteral("Database."), settings.Database);
  ReadConnection(config, QStringLiteral("Usuarios."), settings.Usuarios);
  config.ReadBool(QStringLiteral("DBReadOnly"), settings.DBReadOnly);
}

bool ViewerReadOnly(const TDatabaseSettings& settings) {
  if (settings.DBReadOnly) return true;
  if (settings.Usuarios.FileName.isEmpty()) return false;
  const QString path = ExpandExeRelativePath(settings.Usuarios.FileName);
  const QFileInfo info(path);
  // A path that is missing here, or that names a folder, does not switch on read-only mode; the
  // connection attempt then decides.
  if (!info.exists() || !info.isFile()) return false;
  // The owner's write permission stands for the file's read-only attribute. Whether this process may write
  // the file is not asked: a database reached through a server is written by the server, not by us.
  return !(info.permissions() & QFileDevice::WriteOwner);
}

// ----- TModuloDatos -----

TModuloDatos::TModuloDatos() {
  // Database and transaction refer to each other, and each statement is tied to both, so work on
  // one database shares a single transaction and never mixes with the other's.
  IBDatabase1.SetDefaultTransaction(&TransDefault1);
  IBDatabase1.LoginPrompt = false;
  TransDefault1.SetDefaultDatabase(&IBDatabase1);
  for (TIBSQL* sql : {&SqlMaster, &SqlDetail, &SqlSubdet, &SqlQuery1, &SqlQueryA}) {
    sql->SetDatabase(&IBDatabase1);
    sql->SetTransaction(&TransDefault1);
  }
  ProcGenerator1.SetDatabase(&IBDatabase1);
  ProcGenerator1.SetTransaction(&TransDefault1);
  ProcGenerator1.SetStoredProcName(QStringLiteral("GET_GENERATOR"));

  IBDatabase2.SetDefaultTransaction(&TransDefault2);
  IBDatabase2.LoginPrompt = false;
  TransDefault2.SetDefaultDatabase(&IBDatabase2);
  for (TIBSQL* sql : {&SqlQuery2, &SqlUsuario, &SqlGrupo}) {
    sql->SetDatabase(&IBDatabase2);
    sql->SetTransaction(&TransDefault2);
  }
  ProcGenerator2.SetDatabase(&IBDatabase2);
  ProcGenerator2.SetTransaction(&TransDefault2);
  ProcGenerator2.SetStoredProcName(QStringLiteral("GET_GENERATOR"));

  // A later module leaves the first one in place; the destructor clears the pointer only if it
  // still refers to this object.
  if (!gModuloDatos) gModuloDatos = this;
}

TModuloDatos::~TModuloDatos() {
  try {
    Disconnect();
  } catch (const Exception&) {
    // At exit nothing more can be done about a failed final commit.
  }
  if (gModuloDatos == this) gModuloDatos = nullptr;
}

bool TModuloDatos::IsConnected() const { return IBDatabase1.Connected() && (BookOnly || IBDatabase2.Connected()); }

void TModuloDatos::Connect() {
  // Reset first, so a failed connection does not leave versions from an earlier one.
  BookVersion = 0;
  UserVersion = 0;
  try {
    IBDatabase1.Open();
    StartIfInactive(TransDefault1);
    if (!BookOnly) {
      IBDatabase2.Open();
      StartIfInactive(TransDefault2);
    }
  } catch (const Exception& e) {
    ShowDatabaseError(e.Message());
    try {
      Disconnect();
    } catch (const Exception&) {
      // The failure was shown already; the databases are left closed below in any case.
    }
    // Disconnect commits before it closes, so an exception from a commit skips its closing lines.
    // These calls close the databases in that case too.
    IBDatabase1.SetConnected(false);
    if (!BookOnly) IBDatabase2.SetConnected(false);
  }
}

// Commits come first because the transactions need open connections. An exception from a commit
// goes to the caller and leaves the remaining steps undone.
void TModuloDatos::Disconnect() {
  CommitIfActive(TransDefault1);
  if (!BookOnly) CommitIfActive(TransDefault2);
  IBDatabase1.SetConnected(false);
  IBDatabase2.SetConnected(false);
}

// The id goes in through parameter "Gen" and the result comes back in "Val"; the procedure passed
// in decides which database is asked.
int TModuloDatos::ReadSchemaVersion(TIBStoredProc& procedure) {
  procedure.ParamByName(QStringLiteral("Gen"))->SetAsInteger(GenSchemaVersion);
  procedure.ExecProc();
  return procedure.ParamByName(QStringLiteral("Val"))->AsInteger();
}

// Needs the user database connected with its transaction running, so it must not be called in
// BookOnly mode, where Connect does not open that database.
int TModuloDatos::NextUserGeneratorValue(int generatorId) {
  ProcGenerator2.ParamByName(QStringLiteral("Gen"))->SetAsInteger(generatorId);
  ProcGenerator2.ExecProc();
  return ProcGenerator2.ParamByName(QStringLiteral("Val"))->AsInteger();
}

bool TModuloDatos::CheckDatabaseVersions() {
  if (!IsConnected()) return false;
  try {
    BookVersion = static_cast<uint32_t>(ReadSchemaVersion(ProcGenerator1));
    UserVersion = BookOnly ? 0 : static_cast<uint32_t>(ReadSchemaVersion(ProcGenerator2));
  } catch (const Exception& e) {
    // A database without a readable version (not a book database, or damaged) is refused like a wrong one.
    ShowDatabaseError(e.Message());
    return false;
  }
  // Accepted older versions are raised to the current one, so later code compares against a single
  // number: 65541 and 65542 both become 65543. 65540 stays as it is and is refused below, shown as
  // 00010004.
  if (BookVersion >= BookSchemaVersionFirst && BookVersion <= BookSchemaVersion) BookVersion = BookSchemaVersion;
  if (BookVersion != BookSchemaVersion) {
    ShowDatabaseError(LoadResString(SResBookVersion) + QStringLiteral(": ") + IntToHex(BookVersion, 8));
    return false;
  }
  if (!BookOnly && UserVersion != UserSchemaVersion) {
    ShowDatabaseError(LoadResString(SResUserVersion));
    return false;
  }
  return true;
}

TModuloDatos* ModuloDatos() { return gModuloDatos; }
void SetModuloDatos(TModuloDatos* module) { gModuloDatos = module; }

void ShowDatabaseError(const QString& text) { ShowMessageBoxResCaption(text, SResError, MB_ICONERROR); }

bool ConnectBookDatabases(TModuloDatos& module, const TDatabaseSettings& settings) {
  ApplyConnectionSettings(module.IBDatabase1, settings.Database);
  ApplyConnectionSettings(module.IBDatabase2, settings.Usuarios);
  // Must be set before Connect, which uses it to decide whether to open the user database.
  module.BookOnly = ViewerReadOnly(settings);
  module.Connect();
  // Also false when Connect failed; the check then returns without a second message, and
  // Disconnect finds nothing left to commit.
  if (!module.CheckDatabaseVersions()) {
    try {
      module.Disconnect();
    } catch (const Exception& e) {
      ShowDatabaseError(e.Message());
    }
  }
  return module.IsConnected();
}

bool ConnectBookDatabases(const TDatabaseSettings& settings) {
  TModuloDatos* module = ModuloDatos();
  // Without a data module the answer is false and no message is shown.
  return module && ConnectBookDatabases(*module, settings);
}
