/*
 * Checks how a book's element files and data-folder files reach a viewer: the building of their
 * addresses, a loopback HTTP server and an in-process protocol. ContentBook generates a small
 * database and a data folder, and both delivery ways are tested against them. The server tests
 * talk raw HTTP over sockets, while the scheme tests drive protocol objects by hand and read the
 * reports from a recording sink. Settings, delivery mode and message box hook are shared by the
 * whole process, so the fixtures put them back and these tests must not run side by side in one
 * process.
 */
#include "shell/WebDelivery.h"

#include "common/ConnectionIBX.h"
#include "common/DBaseStream.h"
#include "common/DecCrcStream.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "page/ContentAddress.h"
#include "page/PageSettings.h"
#include "shell/BookSettings.h"
#include "shell/HttpProtocol.h"
#include "shell/ModuleHttpServer.h"
#include "BookGen.h"

#include "MessageBoxSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::TempDir;

// ----- addresses -----

class ElementUrlTest : public testing::Test {
 protected:
  void SetUp() override {
    // The copy has to be taken before the first change, or TearDown would restore the test's own
    // values.
    saved = PageSettings();
    PageSettings().DataFolder = data.Path();
    PageSettings().DecodeFiles = 2;
    SetMode(TDeliveryMode::LocalServer, QStringLiteral("http://127.0.0.1:8998/"));
  }
  void TearDown() override {
    PageSettings() = saved;
    SetMode(TDeliveryMode::Scheme, QString::fromUtf16(kContentSchemePrefix));
    ContentDelivery().Remembered.reset();
  }
  static void SetMode(TDeliveryMode mode, const QString& base) {
    ContentDelivery().Mode = mode;
    ContentDelivery().BaseUrl = base;
    // A null list means that addresses are not remembered. A call for the server mode starts a new
    // empty list, so a test sees just its own addresses.
    ContentDelivery().Remembered =
        mode == TDeliveryMode::LocalServer ? std::make_unique<QStringList>() : std::unique_ptr<QStringList>();
  }
  TPageSettings saved;
  TempDir data;
};

// An address is base, code, kind and encoded name. Folders up to the last backslash or colon are
// dropped, while forward slashes stay in the name. The last argument chooses between an address
// (false) and a local file path (true).
TEST_F(ElementUrlTest, BuildsEncodedAddresses) {
  struct Case {
    const char16_t* path;
    int code;
    int kind;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"D:\\media\\intro.swf", 1234, 2, u"http://127.0.0.1:8998/1234/2/intro.swf"},
      {u"docs\\a b.htm", 5, 0, u"http://127.0.0.1:8998/5/0/a%20b.htm"},
      {u"a b.htm", 5, 0, u"http://127.0.0.1:8998/5/0/a%20b.htm"},
      {u"canción.swf", 7, 0, u"http://127.0.0.1:8998/7/0/canci%C3%B3n.swf"},
      {u"x\\foto.jpg", 0, 2, u"http://127.0.0.1:8998/file/0/foto.jpg"},  // code 0: "file", kind 0
      {u"clip.flv", 9, -1, u"http://127.0.0.1:8998/9/2/clip.flv"},       // -1 takes DecodeFiles
      {u"c:clip.flv", 9, 0, u"http://127.0.0.1:8998/9/0/clip.flv"},      // a colon ends the folders too
      {u"web/a|b+c#d.htm", 9, 0, u"http://127.0.0.1:8998/9/0/web/a%7Cb%2Bc%23d.htm"},
      {u"docs\\", 9, 0, u""},
      {u"", 9, 0, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildElementUrl(QString::fromUtf16(c.path), c.code, c.kind, false), QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.path).toStdString();
  }
}

TEST_F(ElementUrlTest, RemembersEachAddressOnceAndOnlyForTheServer) {
  BuildElementUrl(QStringLiteral("a.htm"), 3, 0, false);
  // The folder is dropped before the comparison, so this gives the same address as the line above.
  BuildElementUrl(QStringLiteral("dir\\a.htm"), 3, 0, false);
  BuildElementUrl(QStringLiteral("A.HTM"), 3, 0, false);  // letter case ignored
  BuildElementUrl(QStringLiteral("b.htm"), 3, 0, false);
  ASSERT_TRUE(ContentDelivery().Remembered);
  // Four calls leave two entries in order of first use, and the first spelling, a.htm, is the one
  // kept.
  EXPECT_EQ(*ContentDelivery().Remembered,
            QStringList({QStringLiteral("http://127.0.0.1:8998/3/0/a.htm"), QStringLiteral("http://127.0.0.1:8998/3/0/b.htm")}));
  SetMode(TDeliveryMode::Scheme, QString::fromUtf16(kContentSchemePrefix));
  EXPECT_EQ(BuildElementUrl(QStringLiteral("a.htm"), 3, 0, false), QStringLiteral("voziv://libro.invalid/3/0/a.htm"));
  // Building an address in this mode must not bring the list back.
  EXPECT_FALSE(ContentDelivery().Remembered);
}

