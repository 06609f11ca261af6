#pragma once

// The real character files of the shared folder beside the checkout
// (PARLENTA_SHARED_DIR). Without them a test skips, except under CI=true,
// where a missing sample is a failure that names it.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTest>

namespace acstest {

inline QString sharedFolder(const QString &subfolder)
{
    const QString shared = qEnvironmentVariable("PARLENTA_SHARED_DIR");
    return shared.isEmpty() ? QString() : QDir(shared).filePath(subfolder);
}

inline bool requiredOnThisMachine()
{
    return qEnvironmentVariable("CI") == QLatin1String("true");
}

} // namespace acstest

// Skips the test (fails it under CI=true) when 'path' is no file.
#define ACSTEST_REQUIRE_SAMPLE(path)                                                                                    \
    do {                                                                                                                \
        if (!QFileInfo::exists(path)) {                                                                                 \
            const QByteArray missing = "The shared sample " + QString(path).toLocal8Bit() + " is missing";              \
            if (acstest::requiredOnThisMachine())                                                                       \
                QFAIL(missing.constData());                                                                             \
            QSKIP(missing.constData());                                                                                 \
        }                                                                                                               \
    } while (false)
