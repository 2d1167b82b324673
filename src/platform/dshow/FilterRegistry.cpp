// The registry file, one section per filter class:
//
//   [{1932C124-77DA-4151-99AA-234FEA09F463}]
//   Name=WMV/WMA Decoder
//   Merit=00600000
//   Library=/usr/lib/voziv/libquarnel.so
//   Pin=Input
//   Direction=Input
//   Flags=Rendered,Zero,Many
//   ConnectsToFilter={...}
//   ConnectsToPin=Output
//   Type={major type} {subtype}
//
// Texts are UTF-8. Pin= starts a pin; the keys after it up to the next Pin= or section describe it.
#include "platform/dshow/FilterRegistry.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The registry holds one value per line, so a name such as "A\nMerit=1" would come back from Parse
// as a short name followed by a Merit key. WriteOutsideFilter refuses these texts before anything
// is written.
bool HasLineBreak(const std::u16string& text) {
  return text.find(u'\n') != std::u16string::npos || text.find(u'\r') != std::u16string::npos;
}

// Carriage returns count as blanks, so a file with CRLF line ends reads the same as one with plain
// line feeds. Text that is blank throughout gives an empty string.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// One pass over the lines: the last entry of filters is the open section and the last of its pins
// is the open pin, so where a key lands depends only on the lines above it.
std::vector<TOutsideFilter> Parse(std::istream& in) {
  std::vector<TOutsideFilter> filters;
  // Runs parallel to filters, one flag per section. A section whose class id does not parse still
  // gets an entry, so that its keys are collected there and not added to the filter before it; the
  // final loop drops it.
  std::vector<bool> valid;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      filters.emplace_back();
      valid.push_back(GuidFromString(line.substr(1, line.size() - 2), &filters.back().clsid));
      continue;
    }
    // Only the first '=' splits the line, so a value may itself hold one. Lines above the first
    // section and lines without '=' are passed over.
    const size_t equals = line.find('=');
    if (filters.empty() || equals == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, equals));
    const std::string value = Trim(line.substr(equals + 1));
    TOutsideFilter& filter = filters.back();
    TOutsideFilterPin* pin = filter.pins.empty() ? nullptr : &filter.pins.back();
    if (key == "Name") {
      filter.name = Utf16FromUtf8(value);
    } else if (key == "Merit") {
      // Merit is hexadecimal without a prefix: "00600000" reads as 0x600000, and text with no
      // leading hex digit reads as 0, the lowest merit.
      filter.merit = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 16));
    } else if (key == "Library") {
      filter.libraryPath = value;
    } else if (key == "Pin") {
      filter.pins.emplace_back();
      filter.pins.back().name = Utf16FromUtf8(value);
    } else if (pin == nullptr) {
      // Pin keys that come before the section's first Pin= have no pin to describe, so they are
      // ignored.
      continue;
    } else if (key == "Direction") {
      // Only the exact word Output makes an output pin; another text leaves an input.
      pin->output = value == "Output";
    } else if (key == "Flags") {
      // The flags are searched for as words inside the value, so their order and separators do not
      // matter, and a flag that is not named is cleared.
      pin->rendered = value.find("Rendered") != std::string::npos;
      pin->zero = value.find("Zero") != std::string::npos;
      pin->many = value.find("Many") != std::string::npos;
    } else if (key == "ConnectsToFilter") {
      // GuidFromString stores nothing when it fails, so an id that cannot be read leaves
      // GUID_NULL, which stands for no filter.
      GuidFromString(value, &pin->connectsToFilter);
    } else if (key == "ConnectsToPin") {
      pin->connectsToPin = Utf16FromUtf8(value);
    } else if (key == "Type") {
      const size_t space = value.find(' ');
      std::pair<GUID, GUID> type{GUID_NULL, GUID_NULL};
      // Both ids must parse before the pair is kept. A pair with an unread subtype would hold
      // GUID_NULL there, and that means any subtype.
      if (space != std::string::npos && GuidFromString(value.substr(0, space), &type.first) &&
          GuidFromString(Trim(value.substr(space + 1)), &type.second))
        pin->mediaTypes.push_back(type);
    }
  }
  std::vector<TOutsideFilter> readable;
  for (size_t i = 0; i < filters.size(); ++i) {
    // Only an absolute path may be loaded: no search path decides what runs in the program.
    if (valid[i] && !filters[i].libraryPath.empty() && filters[i].libraryPath[0] == '/')
      readable.push_back(std::move(filters[i]));
  }
  return readable;
}

