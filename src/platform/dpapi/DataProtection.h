// Per-user protection of small secrets (the databases' passwords in the configuration file).
//
// Stands in for the platform's per-user data protection service: a value sealed here opens only for the
// same user on the same machine, and a sealed value never shows the secret. A value is sealed with
// XChaCha20-Poly1305 under a 32-byte key of the user's own, with the value's name (a configuration key) as
// associated data, so a sealed line moved under another key does not open either. Its text form is
// "{DP1}" followed by the base64 of the 24-byte nonce and the ciphertext with its tag.
//
// The key is made on first use and kept in the desktop's keyring (the Secret Service on the session bus)
// when one answers; the bus is asked only when its address is known, a locked keyring is never unlocked
// (no prompt), and every call to it is bounded in time. Otherwise the key goes into
// $XDG_DATA_HOME/voziv/settings.key, created exclusively with mode 0600; a key file that is not a regular
// file of the user's own, or that others may read or write, is refused. A key found in the keyring wins
// over a key file; a key file made earlier stays in use while the keyring holds no key.
//
// Nothing here logs or shows a secret. The key is read once per process and kept in memory until
// ForgetProtectionKey. User-interface thread, or one thread at a time.
#pragma once

#include <QString>

// True when the text carries the mark of a sealed value ("{DP1}" at its start).
bool IsProtectedText(const QString& text);

// Seals the text for this user under the name. False, with sealed unchanged, when no key can be had.
bool ProtectText(const QString& plain, const QString& name, QString& sealed);
// Opens a sealed value under the name. False, with plain unchanged, when the text is not a sealed value,
// is damaged, was sealed under another key or name, or no key can be had.
bool UnprotectText(const QString& sealed, const QString& name, QString& plain);

// Where the key in use came from.
enum class TProtectionKeyStore { None, Keyring, KeyFile };
// The store of the key read or made by this process; None until a key was needed or when none can be had.
TProtectionKeyStore ProtectionKeyStore();
// Why the last attempt to get the key failed (empty after a success); it names no secret.
QString ProtectionKeyProblem();
// The key file's path: $XDG_DATA_HOME/voziv/settings.key ($HOME/.local/share when XDG_DATA_HOME is unset).
QString ProtectionKeyFilePath();
// Forgets the key held in memory and the keyring connection, so the next use reads the user's stores
// again (after the user's folders or the session bus changed).
void ForgetProtectionKey();