TEST_F(ElementUrlTest, RefusesAddressesOverTheLimit) {
  const QString base = ContentDelivery().BaseUrl + QStringLiteral("5/0/");
  // Fills the address up to the limit exactly: the base with 5/0/ has 26 characters here, so the
  // name gets the limit less 26. One more character makes the result empty.
  const QString fits(kMaxElementUrlLength - static_cast<int>(base.size()), u'n');
  EXPECT_EQ(BuildElementUrl(fits, 5, 0, false), base + fits);
  EXPECT_EQ(BuildElementUrl(fits + u'n', 5, 0, false), QString());
  // The limit holds before encoding: a space counts once though it travels as three characters.
  const QString spaced = QString(fits).replace(0, 1, u' ');
  // The encoded address is two characters longer than the limit and is still accepted.
  EXPECT_EQ(BuildElementUrl(spaced, 5, 0, false), base + QStringLiteral("%20") + fits.mid(1));
}

TEST_F(ElementUrlTest, LocalRequestsFindDataFolderFiles) {
  // Files of an element lie in a folder named by its code, padded to eight digits: 12 becomes
  // 00000012.
  QDir(data.Path()).mkpath(QStringLiteral("00000012"));
  // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
  // the statement.
  QFile(data.File(QStringLiteral("00000012/a.htm"))).open(QIODevice::WriteOnly);
  QFile(data.File(QStringLiteral("plain.htm"))).open(QIODevice::WriteOnly);
  EXPECT_EQ(BuildElementUrl(QStringLiteral("c:\\x\\a.htm"), 12, 0, true),
            QFileInfo(data.File(QStringLiteral("00000012/a.htm"))).canonicalFilePath());
  // Code 0 has no folder of its own, so the file is looked for directly in the data folder.
  EXPECT_EQ(BuildElementUrl(QStringLiteral("plain.htm"), 0, 0, true),
            QFileInfo(data.File(QStringLiteral("plain.htm"))).canonicalFilePath());
  EXPECT_EQ(BuildElementUrl(QStringLiteral("b.htm"), 12, 0, true), QString());
  EXPECT_TRUE(ContentDelivery().Remembered->isEmpty());  // a local path is not an address
  // The file server's mode looks for the bare name in the current folder.
  SetMode(TDeliveryMode::FileServer, QStringLiteral("http://files:81/libro/"));
  // The current folder belongs to the whole process, so it is put back below before other code
  // depends on it.
  const QString previous = QDir::currentPath();
  QDir::setCurrent(data.Path());
  // Neither the folder in the path nor the code 12 plays a part in this mode. For the same reason
  // a.htm is not found on the next line, as it lies in 00000012.
  EXPECT_EQ(BuildElementUrl(QStringLiteral("x\\plain.htm"), 12, 0, true), QStringLiteral("plain.htm"));
  EXPECT_EQ(BuildElementUrl(QStringLiteral("a.htm"), 12, 0, true), QString());
  QDir::setCurrent(previous);
  EXPECT_EQ(BuildElementUrl(QStringLiteral("a.htm"), 12, 0, false), QStringLiteral("http://files:81/libro/12/0/a.htm"));
}

// ----- a book with element files, a data folder, and a secret outside it -----

QJsonObject Element(int code, const QString& ruta, const QByteArray& content) {
  QJsonObject row;
  row[QStringLiteral("codigo")] = code;
  row[QStringLiteral("tipo_elem")] = 6;
  row[QStringLiteral("ruta")] = ruta;
  // JSON text can't carry arbitrary bytes, so the content travels as base64.
  row[QStringLiteral("contenido")] = QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(content.toBase64())}};
  return row;
}

QByteArray Pattern(int size, int seed) {
  QByteArray bytes(size, '\0');
  // The i / 1000 term breaks the 256-byte period of i * 31, so blocks that are swapped or repeated
  // show up. With seed 3, byte 0 is 3 but byte 65536 is 68; without the term both would be 3.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed + i / 1000) & 0xFF);
  return bytes;
}

