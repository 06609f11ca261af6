#pragma once

#include "jet/status.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace jet {

enum class ColumnType { LongInteger, Text, Memo, Binary, Ole };

struct ColumnDefinition
{
    QString name;
    ColumnType type = ColumnType::Text;
    int textLength = 255; // characters of a Text column, bytes of a Binary one
};

// One user table: its columns and its rows in stored order. A row holds one
// value per column: an int for Long Integer, a QString for Text and Memo, a
// QByteArray for Binary and OLE Object, and a null QVariant for a missing
// value.
struct TableDefinition
{
    QString name;
    QList<ColumnDefinition> columns;
    QList<QVariantList> rows;
};

// Writes a new Jet 4 (Access 2000-2003) database holding the given tables,
// protected by the given database password (empty: none). The file is written
// whole to a temporary file and renamed into place, so a failure leaves any
// existing file untouched. The file is dated now, or the moment that
// SOURCE_DATE_EPOCH names when set (as reproducible builds set it).
Status writeJet4Database(const QString &path, const QList<TableDefinition> &tables,
                         const QString &password);

} // namespace jet
