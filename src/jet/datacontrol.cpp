#include "jet/datacontrol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace jet {
namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("jet::DataControl", text);
}

// The description the database engine gives a move that needs a current record.
Status noCurrentRecord()
{
    return binary::Error(tr("No current record."));
}

} // namespace

Status Recordset::MoveFirst()
{
    if (m_table.rows.isEmpty())
        return noCurrentRecord();
    return moveTo(0);
}

Status Recordset::MoveLast()
{
    if (m_table.rows.isEmpty())
        return noCurrentRecord();
    return moveTo(m_table.rows.size() - 1);
}

Status Recordset::MoveNext()
{
    if (isEOF())
        return noCurrentRecord();
    return moveTo(m_position + 1);
}

Status Recordset::MovePrevious()
{
    if (BOF())
        return noCurrentRecord();
    return moveTo(m_position - 1);
}

Status Recordset::Move(int rows)
{
    if (!hasCurrentRecord())
        return noCurrentRecord();
    const qsizetype target = m_position + rows;
    return moveTo(std::clamp<qsizetype>(target, -1, m_table.rows.size()));
}

bool Recordset::BOF() const
{
    return m_table.rows.isEmpty() || m_position < 0;
}

bool Recordset::isEOF() const
{
    return m_table.rows.isEmpty() || m_position >= m_table.rows.size();
}

int Recordset::AbsolutePosition() const
{
    return hasCurrentRecord() ? int(m_position) : -1;
}

int Recordset::RecordCount() const
{
    return int(m_table.rows.size());
}

bool Recordset::hasCurrentRecord() const
{
    return m_position >= 0 && m_position < m_table.rows.size();
}

QString Recordset::fieldText(const QString &field) const
{
    if (!hasCurrentRecord())
        return QString();
    const qsizetype column = m_table.columnIndex(field);
    if (column < 0)
        return QString();
    return m_table.rows[m_position].value(column);
}

Status Recordset::moveTo(qsizetype position)
{
    m_position = position;
    if (m_moved)
        m_moved();
    return {};
}

void Recordset::reset(Table table)
{
    m_table = std::move(table);
    m_position = m_table.rows.isEmpty() ? -1 : 0;
    if (m_moved)
        m_moved();
}

DataControl::DataControl(QObject *parent) : QObject(parent)
{
    m_recordset.m_moved = [this] { showCurrentRecord(); };
}

DataControl::~DataControl() = default;

void DataControl::setDatabaseName(const QString &path)
{
    m_databaseName = path;
}

void DataControl::setConnect(const QString &connect)
{
    m_connect = connect;
}

void DataControl::setPassword(const QString &password)
{
    m_password = password;
}

QString DataControl::password() const
{
    return m_password ? *m_password : passwordFromConnect(m_connect);
}

void DataControl::setRecordSource(const QString &table)
{
    m_recordSource = table;
}

QString DataControl::passwordFromConnect(const QString &connect)
{
    // Connect strings are ";"-separated key=value pairs; the password is the
    // value of "pwd", taken as it stands (spaces included).
    const QStringList parts = connect.split(u';');
    for (const QString &part : parts) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals < 0)
            continue;
        if (part.left(equals).trimmed().compare(u"pwd", Qt::CaseInsensitive) == 0)
            return part.mid(equals + 1);
    }
    return QString();
}

Status DataControl::openDatabase()
{
    const QFileInfo info(m_databaseName);
    const QString pwd = password();
    const bool current = m_database && m_openedName == m_databaseName
        && m_openedPassword == pwd && info.exists()
        && info.lastModified() == m_openedModified && info.size() == m_openedSize;
    if (current)
        return {};

    m_database.reset();
    if (m_databaseName.isEmpty())
        return binary::Error(tr("No database name has been set."));
    Result<Database> database = Database::open(m_databaseName, pwd);
    if (!database)
        return database.error();
    m_database.emplace(std::move(database).value());
    m_openedName = m_databaseName;
    m_openedPassword = pwd;
    m_openedModified = info.lastModified();
    m_openedSize = info.size();
    return {};
}

Status DataControl::Refresh()
{
    Status status = openDatabase();
    if (status) {
        if (m_recordSource.isEmpty()) {
            status = binary::Error(tr("No record source has been set."));
        } else {
            Result<Table> table = m_database->readTable(m_recordSource);
            if (table) {
                for (const Binding &binding : std::as_const(m_bindings)) {
                    if (binding.context && table->columnIndex(binding.field) < 0) {
                        status = binary::Error(
                            QStringLiteral("%1: %2").arg(
                                m_database->displayName(),
                                tr("table \"%1\" has no field \"%2\".").arg(table->name, binding.field)));
                        break;
                    }
                }
                if (status) {
                    m_recordset.reset(std::move(table).value());
                    return status;
                }
            } else {
                status = table.error();
            }
        }
    }
    m_recordset.reset(Table{});
    return status;
}

void DataControl::bind(const QString &field, QObject *context,
                       std::function<void(const QString &)> show)
{
    Q_ASSERT(context && show);
    show(m_recordset.fieldText(field));
    m_bindings.append({field, context, std::move(show)});
}

void DataControl::showCurrentRecord()
{
    m_bindings.removeIf([](const Binding &binding) { return binding.context.isNull(); });
    // Copied: a show function may bind or refresh in turn.
    const QList<Binding> bindings = m_bindings;
    for (const Binding &binding : bindings) {
        if (binding.context)
            binding.show(m_recordset.fieldText(binding.field));
    }
    Q_EMIT currentRecordChanged();
}

} // namespace jet