class ContentBook : public testing::Test {
 protected:
  void SetUp() override {
    saved = PageSettings();
    savedBook = BookSettings();
    // The list is shared between tests, and one of them expects exactly one box in it.
    testsupport::gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    // Fixes which types have a viewer, whatever the machine has installed. Flash is not among
    // them, which is why the tests expect intro.swf to be refused although the book holds it.
    SetEmbeddedViewerQuery([](const QString& mime, const QString&) {
      return mime == u"text/html" || mime == u"application/pdf";
    });
    big = Pattern(200000, 3);
    large = Pattern(12 * 1024 * 1024, 5);  // above the memory copy limit
    QJsonArray elements;
    elements.append(Element(1234, QStringLiteral("fotos\\foto.jpg"), "jpeg bytes"));
    elements.append(Element(1235, QStringLiteral("clip.flv"), "flv bytes"));
    elements.append(Element(1236, QStringLiteral("intro.swf"), "swf bytes"));
    elements.append(Element(1237, QStringLiteral("tune.mid"), "midi bytes"));
    elements.append(Element(1238, QStringLiteral("__videoplayer__.swf"), "not the player"));
    elements.append(Element(1239, QStringLiteral("empty.htm"), QByteArray()));
    // Stored scrambled, so a request with kind 2 has to give the plain bytes and one with kind 0
    // the scrambled ones. The large file below is stored as it is.
    elements.append(Element(60, QStringLiteral("big.bin"), ScrambleContent(big)));
    elements.append(Element(61, QStringLiteral("large.bin"), large));
    QJsonObject book{{QStringLiteral("elemento"), elements}};
    bookPath = dir.File(QStringLiteral("book.fdb"));
    GenerateBook(QJsonObject{{QStringLiteral("book"), book}}, dir.Path(), bookPath, QString());
    settings.FileName = bookPath;
    settings.UserName = QStringLiteral("SYSDBA");

    // The data folder and the folder outside are neighbours, so ../outside would really reach the
    // secret file if a path were not checked.
    const QString data = dir.File(QStringLiteral("data"));
    QDir(dir.Path()).mkpath(QStringLiteral("data/img"));
    QDir(dir.Path()).mkpath(QStringLiteral("outside"));
    Write(data + QStringLiteral("/pagina.htm"), "<html>page</html>");
    Write(data + QStringLiteral("/img/logo.png"), "png bytes");
    Write(data + QStringLiteral("/scrambled.bin"), ScrambleContent(QByteArray("plain text of a data file")));
    Write(dir.File(QStringLiteral("outside/secret.txt")), "secret");
    // The first argument is the target and the second the link. One link leads out to a file and
    // the other to a folder, so both the last part of a path and its middle are tested.
    QFile::link(dir.File(QStringLiteral("outside/secret.txt")), data + QStringLiteral("/out.txt"));
    QFile::link(dir.File(QStringLiteral("outside")), data + QStringLiteral("/outdir"));
    PageSettings().DataFolder = data;
  }
  void TearDown() override {
    // Delivery stops first, while the settings, the database file and the folders it uses still
    // exist; the temporary folder goes later, with the fixture.
    StopWebDelivery();
    SetEmbeddedViewerQuery(nullptr);
    // Detection runs again once the test's query is gone, so that its answers don't stay in force
    // for later tests.
    DetectContentHandlers();
    PageSettings() = saved;
    BookSettings() = savedBook;
    SetMessageBoxProc(nullptr);
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT leaves this function but not its caller, so the test runs on with the
    // failure noted.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  TPageSettings saved;
  TBookSettings savedBook;
  TempDir dir;
  QString bookPath;
  TConnectionSettings settings;
  QByteArray big;
  QByteArray large;
};

// ----- a plain socket client -----

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // A server that neither answers nor closes makes recv fail after ten seconds instead of hanging
  // the test.
  timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  return fd;
}

struct TReply {
  // Stays 0 when there was no connection or no complete header block, so it differs from a real
  // status.
  int Status = 0;
  std::string Headers;
  QByteArray Body;
  std::string Header(const std::string& name) const {
    // The leading line break ties the match to the start of a line, and the status line ahead
    // guarantees one before the first header. Letter case must match.
    const std::string key = "\r\n" + name + ": ";
    const size_t at = Headers.find(key);
    if (at == std::string::npos) return std::string();
    const size_t start = at + key.size();
    // Headers stops before the blank line, so the last header has no line break after it. find
    // then gives npos, and the huge length makes substr take the rest. For "HTTP/1.1 200 OK\r\nA:
    // 1" the key is found at 15, start is 20 and the value is 1.
    return Headers.substr(start, Headers.find("\r\n", start) - start);
  }
};

// The answer ends when the server closes the connection, so a request should ask for Connection:
// close; otherwise the loop ends only at the receive timeout.
TReply Exchange(int port, const std::string& request) {
  TReply reply;
  const int fd = Connect(port);
  if (fd < 0) return reply;
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string all;
  char block[65536];
  for (;;) {
    const ssize_t got = ::recv(fd, block, sizeof block, 0);
    // Zero is a normal close and a negative value an error or the timeout; what has arrived so far
    // is still parsed.
    if (got <= 0) break;
    all.append(block, static_cast<size_t>(got));
  }
  ::close(fd);
  const size_t end = all.find("\r\n\r\n");
  if (all.size() < 12 || end == std::string::npos) return reply;
  // In "HTTP/1.1 403" the status takes positions 9 to 11, hence the least length of 12 checked
  // above.
  reply.Status = std::stoi(all.substr(9, 3));
  reply.Headers = all.substr(0, end);
  reply.Body = QByteArray::fromStdString(all.substr(end + 4));
  return reply;
}

// A port with the next count ports free on the loopback address, as far as one can tell now.
int FreePortRange(int count) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    // Process number and attempt spread the start over 20000 to 49999, so parallel test runs
    // seldom meet. Process 1000 tries 31000 first and then 31977.
    const int base = 20000 + static_cast<int>((::getpid() * 131 + attempt * 977) % 30000);
    bool all = true;
    for (int p = base; p < base + count && all; ++p) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(p));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // Bound without SO_REUSEADDR, so a port with a closed connection still waiting counts as
      // taken too. The socket is closed at once, so the port is not reserved for the caller.
      all = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
    }
    if (all) return base;
  }
  // Zero means that no free range was found; callers check for it before they use the port.
  return 0;
}