// Writes the keys that Parse reads, from the entries alone. A change therefore rewrites the whole
// file: comment lines, unknown keys and sections that Parse dropped are not carried over.
void Format(std::ostream& out, const std::vector<TOutsideFilter>& filters) {
  out << "# Outside filters registered by their libraries; one section per filter class.\n";
  for (const TOutsideFilter& filter : filters) {
    out << '[' << GuidToString(filter.clsid) << "]\n";
    out << "Name=" << Utf8FromUtf16(filter.name) << '\n';
    char merit[16];
    // Eight hexadecimal digits, so 0x600000 becomes "00600000", which Parse reads back in base 16.
    std::snprintf(merit, sizeof(merit), "%08X", static_cast<unsigned>(filter.merit));
    out << "Merit=" << merit << '\n';
    out << "Library=" << filter.libraryPath << '\n';
    for (const TOutsideFilterPin& pin : filter.pins) {
      out << "Pin=" << Utf8FromUtf16(pin.name) << '\n';
      out << "Direction=" << (pin.output ? "Output" : "Input") << '\n';
      std::string flags;
      // Joins the names of the set flags with commas: rendered and many without zero give
      // "Rendered,Many", and no flags give an empty value, which reads back as all three cleared.
      for (const auto& [set, text] : {std::pair{pin.rendered, "Rendered"}, {pin.zero, "Zero"}, {pin.many, "Many"}}) {
        if (!set) continue;
        if (!flags.empty()) flags += ',';
        flags += text;
      }
      out << "Flags=" << flags << '\n';
      // An id of GUID_NULL is left out, since that is also what a pin holds when Parse finds no
      // such key.
      if (!IsEqualGUID(pin.connectsToFilter, GUID_NULL))
        out << "ConnectsToFilter=" << GuidToString(pin.connectsToFilter) << '\n';
      if (!pin.connectsToPin.empty()) out << "ConnectsToPin=" << Utf8FromUtf16(pin.connectsToPin) << '\n';
      for (const auto& [major, sub] : pin.mediaTypes)
        out << "Type=" << GuidToString(major) << ' ' << GuidToString(sub) << '\n';
    }
  }
}

