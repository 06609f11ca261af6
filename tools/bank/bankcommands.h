#pragma once

#include <QStringList>
#include <QTextStream>

namespace bank {

// Runs the tool on its arguments (the program name left out) and returns its
// exit code: 0 done, 1 failed, 2 wrong use. Results go to out, messages to err.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace bank
