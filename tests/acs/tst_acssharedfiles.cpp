/*
 * Opens real character files from shared sample folders, Agent 2.0 and Agent 1.5, and checks that
 * each one decodes fully. Each is rebuilt through toData and writeCharacter, reopened from the
 * written bytes, and compared with the original part by part: info, animations, images, regions,
 * checksums, sounds and every rendered frame.
 */
#include "acs/acsfile.h"
#include "acs/acswriter.h"

#include "acssharedsamples.h"

#include <QDir>
#include <QTest>

// Real character files made by others, Agent 2.0 and Agent 1.5: every one
// decodes completely and survives a round trip through our writer.

class TestAcsSharedFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void realFiles_data();
    void realFiles();
};

void TestAcsSharedFiles::realFiles_data()
{
    QTest::addColumn<QString>("path");
    const QDir folder(acstest::sharedFolder(QStringLiteral("agent-characters")));
    ACSTEST_REQUIRE_SAMPLE(folder.filePath(QStringLiteral("Genie.acs")));
    // Both cases of the extension are listed as name filters.
    const QStringList names = folder.entryList({QStringLiteral("*.acs"), QStringLiteral("*.ACS")}, QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << folder.filePath(name);
    // An Agent 1.5 character with sounds, frames without pictures and branches.
    const QString alien = QDir(acstest::sharedFolder(QStringLiteral("agent-1.5-samples"))).filePath(QStringLiteral("ALIEN.ACS"));
    ACSTEST_REQUIRE_SAMPLE(alien);
    QTest::newRow("ALIEN.ACS") << alien;
}

void TestAcsSharedFiles::realFiles()
{
    QFETCH(QString, path);
    const auto file = acs::CharacterFile::open(path);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    QVERIFY(!file->info().name().isEmpty());
    // 0x0409 is US English; every file has to carry localized info for it.
    QVERIFY(file->info().localizedInfo(0x0409) != nullptr);

    const auto data = file->toData();
    QVERIFY2(data.hasValue(), qPrintable(data.errorMessage()));
    const auto bytes = acs::writeCharacter(*data);
    QVERIFY2(bytes.hasValue(), qPrintable(bytes.errorMessage()));
    const auto copy = acs::CharacterFile::fromData(*bytes);
    QVERIFY2(copy.hasValue(), qPrintable(copy.errorMessage()));

    // The copy has to equal the original, not merely open.
    QCOMPARE(copy->info(), file->info());
    QCOMPARE(copy->animations(), file->animations());
    QCOMPARE(copy->imageCount(), file->imageCount());
    for (int i = 0; i < file->imageCount(); ++i) {
        QCOMPARE(copy->hasImage(i), file->hasImage(i));
        QCOMPARE(**copy->image(i), **file->image(i));
        QCOMPARE(*copy->region(i), *file->region(i));
        // Agent 1.5 files store no checksums; the writer works one out.
        if (file->imageChecksum(i) != 0)
            QCOMPARE(copy->imageChecksum(i), file->imageChecksum(i));
    }
    QCOMPARE(copy->soundCount(), file->soundCount());
    // Sounds are compared as stored bytes, without decoding.
    for (int i = 0; i < file->soundCount(); ++i)
        QCOMPARE(*copy->sound(i), *file->sound(i));
    for (const acs::Animation &animation : file->animations())
        for (int f = 0; f < animation.frames.size(); ++f) {
            // Rendering with the Wide2 mouth includes the mouth overlays in the comparison.
            const auto original = file->renderFrame(animation, f, acs::MouthShape::Wide2);
            QVERIFY2(original.hasValue(), qPrintable(original.errorMessage()));
            QCOMPARE(*copy->renderFrame(animation, f, acs::MouthShape::Wide2), *original);
        }
}

QTEST_MAIN(TestAcsSharedFiles)
#include "tst_acssharedfiles.moc"
