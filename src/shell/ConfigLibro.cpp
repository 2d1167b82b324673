/*
 * Builds the configuration dialog in code and moves values between its controls and the shared
 * settings record. The constructor makes the controls and wires their events but reads no setting
 * apart from the screen's monitor list; FormShow then fills the controls from BookSettings(), and
 * BtnOkClick writes them back. Between those two points edits live only in the controls, so Cancel
 * has nothing to undo. Controls that are hidden still take part in both copies, which is how
 * values the user can't see survive an OK. A new setting therefore needs a line in both FormShow
 * and BtnOkClick.
 */
#include "shell/ConfigLibro.h"

#include "common/ResStrings.h"
#include "common/ShellFolders.h"
#include "common/Utils.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/BookSettings.h"

namespace {

// Always entry 0 of the monitor list. It is display text only: BtnOkClick stores an empty name for
// it, never this caption.
const QString kMainMonitor = QStringLiteral("Main monitor");

}  // namespace

// Creates a control whose owner is the form and whose parent is the given container. Owner and
// parent differ on purpose: the owner frees it, while the parent decides where it appears, so left
// and top count from the parent's corner and not from the form's.
template <typename T>
T* TFormConfigLibro::Make(TWinControl* parent, int left, int top, int width, int height) {
  auto* control = new T(this);  // owned by the form
  control->SetParent(parent);
  control->SetBounds(left, top, width, height);
  return control;
}

TLabel* TFormConfigLibro::MakeLabel(TWinControl* parent, const QString& caption, int left, int top, int width) {
  auto* label = Make<TLabel>(parent, left, top, width, 18);
  label->SetCaption(caption);
  return label;
}

// Fills one set of database controls, so that both connections share the same layout and
// behaviour. The caption serves twice, as the group's title and as the label over the file edit.
// Each group is 130 high; the callers pass tops of 8 and 146, which leaves 146 - (8 + 130) = 8
// pixels between them.
void TFormConfigLibro::MakeDatabaseGroup(TDatabaseControls& c, const QString& caption, int top) {
  c.Group = Make<TGroupBox>(TabDatabase, 8, top, 424, 130);
  c.Group->SetCaption(caption);
  MakeLabel(c.Group, QStringLiteral("Server"), 10, 20, 300);
  c.Server = Make<TEdit>(c.Group, 10, 38, 370, 21);
  c.ServerButton = Make<TButton>(c.Group, 385, 38, 28, 21);
  c.ServerButton->SetCaption(QStringLiteral("..."));
  MakeLabel(c.Group, caption, 10, 66, 300);
  c.File = Make<TEdit>(c.Group, 10, 84, 370, 21);
  c.FileButton = Make<TButton>(c.Group, 385, 84, 28, 21);
  c.FileButton->SetCaption(QStringLiteral("..."));
  // Kept for the settings, not shown.
  c.ConnType = Make<TComboBox>(c.Group, 10, 108, 120, 21);
  c.ConnType->SetStyle(TComboBoxStyle::csDropDownList);
  // The settings hold the position in this list, not the text: TCP/IP is 0, NetBEUI 1 and SPX 2.
  // Reordering the names would change the meaning of values already stored.
  for (const char* name : {"TCP/IP", "NetBEUI", "SPX"}) c.ConnType->Items().Add(QString::fromLatin1(name));
  c.ConnType->SetVisible(false);
  c.User = Make<TEdit>(c.Group, 140, 108, 100, 21);
  c.User->SetVisible(false);
  c.Password = Make<TEdit>(c.Group, 250, 108, 100, 21);
  c.Password->SetPasswordChar(u'*');
  c.Password->SetVisible(false);
  // The edit's pointer is copied into the handler, so each group's button writes to its own edit
  // although both groups run this same code.
  c.ServerButton->OnClick = [this, edit = c.Server](TWinControl*) { PickServer(edit, QStringLiteral("Select the server")); };
  c.FileButton->OnClick = [this, edit = c.File](TWinControl*) { PickDatabaseFile(edit); };
}

