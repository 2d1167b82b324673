// TScriptManager: runs a book's scripts. Script elements (type 33) run when they are opened, and named
// scripts (table `script`) when a link, a button or a film asks for them by name (command 141).
//
// The manager prepares one engine (platform/script/Script.h) the first time it is used: the thirty classes
// scripts see (ScriptClasses.h), the integer and colour constants, ten functions and the variable "Sender";
// every run then starts from those registrations alone. Three functions are answered here (ShowDialog,
// ColorRGB, Sleep); the others go to the call handler that the book window installs (FindCtrl,
// FindByType, Invalidate, NextPage, PrevPage, GotoPage, ShowElement). A script reads units, by name, from
// the book's script elements.
//
// Errors of a script are shown in the "Error in Script" box with the position of the error; the book stays
// as it was. Book-database statements run on the data module's first shared statement, which is closed
// before the script runs. User-interface thread only.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class TfsArgs;
class TfsScript;
class TfsValue;
class TObject;

// Resource strings of the manager's boxes.
constexpr int SResScriptError = 32880;    // "Error in Script"
constexpr int SResScriptAtLine = 32881;   // "%0:s on the line %1:s"
constexpr int SResScriptMissing = 32882;  // "The '%s' script does not exist"

// What the book window answers: the instance and class name (null and empty for the global functions),
// the method's name and its arguments; objects travel as TCtrlObject* (or TObject*) in the variants.
using TScriptCallHandler = std::function<QVariant(void* instance, const QString& className,
                                                  const QString& methodName, const QVariantList& arguments)>;

class TScriptManager {
 public:
  TScriptManager();
  ~TScriptManager();
  TScriptManager(const TScriptManager&) = delete;
  TScriptManager& operator=(const TScriptManager&) = delete;

  void SetCallHandler(TScriptCallHandler handler) { FCallHandler = std::move(handler); }

  // Makes the engine on first use (with the sender as "Sender", kept from then on), then removes what
  // earlier runs added.
  void Prepare(TObject* sender);
  // The script of the element with the code; the low four bits of its options say 1 for the C grammar.
  void RunElementScript(int elementCode, TObject* sender);
  // The script of that name in the table `script`, in the grammar its row names.
  void RunNamedScript(const QString& name, TObject* sender);
  void ShowScriptError(const QString& message, const QString& position);
  // The engine's unit look-up: the script element of that name.
  void LoadScriptUnit(const QString& unitName, QString& unitText);
  TfsValue CallMethod(TObject* instance, const QString& className, const QString& methodName, TfsArgs& args);

  // The engine, null before the first Prepare (tests set its limits and clock).
  TfsScript* Script() const { return FScript.get(); }

 private:
  void RunLoaded(const QString& text, const QString& syntax);

  std::unique_ptr<TfsScript> FScript;
  TScriptCallHandler FCallHandler;
};

// The book window's side of scripts: command 141 runs a named script on the book window's own manager,
// and script elements (type 33) open by running them on a manager of their own. Called once at start-up.
void RegisterScriptCommands();
