// TWndExamen: the exam window. It wraps the native window of the exam form and lays out in it a tool
// column on the right, a bar along the bottom, the list of the exam's questions on the left and the
// question view in a content window in the space left. The question view holds one page per question, all
// loaded while the exam is open, so that the reader's answers stay while moving between questions; when
// the form is about to close the window asks whether the exam is to be graded and shows the grade.
//
// Commands of its buttons and of the question list end here: none goes further up (the window has no
// parent). 114 shows a question, 119 and 120 the next and previous one, 103 the first, 128 shows or hides
// the list, 100 closes the form (its close handler asks through Finish), 101 minimises, 104 mails, 105
// opens the sound bar and 110 the help; the other buttons stay disabled.
//
// Coordinates: the exam form's client pixels. Ownership: the child windows belong to this window; the
// question view belongs to the content window. The exam form owns this window.
#pragma once

#include "shell/WndContainer.h"

#include "platform/rtl/Types.h"

#include <QString>

#include <cstdint>

class TCtrlButton;
class TCtrlPanel;
class TCustomForm;
class TLstContentPregunta;
class TWndContent;
class TWndIdxPregunta;
class TWndPanel;

// A grade as the exam boxes show it: fixed point with two decimals and the locale's decimal separator.
QString FixedGradeText(double grade);

class TWndExamen : public TWndBase {
 public:
  // Wraps the form's native window (the form keeps it).
  TWndExamen(TCustomForm* form, int examCode);
  ~TWndExamen() override;

  QString GetClassName() const override;

  // Creates the panels, buttons, question list and question view, and loads the exam's questions.
  void BuildLayout();
  // Shows the first question of the list (command 114 to itself); nothing without a list.
  void StartExam();
  // The closing dialog: asks whether to grade (Yes, No, Cancel); on Yes shows the grade of all questions.
  // Returns the last box's answer: 2 keeps the exam open.
  int Finish();
  void HandleCommand(TActionBase* action) override;

  // A drawn button of the panel at (x, y) that sends the code, with the skin picture and, when not empty,
  // the hint; the coloured variant draws its hot and pressed background in the colour.
  TCtrlButton* AddToolButton(TWndPanel* panel, int x, int y, int32_t code, const QString& image, const QString& hint);
  TCtrlButton* AddColouredToolButton(TWndPanel* panel, int x, int y, int32_t code, const QString& image,
                                     const QString& hint, TColor colour);

  // ---- Parts ----
  int ExamCode() const { return FExamCode; }
  TCustomForm* Form() const { return FForm; }
  TWndContent* Content() const { return FContent; }
  TWndIdxPregunta* QuestionList() const { return FQuestionList; }
  TWndPanel* BottomBar() const { return FBottomBar; }
  TWndPanel* ToolColumn() const { return FToolColumn; }
  TLstContentPregunta* QuestionView() const { return FQuestionView; }
  TCtrlPanel* BarFrame() const { return FBarFrame; }
  TCtrlPanel* NavigationFrame() const { return FNavigationFrame; }
  // The button of the code on the bottom bar or the tool column, or null.
  TCtrlButton* Button(int32_t code) const;

 private:
  // The screen whose width and height place the list and the lower tool group: the monitor that holds the
  // form's centre (the primary one when none does).
  TRect ScreenRect();
  TCtrlPanel* AddToolGroup(int top);
  void ShowQuestion(int code);
  int FirstQuestionCode() const;

  int32_t FExamCode;
  TCustomForm* FForm;
  TWndContent* FContent = nullptr;
  TWndIdxPregunta* FQuestionList = nullptr;
  TWndPanel* FBottomBar = nullptr;
  TWndPanel* FToolColumn = nullptr;
  TLstContentPregunta* FQuestionView = nullptr;
  TCtrlPanel* FBarFrame = nullptr;
  TCtrlPanel* FNavigationFrame = nullptr;
};
