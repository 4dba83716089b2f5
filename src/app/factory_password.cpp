/*
 * Creates and checks salted PBKDF2-SHA256 records for the factory password and keeps them in a
 * QSettings store. makePasswordRecord draws a fresh 16-byte salt and derives a 32-byte digest over
 * 100000 rounds. passwordMatches splits a record, bounds its fields, derives again with the
 * record's own salt and round count, and compares the bytes. A non-empty stored value takes the
 * place of the built-in record, and setFactoryPassword narrows the store file's permissions both
 * before and after writing.
 */
#include "app/factory_password.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace lasmira {

namespace {

constexpr const char* Scheme = "pbkdf2-sha256";
constexpr int Iterations = 100'000;
constexpr int SaltBytes = 16;
constexpr int DigestBytes = 32;
// Bounds a stored record may name, so a damaged store neither hangs the
// login nor passes with a trivial digest.
constexpr int MinIterations = 1'000;
constexpr int MaxIterations = 10'000'000;

// The delivered password's record, computed once outside the program.
constexpr const char* DeliveredRecord =
    "pbkdf2-sha256$100000$23937db8ff9a16ef4882f3d005584d58$"
    "f7f0bd29061c0a6abaf153e37c72cb92f5aa19e5adf1203aa23af77c7f2c77fe";

// The password is encoded as UTF-8 before derivation, so the same text yields the same digest on
// every platform.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, DigestBytes);
}

// The fields are joined by '$'; hex text never contains '$', so splitting a record gives back
// exactly four parts.
QString record(const QByteArray& salt, int iterations, const QByteArray& digest) {
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(Scheme))
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(digest.toHex()));
}

// Every byte is examined wherever the first difference lies, so the time does not depend on how
// long a prefix matches; only a length mismatch returns early.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString makePasswordRecord(const QString& password) {
    QByteArray salt(SaltBytes, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (char& c : salt) c = static_cast<char>(random->bounded(256));
    return record(salt, Iterations, derive(password, salt, Iterations));
}

bool passwordMatches(const QString& stored, const QString& password) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    // The round count is taken from the record itself, so a record made with another count still
    // verifies, as long as it lies within MinIterations..MaxIterations.
    if (parts.size() != 4 || parts[0] != QLatin1String(Scheme)) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < MinIterations || iterations > MaxIterations) return false;
    const QByteArray salt = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray digest = QByteArray::fromHex(parts[3].toLatin1());
    // The salt must decode to at least 8 bytes and the digest to exactly DigestBytes (32).
    if (salt.size() < 8 || digest.size() != DigestBytes) return false;
    return sameBytes(derive(password, salt, iterations), digest);
}

QString factoryPasswordRecord(const QSettings& store) {
    const QString stored = store.value(QLatin1String(FactoryPasswordKey)).toString();
    // A missing or empty entry falls back to the built-in record.
    return stored.isEmpty() ? QString::fromLatin1(DeliveredRecord) : stored;
}

bool checkFactoryPassword(const QSettings& store, const QString& password) {
    return passwordMatches(factoryPasswordRecord(store), password);
}

bool setFactoryPassword(QSettings& store, const QString& password) {
    // The store is readable by its owner only: created so before the digest
    // goes in (the store's atomic rewrite keeps the mode of the file it
    // replaces), and an older store is narrowed.
    const QString file = store.fileName();
    constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // When the store has no absolute file name, the permission steps are skipped and only the
    // value is written.
    if (!file.isEmpty() && QFileInfo(file).isAbsolute()) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!QFileInfo::exists(file)) {
            QFile created(file);
            // NewOnly fails if the file appeared after the exists check, and then nothing is
            // written; the empty file is closed when `created` goes out of scope.
            if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly)) return false;
        } else if (!QFile::setPermissions(file, OwnerOnly)) {
            return false;
        }
    }
    store.setValue(QLatin1String(FactoryPasswordKey), makePasswordRecord(password));
    store.sync();
    // Success needs a sync without error and, when the file exists, the owner-only mode set again.
    return store.status() == QSettings::NoError &&
           (file.isEmpty() || !QFileInfo::exists(file) || QFile::setPermissions(file, OwnerOnly));
}

}  // namespace lasmira
