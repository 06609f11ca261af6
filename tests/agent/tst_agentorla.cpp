// The program's own character, as the build writes it.

#include "acs/acsfile.h"

#include <QTest>

// Checks the character file named by PARLENTA_CHARACTER: its info block, the animations behind
// each listed state, the mouth overlays of speech, and that every frame renders at the character's
// size.
class tst_AgentOrla : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void hasItsStates_data();
    void hasItsStates();
    void speakingHasEveryMouth();
    void framesDraw();

private:
    // Opened once in initTestCase and shared by all later tests; QtTest skips the remaining tests
    // when initTestCase fails.
    std::optional<acs::CharacterFile> m_file;
};

void tst_AgentOrla::initTestCase()
{
    const QString path = qEnvironmentVariable("PARLENTA_CHARACTER");
    QVERIFY2(!path.isEmpty(), "PARLENTA_CHARACTER names no file");
    acs::ErrorOr<acs::CharacterFile> file = acs::CharacterFile::open(path);
    QVERIFY2(file.hasValue(), qPrintable(file.errorMessage()));
    m_file = file.value();
    QCOMPARE(m_file->info().name(0x0409), QStringLiteral("Orla"));
    QVERIFY(m_file->info().balloonEnabled());
    QVERIFY(m_file->info().voice.has_value());
}

void tst_AgentOrla::hasItsStates_data()
{
    QTest::addColumn<QString>("state");
    for (const char *state : {"Showing", "Hiding", "RestPose", "Speaking", "IdlingLevel1",
                              "IdlingLevel2", "IdlingLevel3", "Greeting"})
        QTest::newRow(state) << QString::fromLatin1(state);
}

void tst_AgentOrla::hasItsStates()
{
    QFETCH(QString, state);
    // A state may list several animations; every one must resolve by name and hold at least one
    // frame.
    const QStringList animations = m_file->info().stateAnimations(state);
    QVERIFY(!animations.isEmpty());
    for (const QString &name : animations) {
        const acs::Animation *animation = m_file->animation(name);
        QVERIFY2(animation, qPrintable(name));
        QVERIFY(!animation->frames.isEmpty());
    }
}

void tst_AgentOrla::speakingHasEveryMouth()
{
    // Takes the first animation listed for Speaking; the mouth overlays are checked on its last
    // frame.
    const acs::Animation *speak = m_file->animation(m_file->info().stateAnimations(QStringLiteral("Speaking")).first());
    QVERIFY(speak);
    const acs::Frame &last = speak->frames.last();
    QImage previous;
    for (int shape = 0; shape < acs::MouthShapeCount; ++shape) {
        QVERIFY(last.overlay(acs::MouthShape(shape)));
        // Renders that last frame once per mouth shape, so successive shapes must give different
        // pictures; the first is compared against a null QImage.
        const QImage picture = m_file->renderFrame(*speak, int(speak->frames.size()) - 1, acs::MouthShape(shape)).value();
        QVERIFY(picture != previous); // each mouth looks different
        previous = picture;
    }
}

void tst_AgentOrla::framesDraw()
{
    for (const acs::Animation &animation : m_file->animations()) {
        for (int f = 0; f < animation.frames.size(); ++f) {
            const acs::ErrorOr<QImage> picture = m_file->renderFrame(animation, f);
            QVERIFY2(picture.hasValue(), qPrintable(picture.errorMessage()));
            // Every frame of every animation must come out exactly the width and height given in
            // the character's info.
            QCOMPARE(picture->size(), QSize(m_file->info().width, m_file->info().height));
        }
    }
    const acs::Animation *rest = m_file->animation(QStringLiteral("RestPose"));
    QVERIFY(rest);
    const QImage picture = m_file->renderFrame(*rest, 0).value();
    // Corner and centre of the rest pose's first frame show that the picture keeps an alpha
    // channel instead of a filled background.
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);                                    // clear around her
    QCOMPARE(qAlpha(picture.pixel(picture.width() / 2, picture.height() / 2)), 255); // solid within
}

QTEST_MAIN(tst_AgentOrla)
#include "tst_agentorla.moc"
