// Content delivery to the embedded viewers: who answers the element addresses (page/ContentAddress.h) by
// the "HttpSrvrType" setting, started when the main form is shown and stopped when it closes.
//
//   0 (and any unknown value): the in-process scheme of the viewers' profile (HttpProtocol.h);
//   1: the local content server (ModuleHttpServer.h);
//   2: a file server elsewhere; the viewer only builds its addresses.
//
// Temporary copies of element files live in a private folder of the run (ContentCopyFolder), removed at
// stop and, after a crash, at the next start. User-interface thread only.
#pragma once

#include "platform/rtl/Classes.h"

#include <QString>

#include <memory>

// Stops what runs, then starts delivery by the mode of the settings.
void StartWebDelivery();
// Stops the server or scheme, drops the remembered addresses from the viewers' cache and removes the copies.
void StopWebDelivery();
// Installs StartWebDelivery and StopWebDelivery into the main form's services, joins delivery to the
// embedded viewers and registers the viewer forms.
void RegisterWebDelivery();

// The run's private folder for temporary copies (made readable by the user only on first use; folders
// that runs which ended without stopping left behind are removed then). Empty when it cannot be made.
QString ContentCopyFolder();
// Removes the folder with its files; the next ContentCopyFolder makes a new one.
void RemoveContentCopyFolder();
// A new empty file in the copy folder, readable by the user only; empty when none can be made.
QString NewContentCopyFile();

// Element files larger than this are copied to a private file instead of memory.
constexpr int64_t kContentMemoryCopyLimit = 8 * 1024 * 1024;
constexpr int kMaxContentCodeSegment = 127;
constexpr int kMaxContentFilePath = 259;

// A request path of an element address: "/" (one or more), the code segment, "/" (one or more), the kind
// digit and the rest of its segment, exactly one "/", the file path. Not valid when a part is missing, the
// code segment is longer than 127 characters or the file path longer than 259.
struct TContentRequestPath {
  QString Code;
  int Kind = 0;
  QString File;  // with "\" for "/" and ":" for "|"
  bool Valid = false;
};
TContentRequestPath SplitContentPath(const QString& path);
// The regular file of the folder (canonical, empty when it does not exist) that a request's relative file
// path names, links resolved; empty for a path with a drive, a leading "\", a ".." segment, or one that
// resolves outside the folder. Safe on any thread.
QString ResolveContentPlainFile(const QString& folder, const QString& file);
// Copies the rest of the stream into memory, or above kContentMemoryCopyLimit into a private copy file
// whose name is removed at once (the open stream keeps its bytes); the copy reads from position 0. Null
// when no copy file can be made. Safe on any thread.
std::unique_ptr<TStream> CopyOutContent(TStream& source);
