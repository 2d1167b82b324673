// The exam forms and the book window's commands that use them.
//
// TFormExamenPrincipal is the borderless modal form in which an exam is taken: its whole client area is
// the exam window (TWndExamen), which it creates when it is shown (only while the databases are open),
// keeps sized to itself and frees when it closes. Closing asks the exam window first (Finish): Cancel
// keeps the form open.
//
// TFormDatosAlumno asks the student's name and surnames before a graded page is saved as a PDF result.
// The identity is kept for the rest of the program's run: once a name and a first surname were accepted,
// the form shows them and cannot change them.
//
// Command 113 opens an exam (its code is the parameter) in an exam form over the main form; command 140
// grades the page shown and shows the grade, saving the page as a PDF result first when "ExamSavePDF" is
// on.
#pragma once

#include "platform/vcl/Forms.h"

#include <QString>

#include <cstdint>
#include <memory>

class TButton;
class TEdit;
class TGroupBox;
class TWndExamen;
class TWndLibro;

class TFormExamenPrincipal : public TForm {
 public:
  explicit TFormExamenPrincipal(TComponent* owner);
  ~TFormExamenPrincipal() override;

  void SetExamCode(int code) { FExamCode = code; }
  int ExamCode() const { return FExamCode; }
  TWndExamen* ExamWindow() const { return FExam.get(); }

  void FormShow();
  void FormClose(TCloseAction& action);
  void FormResize();
  void WndProc(TMessage& message) override;

 protected:
  void Resize() override;

 private:
  std::unique_ptr<TWndExamen> FExam;
  int32_t FExamCode = 0;
};

class TFormDatosAlumno : public TForm {
 public:
  // The edits show the identity known so far; with a name and a first surname known all three are
  // disabled.
  explicit TFormDatosAlumno(TComponent* owner);

  // Closing with OK stores the trimmed edits as the identity; without a name or a first surname the form
  // stays open.
  void FormClose(TCloseAction& action);
  // First surname, " ", second surname, ", ", name, each trimmed ("García López, Ana").
  QString GetFullName() const;

  TEdit* EditNombre = nullptr;
  TEdit* EditApellido1 = nullptr;
  TEdit* EditApellido2 = nullptr;
  TButton* BtnOk = nullptr;
  TButton* BtnCancel = nullptr;
  TGroupBox* Group = nullptr;
};

// The identity of this run (empty at start), and a way back to that start for the tests.
struct TStudentIdentity {
  QString Name;
  QString Surname1;
  QString Surname2;
};
TStudentIdentity& StudentIdentity();

// Command 113: the exam of the code in a modal exam form over the main form, freed afterwards.
void OpenExam(TWndLibro& book, int examCode);
// Command 140: the page shown graded; see above.
void EvaluatePage(TWndLibro& book);
void RegisterExamCommands();