// Holds the registry's lock file while it lives.
class TRegistryLock {
 public:
  explicit TRegistryLock(const std::string& path) {
    // The lock sits on a file of its own because the registry is replaced by a rename, and a lock
    // on it would stay with the replaced file. O_CLOEXEC keeps a started program from inheriting
    // the descriptor, which would hold the lock longer than this object lives.
    FFile = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFile >= 0) {
      // A signal can break off the wait for another process, and then the wait is simply taken up
      // again.
      while (::flock(FFile, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~TRegistryLock() {
    // Closing the descriptor gives the lock up; the lock file itself stays for the next writer.
    if (FFile >= 0) ::close(FFile);
  }
  // A copy would close the same descriptor a second time and end the lock early.
  TRegistryLock(const TRegistryLock&) = delete;
  TRegistryLock& operator=(const TRegistryLock&) = delete;
  bool Held() const { return FFile >= 0; }

 private:
  int FFile = -1;
};

// A file that does not open reads as an empty registry, which is what the very first registration
// finds.
std::vector<TOutsideFilter> ReadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  return Parse(in);
}

// Writes a complete new file and then renames it over the old one. Readers take no lock, and
// because the rename swaps the file in one step they see either the old entries or the new ones,
// not half a file.
bool WriteFile(const std::string& path, const std::vector<TOutsideFilter>& filters) {
  // The temporary file lies in the same folder, since a rename cannot cross file systems.
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::trunc);
    if (!out) return false;
    Format(out, filters);
    // Flushing before the test brings out errors that still wait in the buffer, such as a full
    // disk. The inner block then closes the file before it is renamed.
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

// Runs the change on the entries under the lock and writes them back when it returns true.
template <typename Change>
HRESULT ChangeRegistry(Change change) {
  const std::string path = OutsideFilterRegistryPath();
  if (path.empty()) return E_FAIL;
  std::error_code error;
  // An error here is not tested by itself: without the folder the lock file cannot be created, and
  // the Held test below ends the call.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  // The lock is taken before the read and held past the write. With the read outside it, two
  // processes could start from the same list, and the later rename would drop the other one's
  // entry.
  TRegistryLock lock(path);
  if (!lock.Held()) return E_FAIL;
  std::vector<TOutsideFilter> filters = ReadFile(path);
  const HRESULT hr = change(filters);
  // An answer other than S_OK, S_FALSE included, leaves the file untouched.
  if (hr != S_OK) return hr;
  return WriteFile(path, filters) ? S_OK : E_FAIL;
}

// Asks the loader which module holds the address, then resolves its name with realpath, because
// the loader may know it by a relative path or a link while the registry takes only absolute
// paths. Empty on failure.
std::string ModulePath(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return {};
  return resolved;
}

}  // namespace

std::string GuidToString(const GUID& guid) {
  // The text takes 38 characters, 32 digits with four dashes and two braces, plus the closing
  // zero.
  char text[40];
  std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned>(guid.Data1),
                guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
                guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

// Takes just the form that GuidToString writes, though with digits in either case. The result is
// built aside and stored at the very end, so the caller's value is unchanged when the text is
// refused; Parse relies on this.
bool GuidFromString(const std::string& text, GUID* guid) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  const auto hex = [&](size_t at, size_t digits, uint64_t* value) {
    *value = 0;
    for (size_t i = at; i < at + digits; ++i) {
      const char c = text[i];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      *value = *value * 16 + static_cast<uint64_t>(digit);
    }
    return true;
  };
  if (text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-') return false;
  uint64_t a = 0;
  uint64_t b = 0;
  uint64_t c = 0;
  if (!hex(1, 8, &a) || !hex(10, 4, &b) || !hex(15, 4, &c)) return false;
  GUID result{static_cast<uint32_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c), {}};
  // Where each byte's two digits start: the first two bytes at 20 and 22, then a dash at 24, then
  // six bytes from 25 to 35. The closing brace is at 37.
  const size_t bytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    uint64_t value = 0;
    if (!hex(bytes[i], 2, &value)) return false;
    result.Data4[i] = static_cast<uint8_t>(value);
  }
  *guid = result;
  return true;
}

std::string OutsideFilterRegistryPath() {
  std::string folder;
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is not meant to be used.
  if (data != nullptr && data[0] == '/') {
    folder = data;
  } else {
    const char* home = std::getenv("HOME");
    // Without an absolute folder the path is empty. Reading then gives no entries, and
    // ChangeRegistry answers E_FAIL.
    if (home == nullptr || home[0] != '/') return {};
    folder = std::string(home) + "/.local/share";
  }
  return folder + "/voziv/filters.ini";
}

std::vector<TOutsideFilter> ReadOutsideFilters() {
  const std::string path = OutsideFilterRegistryPath();
  if (path.empty()) return {};
  return ReadFile(path);
}

