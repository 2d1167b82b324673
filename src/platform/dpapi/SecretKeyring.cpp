#include <libsecret/secret.h>

#include "platform/dpapi/SecretKeyring.h"

#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace dpapi {

namespace {

// How long one call to the bus or the keyring may take before it is abandoned.
constexpr auto kCallLimit = std::chrono::milliseconds(3000);
constexpr int kNameQueryTimeoutMs = 1000;
constexpr const char* kSecretsName = "org.freedesktop.secrets";
constexpr const char* kKeyLabel = "Voziv settings key";

const SecretSchema* KeySchema() {
  static const SecretSchema schema = {
      "voziv.SettingsKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

GHashTable* KeyAttributes() {
  GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
  g_hash_table_insert(attributes, const_cast<char*>("purpose"), const_cast<char*>("settings"));
  return attributes;
}

// A cancellable that a watchdog thread cancels when the call it guards takes too long.
class TDeadline {
 public:
  TDeadline() : FCancellable(g_cancellable_new()) {
    FThread = std::thread([this] {
      std::unique_lock<std::mutex> lock(FMutex);
      if (!FDone.wait_for(lock, kCallLimit, [this] { return FFinished; })) g_cancellable_cancel(FCancellable);
    });
  }
  ~TDeadline() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FFinished = true;
    }
    FDone.notify_all();
    FThread.join();
    g_object_unref(FCancellable);
  }
  TDeadline(const TDeadline&) = delete;
  TDeadline& operator=(const TDeadline&) = delete;

  GCancellable* Cancellable() const { return FCancellable; }

 private:
  GCancellable* FCancellable;
  std::mutex FMutex;
  std::condition_variable FDone;
  bool FFinished = false;
  std::thread FThread;
};

void FreeError(GError*& error) {
  if (error != nullptr) g_error_free(error);
  error = nullptr;
}

// The session bus address the way the bus library finds it, without its last resort of launching a bus.
QByteArray SessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
    return QByteArray(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == 0) return QByteArray();
  const QByteArray socket = QByteArray(runtime) + "/bus";
  if (!QFileInfo(QString::fromLocal8Bit(socket)).exists()) return QByteArray();
  return "unix:path=" + socket;
}

// A connection of our own to the session bus, closed after the question it is made for.
GDBusConnection* ConnectBus(const QByteArray& address, GCancellable* cancellable) {
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.constData(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, &error);
  FreeError(error);
  return bus;
}

void CloseBus(GDBusConnection* bus) {
  if (bus == nullptr) return;
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
}

// The service, connected with a session for transferring secrets; null when it does not answer. It runs on
// the bus library's shared session connection, which lasts as long as the session.
SecretService* ConnectService(GCancellable* cancellable) {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
  FreeError(error);
  return service;
}

}  // namespace

bool KeyringAvailable() {
  const QByteArray address = SessionBusAddress();
  if (address.isEmpty()) return false;
  TDeadline deadline;
  GDBusConnection* bus = ConnectBus(address, deadline.Cancellable());
  if (bus == nullptr) return false;
  GError* error = nullptr;
  // Asked by name only: the service is not started by activation, which could wait for a prompt.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", kSecretsName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kNameQueryTimeoutMs, deadline.Cancellable(), &error);
  bool owned = false;
  if (reply != nullptr) {
    gboolean value = FALSE;
    g_variant_get(reply, "(b)", &value);
    owned = value != FALSE;
    g_variant_unref(reply);
  }
  FreeError(error);
  CloseBus(bus);
  return owned;
}

bool KeyringLookup(QByteArray& key) {
  TDeadline deadline;
  SecretService* service = ConnectService(deadline.Cancellable());
  if (service == nullptr) return false;
  GHashTable* attributes = KeyAttributes();
  GError* error = nullptr;
  // Without SECRET_SEARCH_UNLOCK a locked item comes back without its secret: nothing prompts.
  GList* items = secret_service_search_sync(service, KeySchema(), attributes, SECRET_SEARCH_LOAD_SECRETS,
                                            deadline.Cancellable(), &error);
  g_hash_table_unref(attributes);
  FreeError(error);
  bool found = false;
  for (GList* it = items; it != nullptr && !found; it = it->next) {
    SecretValue* value = secret_item_get_secret(static_cast<SecretItem*>(it->data));
    if (value == nullptr) continue;
    const char* text = secret_value_get_text(value);
    if (text != nullptr) {
      const QByteArray decoded = QByteArray::fromBase64(QByteArray(text));
      if (decoded.size() == kKeySize) {
        key = decoded;
        found = true;
      }
    }
    secret_value_unref(value);
  }
  g_list_free_full(items, g_object_unref);
  g_object_unref(service);
  return found;
}

bool KeyringStore(const QByteArray& key) {
  TDeadline deadline;
  SecretService* service = ConnectService(deadline.Cancellable());
  if (service == nullptr) return false;
  GError* error = nullptr;
  // Only into an unlocked default collection: storing into a locked one would prompt the user.
  SecretCollection* collection = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                  SECRET_COLLECTION_NONE, deadline.Cancellable(),
                                                                  &error);
  FreeError(error);
  bool stored = false;
  if (collection != nullptr && !secret_collection_get_locked(collection)) {
    const QByteArray text = key.toBase64();
    SecretValue* value = secret_value_new(text.constData(), text.size(), "text/plain");
    GHashTable* attributes = KeyAttributes();
    stored = secret_service_store_sync(service, KeySchema(), attributes, SECRET_COLLECTION_DEFAULT, kKeyLabel,
                                       value, deadline.Cancellable(), &error) != FALSE;
    FreeError(error);
    g_hash_table_unref(attributes);
    secret_value_unref(value);
  }
  if (collection != nullptr) g_object_unref(collection);
  g_object_unref(service);
  return stored;
}

void KeyringDisconnect() { secret_service_disconnect(); }

}  // namespace dpapi
