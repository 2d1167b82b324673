/*
 * Chooses what happens when an element outside the page is opened. RunElementOpener looks the type
 * up in a registry filled by RegisterElementOpener and calls what it finds; for files and links
 * that is OpenFileElement, which sorts a path into address, web file or document. Documents pass
 * through IsLaunchableFile before they reach the desktop. The registry, the web file viewer and
 * the background audio list are function-local statics without locks, created on first use.
 */
#include "shell/ElementOpeners.h"

#include "common/ListObject.h"
#include "common/ShellFolders.h"
#include "common/Utils.h"
#include "page/ElementFiles.h"
#include "page/ParaObject.h"
#include "platform/shell/Shell.h"
#include "platform/win32/MessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include <map>

namespace {

// Created at the first call, so units may register during start-up in whatever order they run.
std::map<int, TElementOpener>& Openers() {
  static std::map<int, TElementOpener> openers;
  return openers;
}

TElementOpener& WebFileOpener() {
  static TElementOpener opener;
  return opener;
}

// Types that run code or start programs when the desktop opens them.
const char* const kLaunchableTypes[] = {
    "application/x-executable",       "application/x-sharedlib",
    "application/x-pie-executable",   "application/x-core",
    "application/x-desktop",          "application/x-shellscript",
    "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-ms-shortcut",      "application/x-msi",
    "application/vnd.microsoft.portable-executable",
    "application/x-java-archive",     "application/x-java-jnlp-file",
    "application/x-iso9660-appimage", "application/vnd.appimage",
    "application/vnd.flatpak.ref",    "application/vnd.flatpak",
    "application/x-perl",             "text/x-python",
    "text/x-python3",                 "application/x-ruby",
    "application/x-php",              "application/javascript",
    "text/javascript",                "application/x-csh",
    "application/x-tcl",              "application/x-lua",
    "application/x-sh",               "application/x-bat",
};

// Besides the listed names, this catches types that the database derives from them, such as a
// specific script type descending from a listed one. An unknown type counts as not launchable.
bool IsLaunchableType(const QMimeType& type) {
  if (!type.isValid()) return false;
  for (const char* name : kLaunchableTypes) {
    const QString launchable = QString::fromLatin1(name);
    if (type.name() == launchable || type.inherits(launchable)) return true;
  }
  return false;
}

void RefuseFile(const QString& file) {
  ShowMessageBox(QStringLiteral("No se abre el archivo \"%1\": es un programa o un lanzador, y el libro solo "
                                "puede abrir documentos.")
                     .arg(QFileInfo(file).fileName()),
                 QString(), MB_OK | MB_ICONWARNING);
}

}  // namespace

// An empty opener erases the entry and is never stored, so HasElementOpener stays truthful and
// RunElementOpener can call what it finds without testing it.
void RegisterElementOpener(int type, TElementOpener opener) {
  if (opener) Openers()[type] = std::move(opener);
  else Openers().erase(type);
}

bool HasElementOpener(int type) { return Openers().count(type) != 0; }

bool RunElementOpener(const TElementOpenRequest& request) {
  const auto it = Openers().find(request.Type);
  if (it == Openers().end()) return false;
  // A copy: the opener may replace the registration while it runs.
  const TElementOpener opener = it->second;
  opener(request);
  return true;
}

void RegisterFileElementOpeners() { RegisterElementOpener(kElementTypeFile, &OpenFileElement); }

void RegisterWebFileOpener(TElementOpener opener) { WebFileOpener() = std::move(opener); }

// Has two ways to fail: CheckLinkUrl turns the address down, or the desktop returns a nonzero
// error, which is shown to the user.
bool OpenAddress(const QString& url) {
  if (!CheckLinkUrl(url)) return false;
  const int error = ShellOpenTarget(url.trimmed(), QString());
  if (error != 0) ShowSystemError(error);
  return error == 0;
}

// Combines several tests because each sees what another misses. A script named notes.txt is caught
// by its leading "#!", while an empty file named run.sh has no bytes to judge and is caught by its
// extension.
bool IsLaunchableFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;  // what cannot be looked at is not handed on
  const QByteArray head = file.read(512);
  file.close();
  // Programs and scripts by their first bytes, whatever the type database knows.
  if (head.startsWith("\x7f" "ELF") || head.startsWith("#!") || head.startsWith("MZ")) return true;
  // Trimmed first, so blank lines before the header don't hide a launcher.
  if (head.trimmed().startsWith("[Desktop Entry]")) return true;
  const QMimeDatabase db;
  return IsLaunchableType(db.mimeTypeForFile(path, QMimeDatabase::MatchContent)) ||
         IsLaunchableType(db.mimeTypeForFile(path, QMimeDatabase::MatchExtension));
}

// The tests run from the most specific kind of path to the most general, and each branch returns,
// so what reaches the end is treated as a plain file.
void OpenFileElement(const TElementOpenRequest& request) {
  const QString& path = request.Path;
  if (path.startsWith(QLatin1String("http://"))) {
    OpenAddress(path);
    return;
  }
  // Macros name programs and registry keys of the machine the book was made for: nothing here.
  if (path.contains(QLatin1String("$("))) return;
  const QString extension = QFileInfo(ElementFileName(path)).suffix().toLower();
  // The suffix was lowercased above, so "PAGE.HTM" goes to the viewer as well.
  if (extension == u"co" || extension == u"wrl" || extension == u"htm" || extension == u"html") {
    if (WebFileOpener()) WebFileOpener()(request);
    return;
  }
  // Only the bit of value 2 counts: options 2 and 3 use the data folder, 0 and 1 extract from the
  // book.
  const QString file = (request.Options & 2) ? ResolveDataFile(path, request.Code)
                                             : ExtractElementToRunFolder(request.Code, path);
  // No file could be obtained, so there is nothing to check or open.
  if (file.isEmpty()) return;
  if (IsLaunchableFile(file)) {
    RefuseFile(file);
    return;
  }
  ShellOpenFile(file);
}

TListObject& BackgroundAudio() {
  static TListObject list(32);
  return list;
}

// Empties the list but keeps the list object, so references from BackgroundAudio() stay valid.
void ClearBackgroundAudio() { BackgroundAudio().Clear(true); }
