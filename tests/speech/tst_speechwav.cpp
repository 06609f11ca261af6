/*
 * Tests writeWav. It synthesizes an utterance with a default SpeechVoice, writes it into a
 * temporary folder, and reads the file back. It then checks the 44-byte RIFF/WAVE header for
 * 16-bit mono PCM and each sample, stored little-endian after the header. A second test gives a
 * path inside folders that do not exist and expects an error whose message starts with "WAV: ".
 */
#include "speech/speechsynthesizer.h"
#include "speech/speechwav.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace speech;

class tst_SpeechWav : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void header_data();
    void header();
    void unwritablePath();
};

void tst_SpeechWav::header_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("sentence") << QStringLiteral("Hello, this is a test.");
    // For empty text, the header must still agree with whatever sample count synthesizeNow
    // returns.
    QTest::newRow("empty") << QString();
}

void tst_SpeechWav::header()
{
    QFETCH(QString, text);
    const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(text, SpeechVoice{});
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.wav"));
    const binary::ErrorOr<void> written = writeWav(path, utterance);
    QVERIFY2(written.hasValue(), qPrintable(written.errorMessage()));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    // Each 16-bit sample takes two bytes. For example, 22050 samples give 44100 data bytes and a
    // 44144-byte file.
    const qsizetype dataBytes = utterance.samples.size() * 2;

    QCOMPARE(bytes.size(), 44 + dataBytes);
    QCOMPARE(bytes.mid(0, 4), QByteArray("RIFF"));
    // The RIFF size counts everything after the "RIFF" tag and this size field, which is the file
    // size minus 8.
    QCOMPARE(u32(4), quint32(bytes.size() - 8));
    QCOMPARE(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    QCOMPARE(u32(16), 16u); // plain PCM format block
    QCOMPARE(u16(20), 1); // PCM
    QCOMPARE(u16(22), 1); // mono
    QCOMPARE(u32(24), quint32(utterance.sampleRate));
    // Byte rate is sampleRate times the block size of 2, which is one channel of 2 bytes. The
    // block size and the 16 bits per sample follow.
    QCOMPARE(u32(28), quint32(utterance.sampleRate * 2));
    QCOMPARE(u16(32), 2);
    QCOMPARE(u16(34), 16);
    QCOMPARE(bytes.mid(36, 4), QByteArray("data"));
    QCOMPARE(u32(40), quint32(dataBytes));
    for (qsizetype i = 0; i < utterance.samples.size(); ++i)
        QCOMPARE(qFromLittleEndian<qint16>(bytes.constData() + 44 + i * 2), utterance.samples[i]);
}

void tst_SpeechWav::unwritablePath()
{
    const SpeechUtterance utterance = SpeechSynthesizer::synthesizeNow(QStringLiteral("Hi"), SpeechVoice{});
    QTemporaryDir dir;
    // The subfolders are never created, so the file cannot be opened for writing.
    const binary::ErrorOr<void> written = writeWav(dir.filePath(QStringLiteral("missing/folder/out.wav")), utterance);
    QVERIFY(written.isError());
    QVERIFY(written.errorMessage().startsWith(QLatin1String("WAV: ")));
}

QTEST_GUILESS_MAIN(tst_SpeechWav)
#include "tst_speechwav.moc"
