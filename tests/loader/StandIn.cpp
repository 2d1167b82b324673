// A stand-in for the program the loader starts. It writes what it was started with into the file named by
// STANDIN_REPORT, one item a line:
//   pid <n>
//   arg <text>        (each argument, argv[0] included)
//   cwd <folder>
//   fd <n>            (each open descriptor)
//   marker <text>     (the value of STANDIN_MARKER, empty when unset)
// then, by STANDIN_MODE, exits ("exit", the default) or sleeps until it is ended ("sleep").
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const char* report = std::getenv("STANDIN_REPORT");
  if (report == nullptr) return 2;
  std::string text = "pid " + std::to_string(::getpid()) + "\n";
  for (int i = 0; i < argc; ++i) text += std::string("arg ") + argv[i] + "\n";
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) != nullptr) text += std::string("cwd ") + cwd + "\n";
  // The descriptors open now, less the one that lists them.
  std::vector<int> fds;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const int fd = std::atoi(entry->d_name);
      if (fd != own) fds.push_back(fd);
    }
    ::closedir(dir);
  }
  for (int fd : fds) text += "fd " + std::to_string(fd) + "\n";
  const char* marker = std::getenv("STANDIN_MARKER");
  text += std::string("marker ") + (marker != nullptr ? marker : "") + "\n";

  // Written whole under another name, then renamed: a reader never sees half a report.
  const std::string temporary = std::string(report) + ".part";
  FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) return 3;
  std::fputs(text.c_str(), out);
  std::fclose(out);
  std::rename(temporary.c_str(), report);

  const char* mode = std::getenv("STANDIN_MODE");
  if (mode != nullptr && std::strcmp(mode, "sleep") == 0) {
    for (;;) ::pause();
  }
  return 0;
}
