// The factory-setup password. The program never holds the password itself:
// the per-user settings store keeps a salted PBKDF2-HMAC-SHA256 digest of it
// under "Factory/Password", and without that entry the digest of the
// password the machines are delivered with applies (only its salt and
// digest are built in). A machine builder sets a new one with
// `lasmira-cli factory-password`.
//
// Stored form: "pbkdf2-sha256$<iterations>$<salt, hex>$<digest, hex>".
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

namespace lasmira {

inline constexpr const char* FactoryPasswordKey = "Factory/Password";

// The digest record for `password` with a fresh random salt.
QString makePasswordRecord(const QString& password);

// True when `password` matches `record` (compared in constant time). A
// malformed record matches nothing.
bool passwordMatches(const QString& record, const QString& password);

// The record in effect: the store's, or the delivered one.
QString factoryPasswordRecord(const QSettings& store);

// Checks a typed password against the record in effect.
bool checkFactoryPassword(const QSettings& store, const QString& password);

// Replaces the stored record; false when the store cannot be written. The
// store's file is made readable and writable by its owner only (0600).
bool setFactoryPassword(QSettings& store, const QString& password);

}  // namespace lasmira
