#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>

// Something a test needs from outside the project (a program, a file of a
// Debian package, the shared sample folder beside the checkout) is missing.
// A check that quietly drops out proves nothing, so under CI (CI=true) the test
// fails and says what is missing; on a developer's machine it skips with the
// same words.
namespace parlenta_test {

inline bool missingFails()
{
    const QString ci = qEnvironmentVariable("CI");
    return !ci.isEmpty() && ci != QLatin1String("false") && ci != QLatin1String("0");
}

inline QByteArray missingMessage(const QString &what)
{
    return QByteArrayLiteral("missing: ") + what.toUtf8();
}

} // namespace parlenta_test

// Ends the current test function (or data function) when WHAT is missing.
#define PARLENTA_MISSING(what)                                                              \
    do {                                                                                    \
        const QByteArray parlentaMissing = parlenta_test::missingMessage(what);             \
        if (parlenta_test::missingFails())                                                  \
            QFAIL(parlentaMissing.constData());                                             \
        QSKIP(parlentaMissing.constData());                                                 \
    } while (false)
