/*
 * Finds a fixed text by its number with a binary search over a constant table and returns it as a
 * new QString. The table is never written, so a lookup needs no set-up call and no lock.
 * Placeholders such as '%s' or '%0:s' come back as they stand, and filling them in is left to the
 * caller.
 */
#include "common/ResStrings.h"

#include <algorithm>
#include <iterator>

namespace {

struct Entry {
  int id;
  const char16_t* text;
};

// Sorted by number.
constexpr Entry kStrings[] = {
    {31744, u"Error"},
    {31776, u"Incorrect version of the configuration file."},
    {31783, u"The following file does not exist: '%s'"},
    {32017, u"The '%s' code is already on the list"},
    {32018, u"File type unknown."},
    {32019, u"It is not possible to create the reading filter. This may because:\r\nThe file does not exist, you do not have permission to access the file and the correct decoder for this type of file is not installed in the system."},
    {32027, u"The '%s' file is not valid or the decoder needed to copy it is not installed."},
    {32770, u"Words"},
    {32772, u"Technical dictionary"},
    {32773, u"EXAMINATIONS"},
    {32817, u"Student: %s"},
    {32818, u"Post: %s"},
    {32819, u"Date: %s"},
    {32820, u"Grade: %s"},
    {32832, u"Pluggable protocol"},
    {32833, u"Http server"},
    {32848, u"Default"},
    {32849, u"Evaluate"},
    {32864, u"Error in '%s'"},
    {32866, u"Language File Error"},
    {32868, u"The following file cannot be opened: '%s'"},
    {32871, u"Can not start the HTTP server on port %s."},
    {32878, u"The version of the book database is incorrect."},
    {32879, u"The version of the user database is incorrect."},
    {32880, u"Error in Script"},
    {32881, u"%0:s on the line %1:s"},
    {32882, u"The '%s' script does not exist"},
    {32883, u"Cannot open the book-style file"},
};

}  // namespace

QString LoadResString(int id) {
  // The search gives the first entry whose number is not below id, which holds only while kStrings
  // stays in ascending order; a new entry must go in at its place.
  const auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                   [](const Entry& e, int key) { return e.id < key; });
  // The end test comes first because that position cannot be read. 31777 lands on 31783, which
  // differs, so the result is a null QString.
  if (it == std::end(kStrings) || it->id != id) return QString();
  return QString::fromUtf16(it->text);
}
