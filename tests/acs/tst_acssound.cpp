/*
 * Checks that acs::decodeWave turns WAVE files of many encodings, channel counts and rates into
 * 16-bit samples, and that it refuses other data with an "ACS: sound " message. toneFile has
 * libsndfile write a sine tone to a temporary file and returns its bytes. The decode test checks
 * the rate, the channel count, a frame count close to what was written, and how loud the tone is.
 * The refusal rows are built from a good tone by cutting or patching it, or are written in another
 * format.
 */
#include "acs/acssound.h"

#include <QTemporaryDir>
#include <QTest>

#include <sndfile.h>

#include <cmath>
#include <vector>

// Character sounds decode through libsndfile whatever their encoding, channels
// and rate; anything that is not a WAVE file fails with a message.

namespace {

// A 440 Hz tone written by libsndfile in the given format, as file bytes.
QByteArray toneFile(const QString &path, int format, int rate, int channels, int frames)
{
    // Returns an empty array if libsndfile cannot open the path or the written file cannot be read
    // back.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return {};
    std::vector<short> samples(size_t(frames) * size_t(channels));
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples[size_t(f * channels + c)] = short(8000 * std::sin(2 * M_PI * 440 * f / rate) * (c + 1));
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
    QFile written(path);
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
}

} // namespace

class TestAcsSound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodesEveryWaveEncoding_data();
    void decodesEveryWaveEncoding();
    void refusesWhatIsNoWave_data();
    void refusesWhatIsNoWave();
};

void TestAcsSound::decodesEveryWaveEncoding_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("expectedChannels");
    QTest::newRow("8-bit PCM, mono, 11025 Hz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 11025 << 1 << 1;
    QTest::newRow("16-bit PCM, stereo, 44100 Hz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2 << 2;
    QTest::newRow("IMA ADPCM, mono, 22050 Hz") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 22050 << 1 << 1;
    QTest::newRow("Microsoft ADPCM, stereo, 8000 Hz") << (SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM) << 8000 << 2 << 2;
    QTest::newRow("24-bit PCM, mono, 48000 Hz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 48000 << 1 << 1;
    QTest::newRow("float, stereo, 32000 Hz") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 32000 << 2 << 2;
    QTest::newRow("mu-law, mono, 8000 Hz") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 8000 << 1 << 1;
    // Four channels are written but one is expected back.
    QTest::newRow("extensible, four channels mixed to one") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 16000 << 4 << 1;
}

void TestAcsSound::decodesEveryWaveEncoding()
{
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, expectedChannels);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    constexpr int Frames = 4000;
    const QByteArray wave = toneFile(dir.filePath(QStringLiteral("tone.wav")), format, rate, channels, Frames);
    // sf_strerror(nullptr) reports libsndfile's last error, here from sf_open.
    QVERIFY2(!wave.isEmpty(), sf_strerror(nullptr));
    const auto sound = acs::decodeWave(wave);
    QVERIFY2(sound.hasValue(), qPrintable(sound.errorMessage()));
    QCOMPARE(sound->sampleRate, rate);
    QCOMPARE(sound->channels, expectedChannels);
    // ADPCM pads its last block; every frame written comes back.
    QVERIFY2(sound->frameCount() >= Frames && sound->frameCount() < Frames + 2048,
             qPrintable(QString::number(sound->frameCount())));
    // The tone is there: its loudest sample is near what was written.
    const auto *samples = reinterpret_cast<const short *>(sound->samples.constData());
    int loudest = 0;
    for (qsizetype i = 0; i < Frames * expectedChannels; ++i)
        loudest = std::max(loudest, std::abs(int(samples[i])));
    // A single channel written at 8000 should peak above 5000 once decoded.
    QVERIFY2(loudest > 5000, qPrintable(QString::number(loudest)));
}

void TestAcsSound::refusesWhatIsNoWave_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("mentions");
    QTemporaryDir dir;
    const QByteArray good = toneFile(dir.filePath(QStringLiteral("good.wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 800);
    // Empty input, zeros and a bare 12-byte RIFF header all fail before any format is recognised.
    QTest::newRow("nothing") << QByteArray() << "cannot be decoded";
    QTest::newRow("zeros") << QByteArray(512, '\0') << "cannot be decoded";
    QTest::newRow("header only") << good.left(12) << "cannot be decoded";
    // AIFF is valid audio that libsndfile reads, but it is not WAVE.
    QTest::newRow("AIFF") << toneFile(dir.filePath(QStringLiteral("tone.aiff")), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 8000, 1, 800)
                          << "is not a RIFF WAVE file";
    QByteArray slow = good;
    // In a canonical WAVE header bytes 24 to 27 hold the sample rate.
    slow.replace(24, 4, QByteArray("\x01\x00\x00\x00", 4)); // 1 Hz
    QTest::newRow("rate of 1 Hz") << slow << "sample rate of 1 Hz";
}

void TestAcsSound::refusesWhatIsNoWave()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, mentions);
    const auto sound = acs::decodeWave(bytes);
    QVERIFY(sound.isError());
    // Every refusal carries the same prefix, whatever its cause.
    QVERIFY2(sound.errorMessage().startsWith(QLatin1String("ACS: sound ")), qPrintable(sound.errorMessage()));
    QVERIFY2(sound.errorMessage().contains(mentions), qPrintable(sound.errorMessage()));
}

QTEST_MAIN(TestAcsSound)
#include "tst_acssound.moc"
