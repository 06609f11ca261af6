// parlenta-bank: builds, dumps and checks question banks.

#include "bankcommands.h"

#include "toolcommandline.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

// No QCoreApplication: nothing the tool does needs one, and making it is a
// good part of the tool's start-up.
int main(int argc, char *argv[])
{
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return toolcli::ExitFailed;
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    const int code = bank::run(toolcli::arguments(argc, argv).mid(1), out, err);
    out.close();
    err.flush();
    return code;
}
