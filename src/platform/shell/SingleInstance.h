// One viewer per user: the stand-in for the platform's named mutex and for finding the running viewer's
// window from another process. The first viewer holds an exclusive lock on a file in the user's private runtime
// folder ($XDG_RUNTIME_DIR/voziv, or voziv-<uid> in the temporary folder) with its process id in it, and
// listens on a local socket beside it. A second start finds the lock taken, sends the running viewer the
// restore request (the platform's WM_COPYDATA with dwData 0xF120 and no data, and the title of the window
// it looks for) and ends. A lock whose viewer died is free again, so it is simply taken.
//
// Both ends check who is at the other end of the socket (SO_PEERCRED): only a process of the same user is
// answered or spoken to. The folder must be the user's own and closed to others; one that is not is never
// used, and the viewer then runs without the guard.
//
// Wire format of one request, integers little-endian: "QRMR", dwData (32 bits), cbData (32 bits, at most
// 65536) and that many bytes, the title's length in UTF-16 code units (32 bits, at most 4096) and its
// code units. The first viewer answers one byte, 1, once the request has been handed to its window.
//
// The socket is served from the event loop of the user-interface thread; everything here runs there.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// The restore request of a second start.
constexpr uint32_t kRestoreRequestData = 0xF120;

struct TInstanceRequest {
  uint32_t Data = kRestoreRequestData;
  QByteArray Payload;
  QString Title;
};

// The user's private folder for the lock and the socket; made (0700) when missing. Empty when no folder of
// the user's own can be had.
QString InstanceFolder();

class TSingleInstance {
 public:
  enum class TResult { First, Other, Unguarded };

  // folder: where the lock and the socket live (InstanceFolder() for the viewer).
  explicit TSingleInstance(const QString& folder);
  // The first viewer gives up the lock and removes its socket.
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // First: this process holds the lock and answers on the socket. Other: another viewer holds it.
  // Unguarded: the folder is missing or not private, or the lock cannot be made; nothing is held.
  TResult Acquire();
  // Another viewer runs: sends it the request and waits a little for its answer. True when it answered.
  bool Send(const TInstanceRequest& request);

  // Each request that reaches the first viewer from a process of the same user, on the user-interface
  // thread.
  std::function<void(const TInstanceRequest& request)> OnRequest;

  QString LockPath() const;
  QString SocketPath() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