// The order matters: the pages control comes before its sheets, and the sheets before the controls
// that use them as parent. The handlers are attached near the end, when every control they reach
// exists.
TFormConfigLibro::TFormConfigLibro(TComponent* owner, bool configurationOnly) : TForm(owner) {
  SetCaption(QStringLiteral("Configuration"));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetBounds(0, 0, 470, 420);
  // The configuration-only run passes a null owner, so there is no owner form to centre on.
  SetPosition(configurationOnly ? TPosition::poScreenCenter : TPosition::poOwnerFormCenter);

  Pages = Make<TPageControl>(this, 8, 8, 454, 362);
  // Makes one sheet, owned by the form, and attaches it to Pages. The sheets appear in the order
  // of the calls below.
  auto tab = [this](const QString& caption) {
    auto* sheet = new TTabSheet(this);
    sheet->SetCaption(caption);
    sheet->SetPageControl(Pages);
    return sheet;
  };
  TabParameters = tab(QStringLiteral("Parameters"));
  TabOptions = tab(QStringLiteral("Options"));
  TabDatabase = tab(QStringLiteral("Database"));
  TabServer = tab(QStringLiteral("Server options"));

  MakeLabel(TabParameters, QStringLiteral("Folder containing the video files"), 10, 10, 400);
  DataFolder = Make<TEdit>(TabParameters, 10, 30, 380, 21);
  DataFolderButton = Make<TButton>(TabParameters, 395, 30, 28, 21);
  DataFolderButton->SetCaption(QStringLiteral("..."));
  DataFolderButton->SetHint(QStringLiteral("Search in database"));
  MakeLabel(TabParameters, QStringLiteral("Print page footer"), 10, 62, 400);
  Footer1 = Make<TEdit>(TabParameters, 10, 82, 413, 21);
  Footer2 = Make<TEdit>(TabParameters, 10, 106, 413, 21);
  MakeLabel(TabParameters, QStringLiteral("Electronic mail"), 10, 138, 400);
  MailTo = Make<TEdit>(TabParameters, 10, 158, 413, 21);
  MakeLabel(TabParameters, QStringLiteral("Open in the monitor..."), 10, 190, 400);
  Monitor = Make<TComboBox>(TabParameters, 10, 210, 413, 21);
  Monitor->SetStyle(TComboBoxStyle::csDropDownList);
  // Has to be added before the device names: FormShow searches from index 1 and BtnOkClick treats
  // index 0 as no named monitor.
  Monitor->Items().Add(kMainMonitor);
  for (const TMonitor& m : Screen()->Monitors()) Monitor->Items().Add(m.DeviceName);

  PlayClick = Make<TCheckBox>(TabOptions, 10, 10, 413, 20);
  PlayClick->SetCaption(QStringLiteral("Play sound when pressing buttons"));
  PlayTimeOut = Make<TCheckBox>(TabOptions, 10, 34, 413, 20);
  PlayTimeOut->SetCaption(QStringLiteral("Play sound when clock timeout"));
  ExamSavePdf = Make<TCheckBox>(TabOptions, 10, 58, 413, 20);
  ExamSavePdf->SetCaption(QStringLiteral("Save completed examinations in a PDF file"));
  ExamFolderLabel = MakeLabel(TabOptions, QStringLiteral("Examinations folder"), 10, 90, 400);
  ExamFolder = Make<TEdit>(TabOptions, 10, 110, 380, 21);
  ExamFolderButton = Make<TButton>(TabOptions, 395, 110, 28, 21);
  ExamFolderButton->SetCaption(QStringLiteral("..."));

  MakeDatabaseGroup(BookDatabase, QStringLiteral("Book database"), 8);
  MakeDatabaseGroup(UserDatabase, QStringLiteral("User database"), 146);

  ServerType = Make<TRadioGroup>(TabServer, 8, 8, 424, 78);
  ServerType->SetCaption(QStringLiteral("Server type"));
  // The second argument is the mode stored in HttpSrvrType. The rest of the code reads this value
  // back through ItemObject and never relies on the item's position, so items can be moved as long
  // as they keep their value.
  ServerType->AddItem(LoadResString(SResPluggableProtocol), 0);
  ServerType->AddItem(LoadResString(SResHttpServer), 1);
  HttpPortLabel = MakeLabel(TabServer, QStringLiteral("HTTP port"), 10, 96, 200);
  HttpPort = Make<TEdit>(TabServer, 10, 116, 80, 21);
  HttpPortUpDown = Make<TUpDown>(TabServer, 90, 116, 17, 21);
  HttpPortUpDown->Min = 0;
  HttpPortUpDown->Max = 65535;
  // Keeps the port as plain digits, 8080 and not 8,080.
  HttpPortUpDown->Thousands = false;
  // Ties the edit to the up-down, so that the position set in FormShow shows up as text in
  // HttpPort and BtnOkClick can read the port from the up-down.
  HttpPortUpDown->SetAssociate(HttpPort);
  FileServer = Make<TGroupBox>(TabServer, 8, 148, 424, 176);
  FileServer->SetCaption(QStringLiteral("File server"));
  MakeLabel(FileServer, QStringLiteral("Server"), 10, 20, 200);
  FileServerName = Make<TEdit>(FileServer, 10, 38, 370, 21);
  FileServerButton = Make<TButton>(FileServer, 385, 38, 28, 21);
  FileServerButton->SetCaption(QStringLiteral("..."));
  MakeLabel(FileServer, QStringLiteral("Main url"), 10, 64, 200);
  FileServerMain = Make<TEdit>(FileServer, 10, 82, 403, 21);
  MakeLabel(FileServer, QStringLiteral("HTTP port"), 10, 108, 120);
  FileServerHttp = Make<TEdit>(FileServer, 10, 126, 100, 21);
  MakeLabel(FileServer, QStringLiteral("TCP port"), 130, 108, 120);
  FileServerPort = Make<TEdit>(FileServer, 130, 126, 100, 21);
  FileServerStream = Make<TCheckBox>(FileServer, 10, 152, 300, 20);
  FileServerStream->SetCaption(QStringLiteral("Activate file streaming"));

  Ok = Make<TButton>(this, 302, 384, 75, 25);
  Ok->SetCaption(QStringLiteral("Ok"));
  Ok->Default = true;
  Cancel = Make<TButton>(this, 387, 384, 75, 25);
  Cancel->SetCaption(QStringLiteral("Cancel "));
  Cancel->Cancel = true;

  Pages->SetActivePage(TabParameters);
  ExamSavePdf->OnClick = [this](TWinControl*) { ExamPdfClick(); };
  ServerType->OnClick = [this](TWinControl*) { ServerTypeClick(); };
  Ok->OnClick = [this](TWinControl*) { BtnOkClick(); };
  // The same form runs modally or as the main form. A modal result ends only the modal run; the
  // other has to be closed.
  Cancel->OnClick = [this](TWinControl*) {
    if (Modal()) SetModalResult(mrCancel);
    else Close();
  };
  DataFolderButton->OnClick = [this](TWinControl*) {
    QString path = DataFolder->Text();
    if (BrowseForFolder(Handle(), QStringLiteral("Select folder containing the video files"), path))
      DataFolder->SetText(path);
  };
  // The exam folder is kept in its macro form. The macro is expanded so that the browser can start
  // at a real folder, and the chosen path is encoded again before it goes back into the edit; a
  // cancelled browse leaves the text as it was.
  ExamFolderButton->OnClick = [this](TWinControl*) {
    QString path = ExpandPathMacro(ExamFolder->Text());
    if (BrowseForFolder(Handle(), QStringLiteral("Select the folder for examinations"), path))
      ExamFolder->SetText(EncodePathMacro(path));
  };
  FileServerButton->OnClick = [this](TWinControl*) {
    PickServer(FileServerName, QStringLiteral("Select the file server"));
  };
  OnShow = [this](TCustomForm*) { FormShow(); };
}

