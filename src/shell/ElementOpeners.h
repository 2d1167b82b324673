// Element openers: what the book window does with an element that shows something outside its page (a
// picture window, a film, a Flash or document viewer, a tip, a sound, a script run, a file handed to the
// desktop), chosen by the element's type.
//
// Each opener is registered by the unit that builds its window, under the element's type code, at
// start-up (RegisterElementOpener); the book window looks the element up and hands it to the opener of its
// type. A type without an opener opens nothing. This unit registers the file and link opener (type 6).
//
// Addresses and files leave the program only through the desktop's opener, and only when they are safe to
// hand it: web and mail addresses that IsOpenableLinkUrl passes, and files that are documents, never
// programs, scripts or launchers.
//
// User-interface thread only.
#pragma once

#include <QString>

#include <functional>

class TCustomForm;

// An element to open, as its row and the command that asks for it give it.
struct TElementOpenRequest {
  TCustomForm* Owner = nullptr;  // the main form, owner of the windows the opener makes; may be null
  void* Sender = nullptr;        // what raised the command (a script sees it as Sender)
  int Code = 0;                  // the element's code (always positive)
  int Type = 0;                  // tipo_elem
  QString Path;                  // ruta
  QString Name;                  // nombre
  int Options = 0;               // opciones
  bool Positive = true;          // the command's parameter was positive (films: open at once)
};

using TElementOpener = std::function<void(const TElementOpenRequest& request)>;

// Registers (or replaces, or with null withdraws) the opener of an element type.
void RegisterElementOpener(int type, TElementOpener opener);
bool HasElementOpener(int type);
// Hands the element to the opener of its type; false when the type has none (nothing happens then).
bool RunElementOpener(const TElementOpenRequest& request);

// The openers of this unit: type 6, files and links.
void RegisterFileElementOpeners();

// The viewer of web files (".co", ".wrl", ".htm", ".html" elements of type 6), registered by the unit that
// builds it; without one such files open nothing.
void RegisterWebFileOpener(TElementOpener opener);

// Type 6: a path that begins with "http://" is an address; a path with a macro ("$(") names a program of
// the reader's machine and opens nothing; a web file goes to the web file viewer; any other file is taken
// from the data folder (options bit 1) or copied out of the book into the run's folder, and handed to the
// desktop's opener unless it is a program, a script or a launcher, which is refused with a message.
void OpenFileElement(const TElementOpenRequest& request);

// Hands a web or mail address to the desktop's opener when IsOpenableLinkUrl passes it; a refused address
// is reported. True when it was handed on.
bool OpenAddress(const QString& url);

// The audio windows that play without being shown (the sounds of the page being read). The list owns
// them; ClearBackgroundAudio frees them (the book window does when it turns a page or closes).
class TListObject;
TListObject& BackgroundAudio();
void ClearBackgroundAudio();

// True when the file is a program, a script or a launcher by its content or its name's type: such files
// are never handed to the desktop's opener.
bool IsLaunchableFile(const QString& path);
