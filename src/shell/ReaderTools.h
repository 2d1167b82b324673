// The reader's tools in the book window: the command codes, element openers and seams by which the
// dialogs, the note viewers, the dictionary entry, the clock, the picture window, the splash and the hover
// pop-ups of this folder are reached.
//
//   106 the clock (open or close)           302 the note finder
//   112 the dictionary entry of a code      303 the reading-point finder
//   116 a dictionary word's tip             132 a tool tip        133 an image tip
//   element types 1 (picture window) and 4 (the text's tip); a paragraph's image button (134, type 1)
//   the splash after the start (2049); the hints of drawn controls; the page views' services
//
// Each single window (the dictionary entry, the clock, the note finder) is process-wide and forgotten when
// it closes. User-interface thread only.
#pragma once

#include "platform/rtl/Types.h"

#include <QString>

class TCtrlObject;
class TWndBase;
class TWndDiccion;
class TWndLibro;

// Registers every code and opener above (once at start-up; again replaces the same handlers).
void RegisterReaderTools();

// The open dictionary entry window, or null.
TWndDiccion* DictionaryWindow();
// The window layer's hint routine (SetShowToolTipProc): a balloon with the text at the point, following the
// pointer within the anchor when one is given; one that the book window shows itself becomes its current
// pop-up.
void ShowReaderHint(TWndBase* owner, TPoint screenPoint, const TRect* anchor, TCtrlObject* control, const QString& text);
// The reading-point finder over the content window: a chosen point on a page turns the book there
// (command 111 with its vertical position).
void FindReadingPoint(TWndLibro& book);