TFormConfigLibro::~TFormConfigLibro() = default;

// Offers the edit's present text as the starting name and replaces it only when a computer is
// chosen. Shared by both database groups and the file server.
void TFormConfigLibro::PickServer(TEdit* edit, const QString& title) {
  QString name = edit->Text();
  if (BrowseForComputer(Handle(), title, name)) edit->SetText(name);
}

// The edit may hold a path relative to the program's folder. It is made absolute for the dialog
// and turned back against ExeFolder() after a choice, so a database kept beside the program can
// still be found when the whole folder moves.
void TFormConfigLibro::PickDatabaseFile(TEdit* edit) {
  TOpenDialog dialog(nullptr);
  dialog.Title = QStringLiteral("Database");
  dialog.Filter = QStringLiteral(
      "Databases (*.gdb, *.fdb)|*.gdb;*.fdb|InterBase (*.gdb)|*.gdb|FireBird (*.fdb)|*.fdb|All (*.*)|*.*");
  dialog.Options = ofPathMustExist | ofFileMustExist;
  dialog.FileName = ExpandExeRelativePath(edit->Text());
  if (dialog.Execute(Handle())) edit->SetText(ExpandRelativePath(ExeFolder(), dialog.FileName));
}

// Loads the controls from the settings each time the form is shown, then brings the dependent
// controls into line with the loaded values.
void TFormConfigLibro::FormShow() {
  const TBookSettings& s = BookSettings();
  DataFolder->SetText(s.DataFolder);
  Footer1->SetText(s.ImprDescrip1);
  Footer2->SetText(s.ImprDescrip2);
  MailTo->SetText(s.MailTo);
  // One routine for both connections, the counterpart of databaseOut in BtnOkClick; the two must
  // cover the same fields.
  auto databaseIn = [](TDatabaseControls& c, const TConnectionSettings& d) {
    c.Server->SetText(d.SrvrName);
    c.File->SetText(d.FileName);
    c.User->SetText(d.UserName);
    c.Password->SetText(d.Password);
    c.ConnType->SetItemIndex(d.ConnType);
  };
  databaseIn(BookDatabase, s.Database);
  databaseIn(UserDatabase, s.Usuarios);
  PlayClick->SetChecked(s.PlayClick);
  PlayTimeOut->SetChecked(s.PlayTimeOut);
  ExamSavePdf->SetChecked(s.ExamSavePDF);
  ExamFolder->SetText(s.ExamSaveFolder);
  // Set on the up-down, not on the edit, because the position is what BtnOkClick saves.
  HttpPortUpDown->SetPosition(s.HttpSrvrPort);
  FileServerName->SetText(s.FileSrvrName);
  FileServerMain->SetText(s.FileSrvrMain);
  FileServerHttp->SetText(QString::number(s.FileSrvrHttp));
  FileServerPort->SetText(QString::number(s.FileSrvrPort));
  FileServerStream->SetChecked(s.FileSrvrStrm);
  // Stays -1 when no item carries the stored mode. With a stored mode of 2, for example, neither
  // item (0 and 1) matches, nothing is selected, and BtnOkClick leaves the mode alone.
  int chosen = -1;
  for (int i = 0; i < ServerType->ItemCount(); ++i)
    if (ServerType->ItemObject(i) == s.HttpSrvrType) chosen = i;
  ServerType->SetItemIndex(chosen);
  // Called directly so that visibility follows the loaded values even if setting them raises no
  // click.
  ServerTypeClick();
  ExamPdfClick();
  // Falls back to the main monitor when the stored name is empty or no connected device bears it.
  // If two entries had the same name, the later one would win.
  int monitor = 0;
  for (int i = 1; i < Monitor->Items().Count(); ++i)
    if (!s.Monitor.isEmpty() && Monitor->Items().Get(i) == s.Monitor) monitor = i;
  Monitor->SetItemIndex(monitor);
}

