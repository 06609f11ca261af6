// Feeds arbitrary bytes through the whole reading path: header checks, the
// catalog and every user table.

#include "jet/database.h"
#include "jet/header.h"
#include "binary/writer.h"

#include <cstddef>
#include <cstdint>

namespace {

// The password that the header holds, so that mutated banks get past the
// password check and into the parser behind it.
QString storedPassword(const jet::HeaderPage &header)
{
    const QByteArray &field = header.clearPasswordField;
    QString password;
    if (header.format == jet::Format::Jet3) {
        const qsizetype end = field.indexOf('\0');
        return QString::fromLatin1(field.left(end < 0 ? field.size() : end));
    }
    for (qsizetype k = 0; k + 1 < field.size(); k += 2) {
        const char16_t unit = binary::get16(field, k);
        if (unit == 0)
            break;
        password.append(QChar(unit));
    }
    return password;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Most mutations change the length; cut to whole pages so that they reach
    // the parser instead of stopping at the size check.
    if (bytes.size() > 0x14) {
        const qsizetype pageSize = bytes[0x14] == 0 ? 2048 : 4096;
        bytes.truncate(bytes.size() - bytes.size() % pageSize);
    }
    QString password;
    if (jet::Result<jet::HeaderPage> header = jet::readHeaderPage(bytes, QStringLiteral("fuzz")))
        password = storedPassword(*header);
    jet::Result<jet::Database> database = jet::Database::fromBytes(bytes, password, QStringLiteral("fuzz"));
    if (!database)
        return 0;
    for (const QString &name : database->tableNames()) {
        jet::Result<jet::Table> table = database->readTable(name);
        (void)table;
    }
    return 0;
}
