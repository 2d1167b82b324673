/*
 * Fetches a script's text and grammar from the book database, runs it in an engine that a manager
 * builds on first use, and shows a box if the run fails. Both run methods call Prepare, read one
 * row through the shared statement, close it, and then hand over to RunLoaded. While a script
 * runs, the engine calls back into LoadScriptUnit for units and CallMethod for functions, which
 * passes on what it does not answer itself. The last part ties this to the book window: one
 * command for named scripts and one opener for script elements.
 */
#include "shell/ScriptManager.h"

#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "elements/CtrlDBField.h"
#include "page/BaseDatos.h"
#include "page/BookPage.h"
#include "page/CtrlObject.h"
#include "page/LstContent.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/SysUtils.h"
#include "platform/script/Script.h"
#include "platform/win32/WinTypes.h"
#include "shell/ElementOpeners.h"
#include "shell/ScriptClasses.h"
#include "shell/WndLibro.h"

#include <QMetaType>

#include <cstdlib>

namespace {

// Used twice, and both must agree: the opener is registered for this type, and unit look-up
// accepts elements of this type alone.
constexpr int kScriptElementType = 33;
constexpr int32_t cmdRunScript = 141;

// The MB_ values are flags to be added together: MB_YESNO + MB_ICONQUESTION is 4 + 32, so 36
// reaches ShowDialog as Flags.
const struct {
  const char16_t* Name;
  int Value;
} kIntegerConstants[] = {
    {u"MB_OK", 0},          {u"MB_OKCANCEL", 1},       {u"MB_YESNO", 4},        {u"MB_YESNOCANCEL", 3},
    {u"MB_ICONEXCLAMATION", 48}, {u"MB_ICONINFORMATION", 64}, {u"MB_ICONQUESTION", 32}, {u"MB_ICONSTOP", 16},
    {u"IDOK", 1},           {u"IDYES", 6},             {u"IDNO", 7},            {u"IDCANCEL", 2},
    {u"IDABORT", 3},        {u"IDRETRY", 4},           {u"IDIGNORE", 5},        {u"etFile", 0},
    {u"etImage", 1},        {u"etMovie", 2},           {u"etFlash", 3},         {u"etText", 4},
    {u"etMetafile", 5},     {u"etWebfile", 6},         {u"etLink", 7},          {u"etPanel", 8},
    {u"etShape", 9},        {u"etButton", 10},         {u"etLabel", 11},        {u"etEdit", 12},
    {u"etCheckBox", 13},    {u"etComboBox", 14},       {u"etListBox", 15},      {u"etScrollBar", 16},
    {u"etTrackBar", 17},    {u"etBlockA", 18},         {u"etBlockB", 19},       {u"etQuestion", 20},
    {u"etAudio", 21},       {u"etEquation", 22},       {u"etTable", 23},
};

// Windows colour values: red in the lowest byte.
const struct {
  const char16_t* Name;
  int Value;
} kColorConstants[] = {
    {u"clAqua", 0xFFFF00},   {u"clBlack", 0x000000},  {u"clBlue", 0xFF0000},  {u"clDkGray", 0x808080},
    {u"clFuchsia", 0xFF00FF}, {u"clGray", 0x808080},  {u"clGreen", 0x008000}, {u"clLime", 0x00FF00},
    {u"clLtGray", 0xC0C0C0}, {u"clMaroon", 0x000080}, {u"clNavy", 0x800000},  {u"clOlive", 0x008080},
    {u"clPurple", 0x800080}, {u"clRed", 0x0000FF},    {u"clSilver", 0xC0C0C0}, {u"clTeal", 0x808000},
    {u"clWhite", 0xFFFFFF},  {u"clYellow", 0x00FFFF},
};

// A function added here also needs an answer: without its own branch in CallMethod, a call goes to
// the call handler.
const char16_t* const kFunctions[] = {
    u"function FindCtrl(const Name: string): TCtrlObject",
    u"function FindByType(Type: integer): TCtrlObject",
    u"function ShowDialog(const Msg: string; const Tit: string; Flags: integer= 0): integer",
    u"function ColorRGB(R, G, B: integer): TColor",
    u"procedure Invalidate()",
    u"procedure Sleep(Time: integer)",
    u"procedure NextPage()",
    u"procedure PrevPage()",
    u"procedure GotoPage(const Alias: string)",
    u"procedure ShowElement(const Alias: string)",
};

QVariant ToVariant(const TfsValue& v) {
  switch (v.Kind()) {
    case TfsValue::vkBool: return v.Bool();
    case TfsValue::vkInt: return qlonglong(v.Int());
    case TfsValue::vkFloat: return v.Float();
    case TfsValue::vkString: return v.Str();
    case TfsValue::vkObject: return QVariant::fromValue<TObject*>(v.ObjectRef().Get());
    default: return QVariant();
  }
}

// Pointer types are compared first because their ids are assigned at run time and cannot be case
// labels. The match is exact: a TCtrlDBField* must be stored as TCtrlObject* or TObject*, or it
// ends as an empty value.
TfsValue FromVariant(const QVariant& v) {
  const QMetaType type = v.metaType();
  if (type == QMetaType::fromType<TCtrlObject*>()) return TfsValue::FromObject(v.value<TCtrlObject*>());
  if (type == QMetaType::fromType<TObject*>()) return TfsValue::FromObject(v.value<TObject*>());
  switch (type.id()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return qint64(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return v.toDouble();
    case QMetaType::QString: return v.toString();
    default: return TfsValue();
  }
}

// The first shared statement of the data module; an error when there is none.
TIBSQL& SharedQuery() {
  TModuloDatos* module = ModuloDatos();
  // Thrown before the caller has built its TCloseQuery, so there is no statement to close on this
  // path.
  if (module == nullptr) throw Exception(QStringLiteral("The book database is not open"));
  return module->SqlQuery1;
}

// Closes the statement on early returns and exceptions too. It refers to the statement without
// owning it.
struct TCloseQuery {
  TIBSQL& Query;
  ~TCloseQuery() { SqlClose(Query); }
};

}  // namespace

// Constructor and destructor are defined here because the header only declares TfsScript, and the
// unique_ptr needs the complete type to delete it.
TScriptManager::TScriptManager() = default;

TScriptManager::~TScriptManager() = default;

void TScriptManager::Prepare(TObject* sender) {
  if (!FScript) {
    fsSetShowMessageHandler([](const QString& text) { ShowMessage(text); });
    FScript = std::make_unique<TfsScript>();
    FScript->SetParent(fsGlobalUnit());
    // The callbacks keep this manager's address. That holds because the manager owns the engine
    // and cannot be copied.
    FScript->OnGetUnit = [this](const QString& name, QString& text) { LoadScriptUnit(name, text); };
    AddScriptClasses(*FScript);
    for (const auto& c : kIntegerConstants)
      FScript->AddConst(QString::fromUtf16(c.Name), QStringLiteral("Integer"), TfsValue(c.Value));
    for (const auto& c : kColorConstants)
      FScript->AddConst(QString::fromUtf16(c.Name), QStringLiteral("TColor"), TfsValue(c.Value));
    for (const char16_t* declaration : kFunctions) {
      FScript->AddMethod(QString::fromUtf16(declaration),
                         [this](TObject* instance, const QString& className, const QString& name, TfsArgs& args) {
                           return CallMethod(instance, className, name, args);
                         });
    }
    FScript->AddVariable(QStringLiteral("Sender"), QStringLiteral("TCtrlDBField"), TfsValue::FromObject(sender));
    // Set after the registrations above, so that they do not carry this mark. What a run adds
    // later does, and ClearItems(this) removes just that.
    FScript->SetAddedBy(this);
  }
  FScript->ClearItems(this);
}

void TScriptManager::RunElementScript(int elementCode, TObject* sender) {
  Prepare(sender);
  // Declared outside the block so that they outlive the query. The statement is closed at the
  // inner brace, and a unit requested during the run can then use the same one.
  QString text, syntax;
  {
    TIBSQL& q = SharedQuery();
    TCloseQuery close{q};
    SqlOpenByInt(q, QStringLiteral("SELECT contenido, opciones FROM elemento WHERE codigo= :codigo"),
                 QStringLiteral("codigo"), elementCode);
    // A code without a row ends quietly, whereas a missing named script is reported.
    if (q.Eof()) return;
    text = SqlGetBlobText(q, QStringLiteral("contenido"));
    // The higher bits of the options play no part: 0x21 & 0xF is 1 and selects C++Script, while
    // 0x12 gives 2 and selects PascalScript.
    syntax = (SqlGetInt(q, QStringLiteral("opciones")) & 0xF) == 1 ? QStringLiteral("C++Script")
                                                                   : QStringLiteral("PascalScript");
  }
  RunLoaded(text, syntax);
}

void TScriptManager::RunNamedScript(const QString& name, TObject* sender) {
  Prepare(sender);
  QString text, syntax;
  {
    TIBSQL& q = SharedQuery();
    TCloseQuery close{q};
    SqlSetStatement(q, QStringLiteral("SELECT contenido, syntax FROM script WHERE nombre= :nombre"));
    SqlSetParamString(q, QStringLiteral("nombre"), name);
    SqlOpen(q);
    if (q.Eof()) {
      // Closed before the box, so the shared statement is not held open while the user reads it.
      // The guard closes it once more on return.
      SqlClose(q);
      ShowMessageBoxFmt(SResScriptMissing, SResScriptError, name, MB_ICONERROR);
      return;
    }
    // Passed to the engine as stored, so the row must hold a grammar name the engine knows, such
    // as PascalScript.
    syntax = SqlGetString(q, QStringLiteral("syntax"));
    text = SqlGetString(q, QStringLiteral("contenido"));
  }
  RunLoaded(text, syntax);
}

// Needs the engine, so Prepare must have run before.
void TScriptManager::RunLoaded(const QString& text, const QString& syntax) {
  FScript->SetLines(text);
  FScript->SetSyntaxType(syntax);
  if (!FScript->Run()) ShowScriptError(FScript->ErrorMsg(), FScript->ErrorPos());
}

void TScriptManager::ShowScriptError(const QString& message, const QString& position) {
  QString text = LoadResString(SResScriptAtLine);
  text.replace(QStringLiteral("%0:s"), message);
  text.replace(QStringLiteral("%1:s"), position);
  ShowMessageBoxResCaption(text, SResScriptError, MB_ICONERROR);
}

void TScriptManager::LoadScriptUnit(const QString& unitName, QString& unitText) {
  TIBSQL& q = SharedQuery();
  TCloseQuery close{q};
  SqlSetStatement(q, QStringLiteral("SELECT contenido FROM elemento WHERE nombre= :nombre and tipo_elem= :tipo_elem"));
  SqlSetParamString(q, QStringLiteral("nombre"), unitName);
  SqlSetParamInt(q, QStringLiteral("tipo_elem"), kScriptElementType);
  SqlOpen(q);
  // With no such element, unitText is left as the engine passed it.
  if (!q.Eof()) unitText = SqlGetBlobText(q, QStringLiteral("contenido"));
}

// Names are compared without regard to case, as Pascal scripts may write them either way.
TfsValue TScriptManager::CallMethod(TObject* instance, const QString& className, const QString& methodName,
                                    TfsArgs& args) {
  if (methodName.compare(u"ShowDialog", Qt::CaseInsensitive) == 0)
    return ShowMessageBox(args[0].AsString(), args[1].AsString(), UINT(args[2].AsInt()));
  // Red goes in the lowest byte, as in the colour constants: ColorRGB(128, 128, 0) is 128 + 32768
  // = 0x008080, the value of clOlive. Components are expected in the range 0 to 255.
  if (methodName.compare(u"ColorRGB", Qt::CaseInsensitive) == 0)
    return TfsValue(args[0].AsInt() + 256 * args[1].AsInt() + 65536 * args[2].AsInt());
  if (methodName.compare(u"Sleep", Qt::CaseInsensitive) == 0) {
    FScript->Wait(args[0].AsInt());
    return TfsValue(0);
  }
  // Without a handler the remaining functions do nothing and give 0.
  if (!FCallHandler) return TfsValue(0);
  QVariantList arguments;
  for (int i = 0; i < args.Count(); ++i) arguments.append(ToVariant(args[i]));
  // The instance becomes an untyped pointer here, so the handler has to read it back as a
  // TObject*.
  return FromVariant(FCallHandler(instance, className, methodName, arguments));
}

// ---------------------------------------------------------------------------------------------------------
// The book window's side

namespace {

// The element of the page shown that raised the command, or null: a sender is an address only, and only
// one of the page's own elements becomes the script's Sender.
TObject* PageElement(void* sender) {
  TWndLibro* book = BookWindow();
  TLstContent* view = book != nullptr ? book->PageView() : nullptr;
  TPagina* page = view != nullptr ? view->GetPagina() : nullptr;
  if (sender == nullptr || page == nullptr) return nullptr;
  for (int i = 0; i < page->Count(); ++i) {
    auto* field = dynamic_cast<TCtrlDBField*>(page->GetItem(i));
    // The sender has lost its type, and a base part may lie at another address than the whole
    // object, so both addresses are tried. The sender is compared and never dereferenced.
    if (field != nullptr && (static_cast<void*>(field) == sender ||
                             static_cast<void*>(static_cast<TCtrlObject*>(field)) == sender))
      return field;
  }
  return nullptr;
}

TScriptCallHandler BookCallHandler() {
  return [](void* instance, const QString& className, const QString& methodName, const QVariantList& arguments) {
    // Looked up at the time of the call, not captured. With no book window the script receives an
    // empty value.
    TWndLibro* book = BookWindow();
    return book != nullptr ? book->ScriptCall(instance, className, methodName, arguments) : QVariant();
  };
}

}  // namespace

void RegisterScriptCommands() {
  // The parameter is a copy of the name made by WideStrDup (TCtrlDBField::PostScriptCall); it is freed here,
  // once the script has run, also when it fails.
  RegisterBookCommand(cmdRunScript, [](TWndLibro& book, TActionBase* action) {
    auto* text = reinterpret_cast<char16_t*>(action->Param);
    // Cleared before the early return and the run, so the action does not keep an address that is
    // about to be freed.
    action->Param = 0;
    struct TFree {
      char16_t* Text;
      ~TFree() { std::free(Text); }
    } owned{text};
    if (text == nullptr) return;
    book.ScriptManager()->RunNamedScript(QString::fromUtf16(text), nullptr);
  });
  RegisterElementOpener(kScriptElementType, [](const TElementOpenRequest& request) {
    // Prepare binds Sender on a manager's first use, so a new manager is what lets this script see
    // its own element.
    TScriptManager manager;  // one for this run, freed however it ends
    manager.SetCallHandler(BookCallHandler());
    manager.RunElementScript(request.Code, PageElement(request.Sender));
  });
}
