/*
 * Checks DataControl, which opens the Jet database set by setDatabaseName on Refresh, takes its
 * password from setConnect or setPassword, loads the table named by setRecordSource and moves a
 * Recordset cursor over it. Callbacks bound with bind get the named field's text whenever the
 * current record changes, and get an empty string when there is none. Properties are set first and
 * Refresh is called after; a failed Refresh leaves an empty record set with BOF and EOF both set.
 * The fixture file is written once with four tables whose names give their row counts.
 */
#include "jet/datacontrol.h"
#include "jet/jet4writer.h"

#include <QTemporaryDir>
#include <QTest>

using namespace jet;

namespace {

// Every fixture database is written with this password, and the connect strings pass it as ";pwd="
// followed by it.
const QString Password = QStringLiteral("Secret-Pass1");

// IDs count from 1, and each row's text is "Question n" and "Answer n", so a test can work out the
// expected text from the position; a row count of 0 gives an empty table.
TableDefinition questionTable(const QString &name, int rows)
{
    TableDefinition table;
    table.name = name;
    table.columns = {{QStringLiteral("ID"), ColumnType::LongInteger},
                     {QStringLiteral("Question"), ColumnType::Memo},
                     {QStringLiteral("Answer"), ColumnType::Memo}};
    for (int id = 1; id <= rows; ++id)
        table.rows.append({id, QStringLiteral("Question %1").arg(id), QStringLiteral("Answer %1").arg(id)});
    return table;
}

} // namespace

class tst_DataControl : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cursor_data();
    void cursor();
    void refreshStandsOnFirstRecord();
    void refreshFailure_data();
    void refreshFailure();
    void reopensWhenConnectChanges();
    void connectPassword_data();
    void connectPassword();
    void typedPassword_data();
    void typedPassword();

private:
    void bindBoxes(DataControl &control);

    QTemporaryDir m_dir;
    QString m_bank;
    QObject m_context;
    QString m_idBox;
    QString m_questionBox;
    QString m_answerBox;
};

void tst_DataControl::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_bank = m_dir.filePath(QStringLiteral("bank.mdb"));
    // The table names T0, T1, T3 and T40 give their row counts, and cursor relies on this by
    // building "T%1" from its rows column.
    const Status written = writeJet4Database(
        m_bank, {questionTable("T0", 0), questionTable("T1", 1), questionTable("T3", 3), questionTable("T40", 40)},
        Password);
    QVERIFY2(written, qPrintable(written.errorMessage()));
}

// All three callbacks share m_context as their context, which lives as long as the test object;
// the lowercase "question" also tests that field names are matched without regard to case.
void tst_DataControl::bindBoxes(DataControl &control)
{
    control.bind(QStringLiteral("ID"), &m_context, [this](const QString &text) { m_idBox = text; });
    control.bind(QStringLiteral("question"), &m_context, [this](const QString &text) { m_questionBox = text; });
    control.bind(QStringLiteral("Answer"), &m_context, [this](const QString &text) { m_answerBox = text; });
}

