#pragma once

#include "jet/database.h"
#include "jet/status.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace jet {

// The record set of a data control: one table read whole, and a cursor over
// it that moves as a DAO record set's does. The cursor stands on a record, or
// before the first one (BOF), or after the last one (EOF); in an empty record
// set it is before the first and after the last at once.
class Recordset
{
public:
    Status MoveFirst();
    Status MoveLast();
    Status MoveNext();
    Status MovePrevious();
    // Moves rows records on from the current record (back when negative).
    // Moving before the first or past the last record leaves the cursor at
    // BOF or EOF.
    Status Move(int rows);

    bool BOF() const;
    // EOF is a macro of the C library, so the DAO name cannot be used.
    bool isEOF() const;
    // The current record's position counted from 0, or -1 with no current record.
    int AbsolutePosition() const;
    int RecordCount() const;
    bool hasCurrentRecord() const;

    // The named field of the current record as text; empty with no current
    // record or no such field (case does not matter).
    QString fieldText(const QString &field) const;
    const Table &table() const { return m_table; }

private:
    friend class DataControl;

    Status moveTo(qsizetype position);
    void reset(Table table);

    Table m_table;
    // -1 stands before the first record, rows.size() after the last.
    qsizetype m_position = -1;
    std::function<void()> m_moved;
};

// A data control: it opens a Jet database read-only, reads one of its tables
// into its record set, and keeps bound fields showing the current record.
class DataControl : public QObject
{
    Q_OBJECT

public:
    explicit DataControl(QObject *parent = nullptr);
    ~DataControl() override;

    void setDatabaseName(const QString &path);
    QString DatabaseName() const { return m_databaseName; }
    // ";pwd=" followed by the database password.
    void setConnect(const QString &connect);
    QString Connect() const { return m_connect; }
    // The database password as it stands. Once set, it opens the database
    // instead of the connect string's "pwd", which cannot carry a password
    // that holds ";".
    void setPassword(const QString &password);
    void setRecordSource(const QString &table);
    QString RecordSource() const { return m_recordSource; }

    // Reads the record source again, whole, and stands on its first record.
    // The database is opened first when it is not open yet, when its name or
    // the password has changed, or when the file has changed on disk.
    // On failure the record set is left empty.
    Status Refresh();

    // The record set that the moves act on (the DAO name, hence the capital).
    jet::Recordset &Recordset() { return m_recordset; }
    const jet::Recordset &Recordset() const { return m_recordset; }

    // Keeps show called with the field's text of the current record: at once,
    // after every move and refresh, and with an empty text when there is no
    // current record. The binding ends when context is destroyed.
    void bind(const QString &field, QObject *context, std::function<void(const QString &)> show);

    // The password that a connect string carries ("pwd" key, case ignored).
    static QString passwordFromConnect(const QString &connect);

Q_SIGNALS:
    void currentRecordChanged();

private:
    struct Binding
    {
        QString field;
        QPointer<QObject> context;
        std::function<void(const QString &)> show;
    };

    Status openDatabase();
    QString password() const;
    void showCurrentRecord();

    QString m_databaseName;
    QString m_connect;
    std::optional<QString> m_password;
    QString m_recordSource;
    std::optional<Database> m_database;
    // What the open database was opened from, to know when to open it again.
    QString m_openedName;
    QString m_openedPassword;
    QDateTime m_openedModified;
    qint64 m_openedSize = -1;
    jet::Recordset m_recordset;
    QList<Binding> m_bindings;
};

} // namespace jet
