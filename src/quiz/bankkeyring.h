#pragma once

#include "binary/error.h"

#include <QString>

#include <optional>

// Where the passwords of the user's own question banks are kept when the
// user asks for it: the desktop's keyring (its secret service), never a
// settings file. Each bank's password is kept under the bank's full path.
class BankKeyring
{
public:
    virtual ~BankKeyring() = default;

    // The password kept for the bank at path; nothing when none is kept.
    // Fails when there is no keyring to ask or it refused.
    virtual binary::ErrorOr<std::optional<QString>> readPassword(const QString &path) = 0;
    virtual binary::ErrorOr<void> writePassword(const QString &path, const QString &password) = 0;
};

// The keyring the quiz uses: the desktop's, unless a test has put its own
// in its place.
BankKeyring &bankKeyring();
// Tests put a keyring of their own in place; nullptr restores the desktop's.
// The caller keeps ownership.
void setBankKeyring(BankKeyring *keyring);
