// The films of the book, as the shell wires them: the opener of movie elements (type 2: a floating video
// form playing the element's file), and the media chooser and time-mark list that movie windows open
// (their commands 204 and 218). RegisterMovieUnits runs once at start-up.
//
// User-interface thread only.
#pragma once

#include "platform/win32/Window.h"

#include <QString>

class TMovieWindow;
struct TMovieChoice;

void RegisterMovieUnits();

// The media chooser over the window's parent, modal; true with the reader's choice.
bool ChooseMovieForWindow(TMovieWindow& window, TMovieChoice& choice);
// The time-mark list of the text for the window, shown; its native window (null when it could not be made).
HWND ShowTimeListForWindow(TMovieWindow& window, const QString& timeList);
