#include "bankcommands.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

// No QCoreApplication: nothing the tool does needs one, and making it is a
// good part of the tool's start-up.
extern "C" Q_DECL_EXPORT int parlenta_bank_run(int argc, char **argv)
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 1;
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const int code = bank::run(arguments, out, err);
    out.close();
    err.flush();
    return code;
}