// Where the cursor starts: "first" (after Refresh), "mid" (Move(rows / 2)),
// "last" (MoveLast), "bof" (MovePrevious from the first) or "eof" (MoveNext
// from the last). Expected position: the 0-based record, -1 for BOF and the
// record count for EOF.
void tst_DataControl::cursor_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("move");
    QTest::addColumn<int>("by");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("expected");

    // Each row's name shows its setup, e.g. "3 rows, mid, Move(-2)", and by is used only when move
    // is "Move".
    const auto row = [](int rows, const char *start, const char *move, int by, bool ok, int expected) {
        QTest::addRow("%d rows, %s, %s(%d)", rows, start, move, by)
            << rows << QString::fromLatin1(start) << QString::fromLatin1(move) << by << ok << expected;
    };
    // Empty record set: BOF and EOF at once; every move fails.
    for (const char *move : {"MoveFirst", "MoveLast", "MoveNext", "MovePrevious"})
        row(0, "first", move, 0, false, -1);
    // With no records, even Move(0) fails and the cursor stays at -1.
    row(0, "first", "Move", 0, false, -1);
    row(0, "first", "Move", 1, false, -1);
    row(0, "first", "Move", -1, false, -1);

    row(1, "first", "MoveNext", 0, true, 1);
    row(1, "first", "MovePrevious", 0, true, -1);
    row(1, "first", "MoveFirst", 0, true, 0);
    row(1, "first", "MoveLast", 0, true, 0);
    row(1, "first", "Move", 0, true, 0);
    row(1, "first", "Move", 1, true, 1);
    // A move past the end stops at EOF instead of failing: with 1 row, Move(5) from the first
    // record lands at 1, the record count.
    row(1, "first", "Move", 5, true, 1);
    row(1, "first", "Move", -1, true, -1);
    row(1, "bof", "MoveNext", 0, true, 0);
    row(1, "bof", "MovePrevious", 0, false, -1);
    row(1, "bof", "MoveFirst", 0, true, 0);
    row(1, "bof", "MoveLast", 0, true, 0);
    // A relative move from BOF fails and leaves the cursor where it was, like MovePrevious from
    // BOF.
    row(1, "bof", "Move", 1, false, -1);
    row(1, "eof", "MoveNext", 0, false, 1);
    row(1, "eof", "MovePrevious", 0, true, 0);
    row(1, "eof", "MoveLast", 0, true, 0);
    row(1, "eof", "Move", -1, false, 1);

    row(3, "first", "MoveNext", 0, true, 1);
    row(3, "first", "Move", 2, true, 2);
    row(3, "first", "Move", 3, true, 3);
    row(3, "first", "Move", -1, true, -1);
    row(3, "mid", "MovePrevious", 0, true, 0);
    row(3, "mid", "MoveNext", 0, true, 2);
    row(3, "mid", "Move", -1, true, 0);
    // From the middle record (1 of 3), Move(-2) reaches -1, which is BOF, and still reports
    // success.
    row(3, "mid", "Move", -2, true, -1);
    row(3, "mid", "Move", 1, true, 2);
    row(3, "mid", "Move", 0, true, 1);
    row(3, "last", "MoveNext", 0, true, 3);
    row(3, "last", "Move", -2, true, 0);
    row(3, "last", "MoveFirst", 0, true, 0);
    row(3, "bof", "MoveNext", 0, true, 0);
    row(3, "bof", "MoveLast", 0, true, 2);
    row(3, "bof", "Move", 0, false, -1);
    row(3, "eof", "MovePrevious", 0, true, 2);
    row(3, "eof", "MoveFirst", 0, true, 0);
    row(3, "eof", "MoveNext", 0, false, 3);
    // Move from EOF fails however far back it would go, so -3 does not reach record 0.
    row(3, "eof", "Move", -3, false, 3);

    row(40, "first", "Move", 39, true, 39);
    row(40, "first", "Move", 40, true, 40);
    row(40, "first", "MoveLast", 0, true, 39);
    row(40, "first", "MovePrevious", 0, true, -1);
    row(40, "mid", "Move", -20, true, 0);
    row(40, "mid", "Move", -21, true, -1);
    row(40, "mid", "Move", 19, true, 39);
    row(40, "mid", "Move", 20, true, 40);
    // The extreme int offsets must land on BOF or EOF, so the offset arithmetic must not wrap.
    row(40, "mid", "Move", -2147483647 - 1, true, -1);
    row(40, "mid", "Move", 2147483647, true, 40);
    row(40, "last", "MoveNext", 0, true, 40);
    row(40, "last", "MovePrevious", 0, true, 38);
    row(40, "bof", "MoveNext", 0, true, 0);
    row(40, "bof", "MovePrevious", 0, false, -1);
    row(40, "eof", "MovePrevious", 0, true, 39);
    row(40, "eof", "Move", -40, false, 40);
    row(40, "eof", "MoveNext", 0, false, 40);
}

void tst_DataControl::cursor()
{
    QFETCH(int, rows);
    QFETCH(QString, start);
    QFETCH(QString, move);
    QFETCH(int, by);
    QFETCH(bool, ok);
    QFETCH(int, expected);

    DataControl control;
    bindBoxes(control);
    control.setDatabaseName(m_bank);
    control.setConnect(";pwd=" + Password);
    control.setRecordSource(QStringLiteral("T%1").arg(rows));
    // Refresh puts the cursor on record 0, which is the "first" start, and all other starts move
    // from there.
    const Status refreshed = control.Refresh();
    QVERIFY2(refreshed, qPrintable(refreshed.errorMessage()));
    Recordset &rs = control.Recordset();
    QCOMPARE(rs.RecordCount(), rows);

    if (start == u"mid")
        QVERIFY(rs.Move(rows / 2));
    else if (start == u"last")
        QVERIFY(rs.MoveLast());
    else if (start == u"bof")
        QVERIFY(rs.MovePrevious());
    else if (start == u"eof")
        QVERIFY(rs.MoveLast() && rs.MoveNext());

    Status status;
    if (move == u"MoveFirst")
        status = rs.MoveFirst();
    else if (move == u"MoveLast")
        status = rs.MoveLast();
    else if (move == u"MoveNext")
        status = rs.MoveNext();
    else if (move == u"MovePrevious")
        status = rs.MovePrevious();
    else
        status = rs.Move(by);

    QCOMPARE(status.hasValue(), ok);
    if (!ok)
        QCOMPARE(status.errorMessage(), QStringLiteral("No current record."));
    // A record is current only for 0 <= expected < rows, e.g. rows 3 and expected 2 means the
    // boxes must show "3", "Question 3" and "Answer 3".
    const bool current = expected >= 0 && expected < rows;
    // An empty record set is at BOF and EOF at once, whatever expected holds.
    QCOMPARE(rs.BOF(), rows == 0 || expected < 0);
    QCOMPARE(rs.isEOF(), rows == 0 || expected >= rows);
    QCOMPARE(rs.AbsolutePosition(), current ? expected : -1);
    QCOMPARE(m_idBox, current ? QString::number(expected + 1) : QString());
    QCOMPARE(m_questionBox, current ? QStringLiteral("Question %1").arg(expected + 1) : QString());
    QCOMPARE(m_answerBox, current ? QStringLiteral("Answer %1").arg(expected + 1) : QString());
    // fieldText must agree with what the bound callback got, so reading a field and the bound
    // boxes show the same value.
    QCOMPARE(rs.fieldText(QStringLiteral("Answer")), m_answerBox);
}

