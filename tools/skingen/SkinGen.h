// The skin generator: the program's image package voziv.dat (skin 0: the style text "Estilos.prj" and every
// picture the viewer names, drawn in code) and the publisher's configuration voziv.cfg, written beside the
// program at build time.
//
// The output depends on nothing but this code: two runs give the same bytes. The pictures are plain vector
// drawings (no text, so no installed font changes them) at the sizes and layouts their users expect:
// nine-slice frames, four-frame button strips (normal, hot, pressed, disabled), the scroll-bar strips of
// six arrow squares and 48 pixels of track and thumb, thumb strips, tab bullets and markers.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct TPackageEntry {
  QString Name;
  QByteArray Data;
};

// An image package (version 0x10005: 528-byte entries with UTF-16 names) of the entries in their order.
QByteArray WriteImagePackage(const std::vector<TPackageEntry>& entries);

// The names of the pictures the package carries, in package order.
QStringList SkinPictureNames();
// The skin's style text "Estilos.prj", a compressed text container: what the built-in values leave empty
// (the main bar's buttons, both players, the background).
QByteArray SkinStyleText();
// Every entry of the package: the style text, then the pictures (PNG, BMP for ".bmp" names).
std::vector<TPackageEntry> SkinEntries();

// The publisher's configuration: the two database logins with the default password in plain form (a
// per-user sealed form cannot ship; the user's first save seals it). Every other key keeps its default.
QByteArray PublisherConfigBytes();

// The click of page turns and buttons: a PCM WAVE file.
QByteArray ClickSoundBytes();

// Writes voziv.dat, voziv.cfg and Click.wav into the folder; raises Exception when a file cannot be written.
void WriteSkinFiles(const QString& folder);
