// The desktop keyring as the protection layer uses it: one 32-byte key per user, stored as a secret of the
// Secret Service on the session bus. Implementation header of the layer.
#pragma once

#include <QByteArray>
#include <QString>

namespace dpapi {

constexpr int kKeySize = 32;

// True when a session bus address is known and a Secret Service owns its name on it. Nothing is started:
// a bus that cannot be reached, or a service that is not running, gives false at once.
bool KeyringAvailable();
// The key kept in the keyring; false when there is none, or when the keyring is locked or does not answer
// in time.
bool KeyringLookup(QByteArray& key);
// Stores the key in the keyring's default collection; false when that collection is missing or locked, or
// the keyring does not answer in time.
bool KeyringStore(const QByteArray& key);
// Drops the cached connection to the service.
void KeyringDisconnect();

}  // namespace dpapi