// Holds a loopback port with a listening socket.
struct TPortHolder {
  int Fd = -1;
  explicit TPortHolder(int port) {
    Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;  // as servers do: a closed connection's wait does not keep the port
    ::setsockopt(Fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Listening matters: on Linux two sockets with SO_REUSEADDR may share a bound port, but not
    // while one of them listens.
    if (::bind(Fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(Fd, 1) != 0) {
      ::close(Fd);
      Fd = -1;
    }
  }
  ~TPortHolder() {
    if (Fd >= 0) ::close(Fd);
  }
};

class ContentServerTest : public ContentBook {
 protected:
  void SetUp() override {
    ContentBook::SetUp();
    base = FreePortRange(1);
    ASSERT_GT(base, 0);
    module = GetHttpServerModule();
    ASSERT_TRUE(module->Start(base, settings));
    // The port is asked for after the start, because the server moves on to another one if base
    // was taken in the meantime.
    port = module->Port();
    cookie = std::string(kContentCookieName) + "=" + module->Secret().toStdString();
  }
  std::string Request(const std::string& path, const std::string& method = "GET") const {
    // A foreign cookie stands ahead of the right one, so the server has to find its own among
    // several. Connection: close is what lets Exchange see the end of the answer.
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nCookie: other=1; " +
           cookie + "\r\nConnection: close\r\n\r\n";
  }
  TReply Get(const std::string& path) const { return Exchange(port, Request(path)); }

  int base = 0;
  int port = 0;
  std::string cookie;
  TModuleHttpServer* module = nullptr;
};

TEST_F(ContentServerTest, AnswersElementsAndDataFiles) {
  struct Case {
    const char* path;
    int status;
    const char* type;
    QByteArray body;
  };
  // An empty body in a row with status 200 means that the body is not compared in the loop;
  // big.bin is checked after it.
  const Case cases[] = {
      {"/1234/0/foto.JPG", 200, "image/jpeg", "jpeg bytes"},
      {"/1234/0/foto.jpg", 200, "image/jpeg", "jpeg bytes"},
      {"//1234//0x/foto.jpg", 200, "image/jpeg", "jpeg bytes"},  // more slashes, the rest of the kind segment
      {"/1235/1/clip.flv", 200, "video/flv", "flv bytes"},
      {"/1237/0/tune.mid", 200, "audio/midi", "midi bytes"},      // not in the table: by its name
      {"/60/2/big.bin", 200, "application/octet-stream", QByteArray()},
      {"/file/0/pagina.htm", 200, "text/html", "<html>page</html>"},
      {"/file/0/img/logo.png", 200, "image/png", "png bytes"},
      {"/file/2/scrambled.bin", 200, "application/octet-stream", "plain text of a data file"},
      {"/1236/0/intro.swf", 400, "", ""},                 // no Flash viewer on this machine
      {"/1238/0/__videoplayer__.swf", 400, "", ""},       // only the exact name is the player
      {"/1234/0/other.jpg", 400, "", ""},
      {"/", 400, "", ""},
      {"/1234", 400, "", ""},
      {"/1234/0/", 400, "", ""},
  };
  for (const Case& c : cases) {
    const TReply reply = Get(c.path);
    EXPECT_EQ(reply.Status, c.status) << c.path;
    if (c.status != 200) {
      EXPECT_TRUE(reply.Body.isEmpty()) << c.path;
      continue;
    }
    EXPECT_EQ(reply.Header("Content-Type"), c.type) << c.path;
    EXPECT_EQ(reply.Header("Cache-Control"), "no-cache") << c.path;
    EXPECT_FALSE(reply.Header("Last-Modified").empty());
    EXPECT_EQ(reply.Header("Last-Modified"), reply.Header("Expires")) << c.path;
    if (!c.body.isEmpty()) {
      EXPECT_EQ(reply.Body, c.body) << c.path;
    }
  }
  EXPECT_EQ(Get("/60/2/big.bin").Body, big);                 // de-scrambled
  EXPECT_EQ(Get("/60/0/big.bin").Body, ScrambleContent(big));  // as stored
  // This local hides the fixture's member of the same name, hence this->large in the comparisons.
  const TReply large = Get("/61/0/large.bin");                // through a private copy file
  EXPECT_EQ(large.Body.size(), this->large.size());
  // EXPECT_TRUE around the comparison keeps a failure from printing twelve megabytes; the size
  // check above gives the readable hint.
  EXPECT_TRUE(large.Body == this->large);
  EXPECT_TRUE(QDir(ContentCopyFolder()).entryList(QDir::Files).isEmpty());  // its name went at once
  const TReply head = Exchange(port, Request("/1234/0/foto.jpg", "HEAD"));
  EXPECT_EQ(head.Status, 200);
  EXPECT_TRUE(head.Body.isEmpty());
}

TEST_F(ContentServerTest, ServesNothingToStrangersNorOutsideTheBook) {
  // The pieces are joined by hand so that a row can leave out or change one part and keep the
  // others right.
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const std::string good = "GET /1234/0/foto.jpg HTTP/1.1\r\n";
  struct Case {
    std::string request;
    int status;
  };
  const std::string longCode(128, '1');
  const std::string longPath(260, 'a');
  // A wrong cookie or Host gives 403, a bad address 400 and another method 405. The Host must be
  // the numeric loopback address: localhost with the right cookie is refused too. The path rows
  // carry valid credentials, so their 400 comes from the path.
  const Case cases[] = {
      {good + host + "Connection: close\r\n\r\n", 403},                                    // no secret
      {good + host + "Cookie: " + kContentCookieName + "=" + std::string(64, '0') + "\r\nConnection: close\r\n\r\n", 403},
      {good + host + "Cookie: " + kContentCookieName + "=\r\nConnection: close\r\n\r\n", 403},
      {good + "Host: localhost:" + std::to_string(port) + "\r\nCookie: " + cookie + "\r\nConnection: close\r\n\r\n", 403},
      {good + "Host: rebound.example\r\nCookie: " + cookie + "\r\nConnection: close\r\n\r\n", 403},
      {good + "Cookie: " + cookie + "\r\nConnection: close\r\n\r\n", 403},                // no Host
      {Request("/file/0/../outside/secret.txt"), 400},
      {Request("/file/0/%2e%2e/outside/secret.txt"), 400},
      {Request("/file/0/img/%2E%2E/../outside/secret.txt"), 400},
      {Request("/file/0/img\\..\\..\\outside\\secret.txt"), 400},
      {Request("/file/0//" + dir.File(QStringLiteral("outside/secret.txt")).toStdString()), 400},
      {Request("/file/0/c|/outside/secret.txt"), 400},
      {Request("/file/0/out.txt"), 400},            // a link out of the folder
      {Request("/file/0/outdir/secret.txt"), 400},  // a folder link out of it
      {Request("/file/0/img"), 400},                // not a regular file
      {Request("/" + longCode + "/0/foto.jpg"), 400},
      {Request("/1234/0/" + longPath), 400},
      {Request("/1234/0/foto.jpg", "POST"), 405},
      {Request("/1234/0/foto.jpg", "DELETE"), 405},
  };
  for (const Case& c : cases) {
    const TReply reply = Exchange(port, c.request);
    EXPECT_EQ(reply.Status, c.status) << c.request;
    EXPECT_TRUE(reply.Body.isEmpty()) << c.request;
  }
  // The good form of the same request passes, so the refusals above are the checks at work.
  EXPECT_EQ(Exchange(port, Request("/1234/0/foto.jpg")).Status, 200);
  EXPECT_EQ(Exchange(port, Request("/1234/0/" + std::string(250, 'a'))).Status, 400);  // short enough, not there
}

TEST_F(ContentServerTest, BusyPortsMoveTheServerOn) {
  // One port more than the server tries, so there is room to move on after the first is held.
  int start = FreePortRange(kHttpPortTries + 1);
  ASSERT_GT(start, 0);
  {
    TPortHolder taken(start);
    ASSERT_GE(taken.Fd, 0);
    // The server is already running from SetUp and is started anew here, so port and cookie have
    // to be read again before the next request.
    ASSERT_TRUE(module->Start(start, settings));
    EXPECT_EQ(module->Port(), start + 1);
    EXPECT_EQ(module->GetBaseUrl(), QStringLiteral("http://127.0.0.1:%1/").arg(start + 1));
    port = module->Port();
    cookie = std::string(kContentCookieName) + "=" + module->Secret().toStdString();
    EXPECT_EQ(Get("/1234/0/foto.jpg").Status, 200);
  }
  // The holder above has released its port at the end of its block, and the server gives up its
  // own before a new range is looked for.
  module->Stop();
  start = FreePortRange(kHttpPortTries);
  ASSERT_GT(start, 0);
  std::vector<std::unique_ptr<TPortHolder>> all;
  // Occupies the whole range the server may try, so the start below has to fail.
  for (int p = start; p < start + kHttpPortTries; ++p) {
    all.push_back(std::make_unique<TPortHolder>(p));
    ASSERT_GE(all.back()->Fd, 0) << p;
  }
  EXPECT_FALSE(module->Start(start, settings));
  EXPECT_FALSE(module->Active());
  // One box for the whole range, not one for each port tried.
  ASSERT_EQ(testsupport::gBoxes.size(), 1u);
  EXPECT_EQ(testsupport::gBoxes[0].caption, QStringLiteral("Error"));
  EXPECT_EQ(testsupport::gBoxes[0].text, QStringLiteral("Can not start the HTTP server on port %1-%2.").arg(start).arg(start + 21));
  // After the failure the base address still names the last port of the range, though nothing
  // serves it.
  EXPECT_EQ(module->GetBaseUrl(), QStringLiteral("http://127.0.0.1:%1/").arg(start + 21));
}

TEST_F(ContentServerTest, StalledClientDoesNotHoldTheDatabase) {
  // A client asks for a large element file and never reads the answer.
  const int fd = Connect(port);
  ASSERT_GE(fd, 0);
  const std::string request = Request("/61/0/large.bin");
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::this_thread::sleep_for(300ms);  // the server copies the file and starts sending
  // The page's own database stream opens at once, and another client is answered meanwhile.
  auto opened = std::make_shared<std::atomic<bool>>(false);
  // Opening the stream on another thread lets the test go on and report a failure if the database
  // is held.
  std::thread page([opened] {
    TDBaseStream stream;
    *opened = true;
  });
  // The deadline turns a block into a failed check after five seconds.
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (!*opened && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(*opened);
  // Needs the database too, and a server that answers a second connection while the first is
  // stuck.
  EXPECT_EQ(Get("/1234/0/foto.jpg").Body, QByteArray("jpeg bytes"));
  ::close(fd);
  // The join comes after the socket is closed: if the stalled answer did hold the database, the
  // thread could wait for it, and joining first might not end.
  page.join();
}

// ----- the in-process scheme -----

// Records what a protocol reports, as the web view's sink would receive it.
class TRecordingSink : public IInternetProtocolSink {
 public:
  HRESULT Switch(const PROTOCOLDATA& data) override {
    std::lock_guard<std::mutex> guard(Lock);
    // Just keeps the data; the test hands it to Continue itself and so plays the user-interface
    // thread.
    Switched.push_back(data);
    return S_OK;
  }
  HRESULT ReportProgress(uint32_t, const QString&) override { return S_OK; }
  HRESULT ReportData(uint32_t flags, uint64_t progress, uint64_t max) override {
    std::lock_guard<std::mutex> guard(Lock);
    Data.push_back({flags, progress, max});
    return S_OK;
  }
  HRESULT ReportResult(HRESULT result, uint32_t, const QString&) override {
    {
      // The inner block frees the lock before the notification, so the woken thread can take it at
      // once.
      std::lock_guard<std::mutex> guard(Lock);
      Results.push_back(result);
    }
    Done.notify_all();
    return S_OK;
  }
  bool WaitForResult() {
    std::unique_lock<std::mutex> guard(Lock);
    // The condition also covers a result that came before the wait began and wake-ups without
    // cause. False means that ten seconds passed with no result.
    return Done.wait_for(guard, 10s, [this] { return !Results.empty(); });
  }
  struct TData {
    uint32_t Flags;
    uint64_t Progress;
    uint64_t Max;
  };
  std::mutex Lock;
  std::condition_variable Done;
  std::vector<PROTOCOLDATA> Switched;
  std::vector<TData> Data;
  std::vector<HRESULT> Results;
};

class ContentSchemeTest : public ContentBook {
 protected:
  void SetUp() override {
    ContentBook::SetUp();
    ASSERT_TRUE(RegisterContentProtocol(settings));
    factory = ContentProtocolFactory();
    ASSERT_TRUE(factory);
  }
  static QString Url(const QString& rest) { return QString::fromUtf16(kContentSchemePrefix) + rest; }
  // Reads a whole answer the way the engine does, in blocks.
  static QByteArray ReadAll(IInternetProtocol& protocol) {
    QByteArray all;
    char block[10000];
    for (;;) {
      uint32_t got = 0;
      const HRESULT hr = protocol.Read(block, sizeof block, &got);
      // Added before the result is looked at, since the last block may come with a result other
      // than S_OK. A failed read leaves got at 0 and adds nothing.
      all.append(block, static_cast<qsizetype>(got));
      if (hr != S_OK) break;
    }
    return all;
  }
  // A synchronous request read to the end.
  QByteArray Fetch(const QString& url, HRESULT* result = nullptr) {
    auto sink = std::make_shared<TRecordingSink>();
    const std::shared_ptr<IInternetProtocol> protocol = factory->CreateInstance();
    const HRESULT hr = protocol->Start(url, sink, 0);
    if (result) *result = hr;
    const QByteArray bytes = ReadAll(*protocol);
    protocol->Terminate(0);
    return bytes;
  }
  int CopyFiles() const { return static_cast<int>(QDir(ContentCopyFolder()).entryList(QDir::Files).size()); }

  std::shared_ptr<TProtocolFactory> factory;
};

TEST_F(ContentSchemeTest, AnswersAndRepeatsFromTheCopyWithoutTheDatabase) {
  auto sink = std::make_shared<TRecordingSink>();
  std::shared_ptr<IInternetProtocol> protocol = factory->CreateInstance();
  ASSERT_EQ(protocol->Start(Url(QStringLiteral("60/2/big.bin")), sink, 0), S_OK);
  ASSERT_EQ(sink->Data.size(), 1u);  // synchronous: the whole size at once
  // 13 joins the 1 of the first report and the 12 of the last one in the asynchronous test, as a
  // single report covers the whole file here.
  EXPECT_EQ(sink->Data[0].Flags, 13u);
  EXPECT_EQ(sink->Data[0].Max, static_cast<uint64_t>(big.size()));
  EXPECT_EQ(ReadAll(*protocol), big);
  protocol->Terminate(0);
  // The copy is in the cache once the answer has been read to its end and terminated; the aborted
  // request below leaves none.
  EXPECT_EQ(factory->CachedCount(), 1);

  // Without the database the copy still answers, in other letter case too.
  factory->Connection()->Configure(TConnectionSettings{});
  EXPECT_EQ(Fetch(Url(QStringLiteral("60/2/BIG.BIN"))), big);
  EXPECT_EQ(Fetch(Url(QStringLiteral("1234/0/foto.jpg"))), QByteArray());  // not copied: needs the database
  EXPECT_EQ(factory->CachedCount(), 1);
}

TEST_F(ContentSchemeTest, RefusesForeignAndUnshownAddresses) {
  auto sink = std::make_shared<TRecordingSink>();
  struct Case {
    const char16_t* url;
    HRESULT start;
  };
  // Two refusals differ: a foreign address, or a type without a viewer, is passed on to the
  // default handler, while an address of this scheme that leads to no permitted file is invalid.
  // An encoded slash, %2F, does not get a path past the folder check.
  const Case cases[] = {
      {u"http://example.com/1234/0/foto.jpg", INET_E_USE_DEFAULT_PROTOCOLHANDLER},
      {u"voziv://libro.invalid/1236/0/intro.swf", INET_E_USE_DEFAULT_PROTOCOLHANDLER},  // no Flash viewer
      {u"voziv://libro.invalid/", INET_E_INVALID_URL},
      {u"voziv://libro.invalid/1234/0/nothing.jpg", INET_E_INVALID_URL},
      {u"voziv://libro.invalid/file/0/..%2Foutside%2Fsecret.txt", INET_E_INVALID_URL},
      {u"voziv://libro.invalid/file/0/out.txt", INET_E_INVALID_URL},
  };
  for (const Case& c : cases) {
    HRESULT hr = S_OK;
    EXPECT_EQ(Fetch(QString::fromUtf16(c.url), &hr), QByteArray()) << QString::fromUtf16(c.url).toStdString();
    EXPECT_EQ(hr, c.start) << QString::fromUtf16(c.url).toStdString();
  }
  EXPECT_EQ(Fetch(Url(QStringLiteral("file/0/img/logo.png"))), QByteArray("png bytes"));
  // The book stores fotos\foto.jpg, yet the name with its folder does not match; foto.jpg alone
  // would.
  EXPECT_EQ(Fetch(Url(QStringLiteral("1234/0/fotos%5Cfoto.jpg"))), QByteArray());  // names are the file's own
}

TEST_F(ContentSchemeTest, AsynchronousRequestAnnouncesInSteps) {
  auto sink = std::make_shared<TRecordingSink>();
  std::shared_ptr<IInternetProtocol> protocol = factory->CreateInstance();
  // With this flag Start just asks the sink for a switch, and the reports follow after Continue.
  ASSERT_EQ(protocol->Start(Url(QStringLiteral("60/2/big.bin")), sink, PI_FORCE_ASYNC), S_OK);
  ASSERT_EQ(sink->Switched.size(), 1u);
  EXPECT_TRUE(sink->Data.empty());  // nothing yet: the user-interface thread continues it
  protocol->Continue(sink->Switched[0]);
  ASSERT_TRUE(sink->WaitForResult());
  std::vector<uint32_t> flags;
  for (const auto& d : sink->Data) flags.push_back(d.Flags);
  // Three full steps make 196 608 bytes and leave 3 392 for the fourth report; the fifth marks the
  // end. The third report, at index 2, therefore stands at 3 * 65 536.
  EXPECT_EQ(flags, std::vector<uint32_t>({1, 2, 2, 2, 12}));  // 200 000 bytes in steps of 65 536
  EXPECT_EQ(sink->Data[2].Progress, 3u * 65536u);
  EXPECT_EQ(sink->Results, std::vector<HRESULT>({S_OK}));
  // The data stays readable after the result has been reported, until Terminate.
  EXPECT_EQ(ReadAll(*protocol), big);
  protocol->Terminate(0);
  // An empty file completes at once.
  auto empty = std::make_shared<TRecordingSink>();
  protocol = factory->CreateInstance();
  protocol->Start(Url(QStringLiteral("1239/0/empty.htm")), empty, PI_FORCE_ASYNC);
  protocol->Continue(empty->Switched.at(0));
  ASSERT_TRUE(empty->WaitForResult());
  ASSERT_EQ(empty->Data.size(), 1u);
  // With no bytes to announce, the closing report comes alone, without a first one before it.
  EXPECT_EQ(empty->Data[0].Flags, 12u);
  protocol->Terminate(0);
}

TEST_F(ContentSchemeTest, AbortedRequestLeavesNoCopy) {
  auto sink = std::make_shared<TRecordingSink>();
  std::shared_ptr<IInternetProtocol> protocol = factory->CreateInstance();
  ASSERT_EQ(protocol->Start(Url(QStringLiteral("60/2/big.bin")), sink, 0), S_OK);
  char block[1000];
  uint32_t got = 0;
  // Reads a small part, so the copy file exists but is incomplete when the request is aborted.
  EXPECT_EQ(protocol->Read(block, sizeof block, &got), S_OK);
  EXPECT_EQ(got, sizeof block);
  EXPECT_EQ(CopyFiles(), 1);  // being written
  protocol->Abort(S_OK, 0);
  // The sink gets E_ABORT although Abort was called with S_OK.
  EXPECT_EQ(sink->Results.back(), E_ABORT);
  // Locked, the streams outlive Terminate until UnlockRequest.
  protocol->LockRequest(0);
  protocol->Terminate(0);
  EXPECT_EQ(CopyFiles(), 1);
  protocol->UnlockRequest();
  EXPECT_EQ(CopyFiles(), 0);
  // An incomplete copy must not enter the cache, or a later request would be answered with 1000
  // bytes of the file.
  EXPECT_EQ(factory->CachedCount(), 0);
}

TEST_F(ContentSchemeTest, KeepsTheNewest76Copies) {
  const QString data = PageSettings().DataFolder;
  // The loop runs to the size inclusive and so makes one file more than the cache holds.
  for (int i = 0; i <= kProtocolCacheSize; ++i) Write(data + QStringLiteral("/f%1.txt").arg(i), QByteArray::number(i));
  for (int i = 0; i <= kProtocolCacheSize; ++i) {
    ASSERT_EQ(Fetch(Url(QStringLiteral("file/0/f%1.txt").arg(i))), QByteArray::number(i));
  }
  EXPECT_EQ(factory->CachedCount(), kProtocolCacheSize);
  EXPECT_EQ(CopyFiles(), kProtocolCacheSize);
  // The oldest copy, f0, was pushed out and f1 moved up to index 0, so the list runs from oldest
  // to newest.
  EXPECT_EQ(factory->FindCachedUrl(Url(QStringLiteral("file/0/f0.txt"))), -1);
  EXPECT_EQ(factory->FindCachedUrl(Url(QStringLiteral("file/0/f1.txt"))), 0);
  // The first is read from its file again.
  Write(data + QStringLiteral("/f0.txt"), "changed");
  // A copy left in the cache would still give 0 here.
  EXPECT_EQ(Fetch(Url(QStringLiteral("file/0/f0.txt"))), QByteArray("changed"));
  UnregisterContentProtocol();
  // The copies go although the fixture still holds a pointer to the factory.
  EXPECT_EQ(CopyFiles(), 0);
}

TEST(ContentCopyFolder, IsPrivateAndLeftOversOfEndedRunsGo) {
  const QString folder = ContentCopyFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther), 0);
  const QString file = NewContentCopyFile();
  EXPECT_EQ(QFileInfo(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  // A folder of a run that no longer exists (pid beyond any that runs) is removed at the next start.
  const QString base = QFileInfo(folder).absolutePath();
  const QString stale = base + QStringLiteral("/voziv-content-%1-%2").arg(::getuid()).arg(999999999);
  QDir().mkpath(stale);
  // Removing this run's own folder makes the next ContentCopyFolder call a fresh start, and that
  // is when the stale one is cleared away.
  RemoveContentCopyFolder();
  EXPECT_FALSE(QFileInfo::exists(folder));
  ContentCopyFolder();
  EXPECT_FALSE(QFileInfo::exists(stale));
  RemoveContentCopyFolder();
}

TEST_F(ContentBook, StartAndStopFollowTheMode) {
  // Mode 1 runs the server and remembers; stop frees both and forgets the addresses in the viewers' cache.
  QStringList forgotten;
  // Both hooks refer to local variables, so they have to be cleared before the test returns:
  // TearDown stops the delivery again, when those variables are gone.
  ContentDelivery().ForgetCachedUrls = [&](const QStringList& urls) { forgotten = urls; };
  QString cookieOrigin;
  ContentDelivery().SetCookie = [&](const QString& origin, const QByteArray&, const QByteArray&) { cookieOrigin = origin; };
  BookSettings().HttpSrvrType = 1;
  BookSettings().HttpSrvrPort = FreePortRange(1);
  BookSettings().Database = settings;
  StartWebDelivery();
  ASSERT_NE(HttpServerModule(), nullptr);
  EXPECT_TRUE(HttpServerModule()->Active());
  // The cookie is set for the server's own address, so the viewer sends it along with requests to
  // that server.
  EXPECT_EQ(cookieOrigin, HttpServerModule()->GetBaseUrl());
  const QString a = BuildElementUrl(QStringLiteral("a.htm"), 1, 0, false);
  const QString b = BuildElementUrl(QStringLiteral("b.htm"), 1, 0, false);
  EXPECT_TRUE(a.startsWith(HttpServerModule()->GetBaseUrl()));
  BookSettings().HttpSrvrType = 7;  // unknown: as 0
  // Started again without a stop between: the change of mode itself has to end the server and hand
  // over the remembered addresses.
  StartWebDelivery();
  EXPECT_EQ(HttpServerModule(), nullptr);
  EXPECT_EQ(forgotten, QStringList({b, a}));  // last first
  EXPECT_NE(ContentProtocolFactory(), nullptr);
  EXPECT_EQ(BuildElementUrl(QStringLiteral("a.htm"), 1, 0, false), QStringLiteral("voziv://libro.invalid/1/0/a.htm"));
  BookSettings().HttpSrvrType = 2;
  StartWebDelivery();
  // Mode 2 leaves files to an outside server, so neither the protocol nor the local server
  // remains.
  EXPECT_EQ(ContentProtocolFactory(), nullptr);
  EXPECT_EQ(HttpServerModule(), nullptr);
  StopWebDelivery();
  // Mode and base address are put back by hand, as TearDown does not set them itself.
  ContentDelivery().Mode = TDeliveryMode::Scheme;
  ContentDelivery().BaseUrl = QString::fromUtf16(kContentSchemePrefix);
  ContentDelivery().ForgetCachedUrls = nullptr;
  ContentDelivery().SetCookie = nullptr;
}

}  // namespace