// Copies the dialog into the settings record and ends the dialog. Parsing into locals comes before
// the first assignment, so a failure can't leave the record half updated.
void TFormConfigLibro::BtnOkClick() {
  // Every number first: a text that is no number changes nothing and keeps the dialog open.
  int fileServerHttp = 0;
  int fileServerPort = 0;
  try {
    // StrToInt throws on text such as "80a". Fields left untouched hold the numbers FormShow wrote
    // there, so they pass.
    fileServerHttp = StrToInt(FileServerHttp->Text());
    fileServerPort = StrToInt(FileServerPort->Text());
  } catch (const EConvertError& e) {
    Application()->ShowException(e);
    return;
  }
  TBookSettings& s = BookSettings();
  s.MailTo = MailTo->Text();
  s.ImprDescrip1 = Footer1->Text();
  s.ImprDescrip2 = Footer2->Text();
  s.DataFolder = DataFolder->Text();
  auto databaseOut = [](const TDatabaseControls& c, TConnectionSettings& d) {
    d.SrvrName = c.Server->Text();
    d.FileName = c.File->Text();
    d.UserName = c.User->Text();
    d.Password = c.Password->Text();
    // An item index of -1, meaning nothing selected, is stored as 0, the first protocol of the
    // list.
    d.ConnType = std::max(0, c.ConnType->ItemIndex());
  };
  databaseOut(BookDatabase, s.Database);
  databaseOut(UserDatabase, s.Usuarios);
  s.PlayClick = PlayClick->Checked();
  s.PlayTimeOut = PlayTimeOut->Checked();
  // No type chosen (a mode the group does not offer) keeps the mode as it was.
  if (ServerType->ItemIndex() >= 0) s.HttpSrvrType = static_cast<int>(ServerType->ItemObject(ServerType->ItemIndex()));
  // Needs no parsing above, since the up-down already holds a number.
  s.HttpSrvrPort = HttpPortUpDown->Position();
  s.ExamSavePDF = ExamSavePdf->Checked();
  s.ExamSaveFolder = ExamFolder->Text();
  s.FileSrvrName = FileServerName->Text();
  s.FileSrvrMain = FileServerMain->Text();
  s.FileSrvrHttp = fileServerHttp;
  s.FileSrvrPort = fileServerPort;
  s.FileSrvrStrm = FileServerStream->Checked();
  // Entry 0 becomes an empty name, which FormShow turns back into entry 0. A later entry is stored
  // by its device name, because its position may differ the next time the monitors are listed.
  s.Monitor = Monitor->ItemIndex() > 0 ? Monitor->Items().Get(Monitor->ItemIndex()) : QString();
  if (Modal()) SetModalResult(mrOk);
  else Close();
}

