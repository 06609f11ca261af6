#pragma once

#include "binary/error.h"

#include <QStringList>
#include <QTextStream>

class QIODevice;

namespace bank {

// Runs the tool on its arguments (the program name left out) and returns its
// exit code: 0 done, 1 failed, 2 wrong use. Results go to out (UTF-8 text,
// and a dump's bytes as they are), messages to err.
int run(const QStringList &arguments, QIODevice &out, QTextStream &err);

// The database password the options name: the settings file's [Bank]
// Password, the first line of a password file, or none when both are empty.
binary::ErrorOr<QString> bankPassword(const QString &settingsFile, const QString &passwordFile);

} // namespace bank
