// Element files: what the viewer reads of an element to show it outside its page (its stored file, its
// type, text or picture), the private folder of the run where element files are copied for other programs
// to open, and the dictionary look-up of a word.
//
// Books are outside input. A stored path only ever names a file by its last part (ElementFileName): the
// folders in front of it, and names such as "." and "..", never choose where the viewer reads or writes.
// Files taken from the data folder must resolve inside it (links included); copies are written only into
// the run's own folder, which nobody else may enter, with a new file that no link can redirect.
//
// Queries run on the data module's SqlQuery1 (the definition of a word on SqlQueryA) and leave the statement
// closed. User-interface thread only. Every stream and picture returned belongs to the caller.
#pragma once

#include "platform/rtl/Classes.h"

#include <QString>

#include <memory>

namespace Gdiplus {
class Image;
}

// Element type codes of the openers (`tipo_elem`).
constexpr int kElementTypeImage = 1;
constexpr int kElementTypeMovie = 2;
constexpr int kElementTypeFlash = 3;
constexpr int kElementTypeText = 4;
constexpr int kElementTypeFile = 6;
constexpr int kElementTypeAudio = 21;
constexpr int kElementTypeScript = 33;

// The part of a stored path that names its file: the text after the last "\", "/" or ":". Empty when
// that part is empty, "." or "..", which name no file.
QString ElementFileName(const QString& path);

// The data folder's file for a stored path (its file name, under the numbered subfolder when number is not
// 0, as GetNumberedDataFilePath places it), with links resolved: empty unless it is a regular file that
// lies inside the data folder.
QString ResolveDataFile(const QString& path, int number);

// The element's file as a stream: from the data folder (external), or the stored content of the element
// (`contenido`) read through the content kind. Null when there is no such file or row.
std::unique_ptr<TStream> OpenElementStream(int elementCode, const QString& path, int contentKind, bool external);

// Copies the rest of the stream into a new file at target, readable by the user only. Nothing that is
// already there (a file, a link) is opened or followed: the copy is then refused. A copy that fails part
// way (an error raised by the stream, a stream that ends short of its size) is reported and leaves no file
// behind. True when the whole stream was written.
bool CopyStreamToNewFile(TStream& source, const QString& target);
// Copies the element's stored content, de-scrambled by the content kind of the settings ("DecodeFiles"),
// into a new file at target, readable by the user only. An existing file there is replaced; one that
// cannot be removed is reported ("CantCreateFile" / "CantCreateInUse") and nothing is written. A link at
// target is never followed. A copy that fails part way (a database error, a stream that ends short) leaves
// no file behind and is reported. True when the whole content was written.
bool ExtractElementToFile(int elementCode, const QString& target);
// The run's private folder for copies of element files: made on first use (readable by the user only)
// in $XDG_RUNTIME_DIR or else the temporary folder, removed with its files when the program ends. Empty
// when it cannot be made.
QString RunFileFolder();
// ExtractElementToFile into the run's folder under the stored path's file name. The copy's path, or empty
// (no usable name, no folder, or a failed copy).
QString ExtractElementToRunFolder(int elementCode, const QString& path);

// The element's type (0 when there is no row; the outputs are then left as they were), its path and its
// options.
int GetElementInfo(int elementCode, QString& path, int& options);
// The picture of an image element (type 1), or null; marked is option bit 8 (false without a row).
std::unique_ptr<Gdiplus::Image> LoadImageElement(int elementCode, bool& marked);
// The text of a text element (type 4), empty for any other element or none.
QString GetElementText(int elementCode);

// The dictionary entry of a word, as paragraph markup: the word as stored in bold and underlined, a
// colon, then its definition. The word is compared trimmed and in lower case; without an entry the
// result is that trimmed, lower-case word (empty stays empty).
QString LookupDictionaryWord(const QString& word);