HRESULT WriteOutsideFilter(const TOutsideFilter& filter) {
  // The checks run before the lock is taken, so a refused entry creates neither folder nor lock
  // file.
  if (filter.libraryPath.empty() || filter.libraryPath[0] != '/' || filter.libraryPath.find('\n') != std::string::npos)
    return E_INVALIDARG;
  if (HasLineBreak(filter.name)) return E_INVALIDARG;
  for (const TOutsideFilterPin& pin : filter.pins)
    if (HasLineBreak(pin.name) || HasLineBreak(pin.connectsToPin)) return E_INVALIDARG;
  return ChangeRegistry([&](std::vector<TOutsideFilter>& filters) {
    for (TOutsideFilter& existing : filters) {
      if (!IsEqualGUID(existing.clsid, filter.clsid)) continue;
      // The entry is replaced whole and keeps its place in the file; nothing of the earlier one,
      // such as its pins, is merged in.
      existing = filter;
      return S_OK;
    }
    filters.push_back(filter);
    return S_OK;
  });
}

HRESULT RemoveOutsideFilter(const CLSID& clsid) {
  return ChangeRegistry([&](std::vector<TOutsideFilter>& filters) {
    const size_t before = filters.size();
    std::erase_if(filters, [&](const TOutsideFilter& f) { return IsEqualGUID(f.clsid, clsid); });
    // S_FALSE makes ChangeRegistry return without writing, so removing an unknown class does not
    // rewrite the file.
    return filters.size() == before ? S_FALSE : S_OK;
  });
}

// Copies the set-up data into an entry that owns its texts. Null names become empty and null ids
// GUID_NULL, so a pin type without a subtype is recorded as taking any.
TOutsideFilter OutsideFilterFromSetup(const AMOVIESETUP_FILTER& setup, const std::string& libraryPath) {
  TOutsideFilter filter;
  filter.clsid = setup.clsID != nullptr ? *setup.clsID : GUID_NULL;
  filter.name = setup.strName != nullptr ? setup.strName : u"";
  filter.merit = setup.dwMerit;
  filter.libraryPath = libraryPath;
  for (UINT i = 0; i < setup.nPins; ++i) {
    const AMOVIESETUP_PIN& source = setup.lpPin[i];
    TOutsideFilterPin pin;
    pin.name = source.strName != nullptr ? source.strName : u"";
    pin.output = source.bOutput != FALSE;
    pin.rendered = source.bRendered != FALSE;
    pin.zero = source.bZero != FALSE;
    pin.many = source.bMany != FALSE;
    if (source.clsConnectsToFilter != nullptr) pin.connectsToFilter = *source.clsConnectsToFilter;
    if (source.strConnectsToPin != nullptr) pin.connectsToPin = source.strConnectsToPin;
    for (UINT k = 0; k < source.nMediaTypes; ++k) {
      const AMOVIESETUP_MEDIATYPE& type = source.lpMediaType[k];
      pin.mediaTypes.emplace_back(type.clsMajorType != nullptr ? *type.clsMajorType : GUID_NULL,
                                  type.clsMinorType != nullptr ? *type.clsMinorType : GUID_NULL);
    }
    filter.pins.push_back(std::move(pin));
  }
  return filter;
}

HRESULT AMovieDllRegisterServer2(const CFactoryTemplate* templates, int count, BOOL registering) {
  // The templates are data inside the filter library, so their address leads to that library's
  // path, and every entry made below carries it.
  const std::string path = ModulePath(templates);
  if (path.empty()) return E_FAIL;
  HRESULT result = S_OK;
  for (int i = 0; i < count; ++i) {
    const AMOVIESETUP_FILTER* setup = templates[i].m_pAMovieSetup_Filter;
    if (setup == nullptr || setup->clsID == nullptr) continue;
    const HRESULT hr = registering != FALSE ? WriteOutsideFilter(OutsideFilterFromSetup(*setup, path))
                                            : RemoveOutsideFilter(*setup->clsID);
    // One failure does not keep the other templates from being handled; the first failure is what
    // the caller gets. S_FALSE from a removal counts as success, so unregistering twice still
    // answers S_OK.
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}
