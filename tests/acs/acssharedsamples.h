#pragma once

// The real character files of the shared folder beside the checkout
// (PARLENTA_SHARED_DIR). A missing one is reported as missing: a failure
// under CI, a skip elsewhere.

#include "missing.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace acstest {

inline QString sharedFolder(const QString &subfolder)
{
    const QString shared = qEnvironmentVariable("PARLENTA_SHARED_DIR");
    return shared.isEmpty() ? QString() : QDir(shared).filePath(subfolder);
}

} // namespace acstest

// Ends the test function when 'path' is no file.
#define ACSTEST_REQUIRE_SAMPLE(path)                                                                                    \
    do {                                                                                                                \
        if (!QFileInfo::exists(path))                                                                                   \
            PARLENTA_MISSING(QStringLiteral("the shared sample %1").arg(path));                                         \
    } while (false)
