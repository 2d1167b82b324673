// Saved exercise answers as the exam-result plug-in hands them back: one answer per line,
//   [name]:[value]
// where a radio answer is named "#RadGrp#" followed by its group number and carries "any text]-[caption".
// This unit reads those lines, and declares what an exercise of the page offers to take an answer back.
#pragma once

#include <QString>
#include <QStringList>

// An exercise element that can show a saved answer (typed text, a chosen entry, placed blocks...). The
// exercise classes implement it; the book page view finds them by it.
class TExerciseAnswer {
 public:
  virtual ~TExerciseAnswer() = default;
  // Shows the exercise without an answer.
  virtual void ClearAnswer() = 0;
  // Puts a saved answer back, read in the exercise's own form.
  virtual void SetAnswer(const QString& answer) = 0;
};

// A check box that belongs to a radio group.
class TRadioAnswer {
 public:
  virtual ~TRadioAnswer() = default;
  virtual int GetRadioGroup() const = 0;
  virtual QString GetRadioCaption() const = 0;
  // Checks the box (its current state becomes checked).
  virtual void CheckRadio() = 0;
};

struct TAnswerLine {
  QString Name;
  QString Value;
  bool Radio = false;  // the name was "#RadGrp#" and a group number
  int Group = 0;
  bool HasCaption = false;  // the value held "]-["
  QString Caption;          // the part of the value after its first "]-["
};

// Splits at CR, LF or CR LF.
QStringList SplitAnswerLines(const QString& text);
// Reads one line; false for a line that is not an answer (no "]:[" after the first "[", or a radio group
// whose number is not an integer).
bool ParseAnswerLine(const QString& line, TAnswerLine& answer);
