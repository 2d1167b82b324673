// The data module: the process-wide holder of the viewer's two databases.
//
// `TModuloDatos` holds the book database and the user database, each with its default transaction, the
// shared statements most of the viewer uses and the stored procedure "GET_GENERATOR". It connects both at
// start-up, checks their schema versions, hands out new codes for rows of the user database, and commits
// and disconnects at exit. Both default transactions stay open for the whole run; writers of the user
// database commit with CommitRetaining.
//
// Read-only mode (`BookOnly`): the user database is then never connected, checked or committed, and every
// writer of reader data skips its work. It is set before connecting and not changed afterwards.
//
// Statements and their users: SqlMaster (blocks, skin styles, fonts), SqlDetail (the elements of a block),
// SqlSubdet (pages), SqlQuery1 and SqlQueryA (everything else read from the book database), SqlQuery2
// (everything read from or written to the user database). Each user sets its own text and closes the
// statement when done. All of this belongs to the user-interface thread.
#pragma once

#include "common/ConnectionIBX.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBStoredProc.h"

#include <QString>

#include <cstdint>

class TConfigFile;

// The database settings of the viewer: the book database ("Database." keys), the user database
// ("Usuarios." keys) and the forced read-only mode ("DBReadOnly"). The passwords have no default here: the
// shipped configuration carries them.
struct TDatabaseSettings {
  TConnectionSettings Database;
  TConnectionSettings Usuarios;
  bool DBReadOnly = false;
  TDatabaseSettings();
};

// Fills the settings from the keys "Database.FileName", ".UserName", ".Password", ".SrvrName", ".ConnType",
// the same under "Usuarios.", and "DBReadOnly"; a missing key keeps the value already there.
void ReadDatabaseSettings(const TConfigFile& config, TDatabaseSettings& settings);
// The viewer's read-only flag: "DBReadOnly", or else a user database file (made absolute under the
// program's folder) that exists and is read-only (its owner may not write it).
bool ViewerReadOnly(const TDatabaseSettings& settings);

// Generator ids of "GET_GENERATOR".
constexpr int GenSchemaVersion = 0;
constexpr int GenPostit = 203;        // a new code for a row of postit
constexpr int GenPuntoLectura = 204;  // a new code for a row of punto_lectura

constexpr uint32_t BookSchemaVersion = 65543;  // accepted from 65541 on, and stored as this
constexpr uint32_t BookSchemaVersionFirst = 65541;
constexpr uint32_t UserSchemaVersion = 65541;

class TModuloDatos {
 public:
  // The first data module made becomes the process-wide one (ModuloDatos) until it is freed.
  TModuloDatos();
  ~TModuloDatos();
  TModuloDatos(const TModuloDatos&) = delete;
  TModuloDatos& operator=(const TModuloDatos&) = delete;

  TIBDatabase IBDatabase1;  // the book database
  TIBTransaction TransDefault1;
  TIBSQL SqlMaster;
  TIBSQL SqlDetail;
  TIBSQL SqlSubdet;
  TIBSQL SqlQuery1;
  TIBSQL SqlQueryA;
  TIBStoredProc ProcGenerator1;

  TIBDatabase IBDatabase2;  // the user database
  TIBTransaction TransDefault2;
  TIBSQL SqlQuery2;
  TIBSQL SqlUsuario;  // designed, used by no code
  TIBSQL SqlGrupo;    // designed, used by no code
  TIBStoredProc ProcGenerator2;

  bool BookOnly = false;
  uint32_t BookVersion = 0;
  uint32_t UserVersion = 0;

  // The book database is connected and, unless BookOnly, the user database too.
  bool IsConnected() const;
  // Connects the book database and, unless BookOnly, the user database, starting their transactions. A
  // failure is shown (ShowDatabaseError) and both are disconnected; nothing is raised.
  void Connect();
  // Commits the active default transactions (the user one unless BookOnly) and disconnects both.
  void Disconnect();
  // Reads and checks both schema versions; shows the message of the first wrong one. False when not
  // connected, when a version is wrong, or when a version cannot be read (its error is shown).
  bool CheckDatabaseVersions();
  // "GET_GENERATOR" with Gen 0.
  int ReadSchemaVersion(TIBStoredProc& procedure);
  // A new code from the user database's "GET_GENERATOR" (GenPostit, GenPuntoLectura).
  int NextUserGeneratorValue(int generatorId);
};

// The process-wide data module, or null.
TModuloDatos* ModuloDatos();
// Replaces the process-wide data module (tests); not owned.
void SetModuloDatos(TModuloDatos* module);

// Shows a database failure: the text, caption "Error", error icon.
void ShowDatabaseError(const QString& text);

// Start-up: gives the process-wide data module's databases their settings, sets the read-only mode,
// connects and checks the versions (disconnecting after a failed check). True when connected afterwards;
// the messages of failed steps were shown.
bool ConnectBookDatabases(const TDatabaseSettings& settings);
bool ConnectBookDatabases(TModuloDatos& module, const TDatabaseSettings& settings);

// A connection over one of the data module's databases: code written against TConnection reaches the same
// database and transaction as the data module. The database outlives it.
class TConnectionEx : public TConnection {
 public:
  explicit TConnectionEx(TIBDatabase* database) : TConnection(database) {}
};
