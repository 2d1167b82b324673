// TFormConfigLibro: the configuration dialog. It edits part of the settings record (the two database
// connections, the data and exam folders, the print footer, the mail address, the monitor, the sounds, the
// exam PDF option and the content delivery mode) in memory; the record reaches the configuration file
// when the program ends, and most values take effect at the next start.
//
// It runs as the only form of the program (the configuration switch) or modally over the main form
// (Ctrl+F12). Its texts are the form's own English captions, not the interface language's.
//
// OK checks every number first and copies nothing while one is not a whole number (its error is shown and
// the dialog stays open); a server type left unchosen keeps the setting as it was.
#pragma once

#include "platform/vcl/Forms.h"

#include <memory>

class TButton;
class TCheckBox;
class TComboBox;
class TEdit;
class TGroupBox;
class TLabel;
class TPageControl;
class TRadioGroup;
class TTabSheet;
class TUpDown;

class TFormConfigLibro : public TForm {
 public:
  // configurationOnly: the program runs this dialog alone; it then opens centred on the primary monitor.
  TFormConfigLibro(TComponent* owner, bool configurationOnly);
  ~TFormConfigLibro() override;

  // The controls, for the tests.
  struct TDatabaseControls {
    TGroupBox* Group = nullptr;
    TEdit* Server = nullptr;
    TButton* ServerButton = nullptr;
    TEdit* File = nullptr;
    TButton* FileButton = nullptr;
    TComboBox* ConnType = nullptr;
    TEdit* User = nullptr;
    TEdit* Password = nullptr;
  };
  TPageControl* Pages = nullptr;
  TTabSheet* TabParameters = nullptr;
  TTabSheet* TabOptions = nullptr;
  TTabSheet* TabDatabase = nullptr;
  TTabSheet* TabServer = nullptr;
  TEdit* DataFolder = nullptr;
  TButton* DataFolderButton = nullptr;
  TEdit* Footer1 = nullptr;
  TEdit* Footer2 = nullptr;
  TEdit* MailTo = nullptr;
  TComboBox* Monitor = nullptr;
  TCheckBox* PlayClick = nullptr;
  TCheckBox* PlayTimeOut = nullptr;
  TCheckBox* ExamSavePdf = nullptr;
  TLabel* ExamFolderLabel = nullptr;
  TEdit* ExamFolder = nullptr;
  TButton* ExamFolderButton = nullptr;
  TDatabaseControls BookDatabase;
  TDatabaseControls UserDatabase;
  TRadioGroup* ServerType = nullptr;
  TLabel* HttpPortLabel = nullptr;
  TEdit* HttpPort = nullptr;
  TUpDown* HttpPortUpDown = nullptr;
  TGroupBox* FileServer = nullptr;
  TEdit* FileServerName = nullptr;
  TButton* FileServerButton = nullptr;
  TEdit* FileServerMain = nullptr;
  TEdit* FileServerHttp = nullptr;
  TEdit* FileServerPort = nullptr;
  TCheckBox* FileServerStream = nullptr;
  TButton* Ok = nullptr;
  TButton* Cancel = nullptr;

  // The handlers, as the controls call them.
  void FormShow();
  void BtnOkClick();
  void ServerTypeClick();
  void ExamPdfClick();

 private:
  template <typename T>
  T* Make(TWinControl* parent, int left, int top, int width, int height);
  TLabel* MakeLabel(TWinControl* parent, const QString& caption, int left, int top, int width);
  void MakeDatabaseGroup(TDatabaseControls& controls, const QString& caption, int top);
  void PickServer(TEdit* edit, const QString& title);
  void PickDatabaseFile(TEdit* edit);
};

// Runs the dialog modally over the main form (Ctrl+F12) and frees it.
void RunConfigurationDialog(TCustomForm* owner);
// The configuration-only run: the dialog as the application's main form until it closes. Returns when it
// has closed.
void RunConfigurationOnly();