void tst_DataControl::refreshStandsOnFirstRecord()
{
    DataControl control;
    control.setDatabaseName(m_bank);
    control.setConnect(";pwd=" + Password);
    control.setRecordSource(QStringLiteral("T40"));
    QVERIFY(control.Refresh());
    // Binding after Refresh calls the callback at once with the current record.
    bindBoxes(control); // a box bound late shows the current record at once
    QCOMPARE(m_questionBox, QStringLiteral("Question 1"));
    QVERIFY(control.Recordset().MoveLast());
    QCOMPARE(m_idBox, QStringLiteral("40"));

    // The lowercase "t3" finds T3, and the new source restarts at record 0.
    control.setRecordSource(QStringLiteral("t3")); // names are found as Jet finds them
    QVERIFY(control.Refresh());
    QCOMPARE(control.Recordset().RecordCount(), 3);
    QCOMPARE(control.Recordset().AbsolutePosition(), 0);
    QCOMPARE(m_idBox, QStringLiteral("1"));

    QVERIFY(control.Recordset().MoveNext());
    // Calling Refresh with an unchanged source still moves back to record 0 from record 1.
    QVERIFY(control.Refresh()); // the same source again starts over
    QCOMPARE(control.Recordset().AbsolutePosition(), 0);

    // A binding ends with its context.
    auto context = std::make_unique<QObject>();
    int calls = 0;
    // Bind calls the callback once at once, which is why calls is already 1.
    control.bind(QStringLiteral("ID"), context.get(), [&calls](const QString &) { ++calls; });
    QCOMPARE(calls, 1);
    // Once the context object is destroyed, later moves no longer call the callback.
    context.reset();
    QVERIFY(control.Recordset().MoveNext());
    QCOMPARE(calls, 1);
}

void tst_DataControl::refreshFailure_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("connect");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message");

    // An empty message accepts any non-empty error; only the password rows need the exact text.
    QTest::newRow("missing file") << "missing.mdb" << ";pwd=" + Password << "T3" << "ID" << "";
    QTest::newRow("not a Jet file") << "text.mdb" << ";pwd=" + Password << "T3" << "ID" << "";
    // The password differs from Password only in case, which shows that the connect string's
    // password is compared with case kept.
    QTest::newRow("wrong password") << "bank.mdb" << ";pwd=secret-pass1" << "T3" << "ID"
                                    << "Not a valid password.";
    QTest::newRow("no password") << "bank.mdb" << "" << "T3" << "ID" << "Not a valid password.";
    QTest::newRow("missing table") << "bank.mdb" << ";pwd=" + Password << "FlashZ" << "ID" << "";
    QTest::newRow("no record source") << "bank.mdb" << ";pwd=" + Password << "" << "ID" << "";
    QTest::newRow("missing field") << "bank.mdb" << ";pwd=" + Password << "T3" << "Hint" << "";
}

