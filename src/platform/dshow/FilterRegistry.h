// The per-user registry of outside filters: filter libraries that registered themselves (their
// DllRegisterServer) for any graph of this user. It is one text file in the user's data folder,
// $XDG_DATA_HOME/voziv/filters.ini (~/.local/share/voziv/ when XDG_DATA_HOME is unset), with one entry per
// filter class: its class id, name, merit, pins with their media types, and the absolute path of the
// library that makes it through its DllGetClassObject.
//
// Part of the kit (no Qt, no media library): filter libraries write their entries through it, the graph
// reads them. Writers take a lock file beside the registry and replace the file in one rename, so that
// processes registering at the same time lose nothing. Entries that cannot be read back (a relative path,
// a class id that does not parse) are skipped, never loaded.
#pragma once

#include "platform/dshow/BaseClasses.h"

#include <string>
#include <utility>
#include <vector>

struct TOutsideFilterPin {
  std::u16string name;
  bool output = false;
  bool rendered = false;
  bool zero = false;
  bool many = false;
  CLSID connectsToFilter = GUID_NULL;  // GUID_NULL: none
  std::u16string connectsToPin;
  // Major type and subtype; a subtype of GUID_NULL takes any.
  std::vector<std::pair<GUID, GUID>> mediaTypes;
};

struct TOutsideFilter {
  CLSID clsid = GUID_NULL;
  std::u16string name;
  DWORD merit = 0;
  std::string libraryPath;  // absolute
  std::vector<TOutsideFilterPin> pins;
};

// The registry file's path; empty when the user has no data folder (no XDG_DATA_HOME and no HOME).
std::string OutsideFilterRegistryPath();
// Every readable entry, in the order of the file.
std::vector<TOutsideFilter> ReadOutsideFilters();
// Adds the entry, replacing one of the same class id. E_INVALIDARG for a relative library path or a name
// that holds a line break; E_FAIL when the file cannot be written.
HRESULT WriteOutsideFilter(const TOutsideFilter& filter);
// Removes the entry of the class id: S_OK, or S_FALSE when there was none.
HRESULT RemoveOutsideFilter(const CLSID& clsid);

// The entry that a filter's set-up data describes, made by the library at the path.
TOutsideFilter OutsideFilterFromSetup(const AMOVIESETUP_FILTER& setup, const std::string& libraryPath);
// What a filter library's DllRegisterServer (registering) and DllUnregisterServer do: an entry for every
// template that has set-up data, made by the library that holds the templates (found from their address).
HRESULT AMovieDllRegisterServer2(const CFactoryTemplate* templates, int count, BOOL registering);

// Class ids as text, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; false for anything else.
std::string GuidToString(const GUID& guid);
bool GuidFromString(const std::string& text, GUID* guid);