// Shows just the controls that belong to the selected mode. It changes visibility alone, so text
// in hidden controls is kept and still saved.
void TFormConfigLibro::ServerTypeClick() {
  const int index = ServerType->ItemIndex();
  // -1 stands for no selection and equals none of the modes tested below, so both sets of controls
  // are hidden.
  const intptr_t mode = index >= 0 ? ServerType->ItemObject(index) : -1;
  HttpPortLabel->SetVisible(mode == 1);
  HttpPort->SetVisible(mode == 1);
  HttpPortUpDown->SetVisible(mode == 1);
  FileServer->SetVisible(mode == 2);
}

// Unticking the option hides the folder but doesn't clear it; ticking it again brings back the
// same text.
void TFormConfigLibro::ExamPdfClick() {
  const bool on = ExamSavePdf->Checked();
  ExamFolderLabel->SetVisible(on);
  ExamFolder->SetVisible(on);
  ExamFolderButton->SetVisible(on);
}

// The form lives on the stack, so it is destroyed on return, whichever button ended it. Its result
// isn't needed, as BtnOkClick has already written the settings.
void RunConfigurationDialog(TCustomForm* owner) {
  TFormConfigLibro form(owner, false);
  form.ShowModal();
}

void RunConfigurationOnly() {
  auto* form = new TFormConfigLibro(nullptr, true);  // freed when the application's loop ends
  TApplication* app = Application();
  app->SetMainForm(form);
  app->RunMainForm();
  // The application must let go of the form before it is deleted, or it would keep a pointer to
  // freed memory.
  app->SetMainForm(nullptr);
  delete form;
}