void tst_DataControl::refreshFailure()
{
    QFETCH(QString, file);
    QFETCH(QString, connect);
    QFETCH(QString, source);
    QFETCH(QString, field);
    QFETCH(QString, message);

    // Rewritten for each row; this is the file the "not a Jet file" row opens.
    QFile text(m_dir.filePath(QStringLiteral("text.mdb")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("ID,Question,Answer\n1,What?,That.\n");
    text.close();

    DataControl control;
    control.setDatabaseName(m_bank);
    control.setConnect(";pwd=" + Password);
    control.setRecordSource(QStringLiteral("T3"));
    QString shown = QStringLiteral("unset");
    control.bind(field, &m_context, [&shown](const QString &value) { shown = value; });
    // For the ID field a working Refresh and a MoveNext first put "2" in the box, so the later
    // failure is seen to clear a shown value; other fields start from "unset".
    if (field == u"ID") {
        QVERIFY(control.Refresh());
        QVERIFY(control.Recordset().MoveNext());
        QCOMPARE(shown, QStringLiteral("2"));
    }

    control.setDatabaseName(m_dir.filePath(file));
    control.setConnect(connect);
    control.setRecordSource(source);
    // Database, connect string and source all change before one Refresh, so a single failure
    // covers whichever setting is bad.
    const Status status = control.Refresh();
    QVERIFY(!status);
    QVERIFY(!status.errorMessage().isEmpty());
    if (!message.isEmpty())
        QCOMPARE(status.errorMessage(), message);
    // Nothing of the old record set stays on show.
    QCOMPARE(shown, QString());
    QCOMPARE(control.Recordset().RecordCount(), 0);
    QVERIFY(control.Recordset().BOF() && control.Recordset().isEOF());
    QCOMPARE(control.Recordset().AbsolutePosition(), -1);
    // After the failure the cursor must refuse to move, just as on an empty record set.
    QCOMPARE(control.Recordset().MoveNext().errorMessage(), QStringLiteral("No current record."));
}

void tst_DataControl::reopensWhenConnectChanges()
{
    DataControl control;
    control.setDatabaseName(m_bank);
    control.setConnect(QStringLiteral(";pwd=wrong"));
    control.setRecordSource(QStringLiteral("T1"));
    QCOMPARE(control.Refresh().errorMessage(), QStringLiteral("Not a valid password."));
    control.setConnect(";pwd=" + Password);
    QVERIFY(control.Refresh());
    QCOMPARE(control.Recordset().fieldText(QStringLiteral("Question")), QStringLiteral("Question 1"));
    // Going back to a wrong password must fail again, so a changed connect string is checked anew
    // rather than served by the database opened before.
    control.setConnect(QStringLiteral(";pwd=wrong"));
    QCOMPARE(control.Refresh().errorMessage(), QStringLiteral("Not a valid password."));
}

void tst_DataControl::connectPassword_data()
{
    QTest::addColumn<QString>("connect");
    QTest::addColumn<QString>("password");

    QTest::newRow("plain") << ";pwd=Lumacore-1.8!" << "Lumacore-1.8!";
    QTest::newRow("key case") << ";PWD=abc" << "abc";
    // The key is found after other keys, and the spaces around the value are kept.
    QTest::newRow("with other keys") << "MS Access;UID=admin;pwd= spaced " << " spaced ";
    // The value starts after the first '=', so later '=' signs belong to the password.
    QTest::newRow("equals inside") << ";pwd=a=b" << "a=b";
    QTest::newRow("none") << "" << "";
    QTest::newRow("empty") << ";pwd=" << "";
}

void tst_DataControl::connectPassword()
{
    QFETCH(QString, connect);
    QFETCH(QString, password);
    QCOMPARE(DataControl::passwordFromConnect(connect), password);
}

void tst_DataControl::typedPassword_data()
{
    QTest::addColumn<QString>("password");

    // These passwords hold ';', '=' and "pwd=", which all have meaning inside a connect string.
    QTest::newRow("semicolon") << "Luma;core-1.8";
    QTest::newRow("pwd key inside") << "a;pwd=b";
    QTest::newRow("equals") << "=a=b=";
    QTest::newRow("spaces") << " spaced ";
    QTest::newRow("20 characters") << "12345678901234567;;;";
}

// A password handed over as it stands opens the database whatever it holds,
// and takes the place of the connect string's.
void tst_DataControl::typedPassword()
{
    QFETCH(QString, password);
    const QString bank = m_dir.filePath(QStringLiteral("typed.mdb"));
    const Status written = writeJet4Database(bank, {questionTable("T1", 1)}, password);
    QVERIFY2(written, qPrintable(written.errorMessage()));

    DataControl control;
    control.setDatabaseName(bank);
    control.setConnect(";pwd=" + password);
    control.setRecordSource(QStringLiteral("T1"));
    // The typed password is set on top of a connect string built from the same text.
    control.setPassword(password);
    const Status status = control.Refresh();
    QVERIFY2(status, qPrintable(status.errorMessage()));
    QCOMPARE(control.Recordset().fieldText(QStringLiteral("Question")), QStringLiteral("Question 1"));

    // Only the typed password changes here, so this failure shows that it, and not the connect
    // string, decides the check.
    control.setPassword(password + QStringLiteral("x"));
    QCOMPARE(control.Refresh().errorMessage(), QStringLiteral("Not a valid password."));
}

QTEST_GUILESS_MAIN(tst_DataControl)
#include "tst_datacontrol.moc"
