// The quiz module as the program loads it: it opens with every symbol it
// needs found, and its entry point makes the quiz window.
#include "appearance/quizlooks.h"
#include "forms/form.h"
#include "quiz/quizmodule.h"

#include <QDir>
#include <QFont>
#include <QLibrary>
#include <QTest>

#include <memory>

class TestQuizModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moduleMakesTheQuizWindow();
};

void TestQuizModule::moduleMakesTheQuizWindow()
{
    QLibrary module(QDir(QStringLiteral(PARLENTA_MODULE_DIR)).filePath(QString::fromLatin1(QuizModuleName)));
    // Every symbol now, so that a missing one fails here rather than in use.
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    QVERIFY2(module.load(), qPrintable(module.errorString()));
    const auto create = reinterpret_cast<CreateQuizWindow>(module.resolve(QuizModuleEntry));
    QVERIFY2(create, qPrintable(module.errorString()));
    std::unique_ptr<forms::Form> window(create());
    QVERIFY(window);
    QCOMPARE(window->metaObject()->className(), "frmFlash");
    QVERIFY(window->inherits("forms::Form"));

    // The fonts window and the tile chooser live in the program and reach the
    // module's window through the interface it offers.
    using Box = appearance::QuizLooks::Box;
    auto *looks = qobject_cast<appearance::QuizLooks *>(window.get());
    QVERIFY(looks);
    QFont font = looks->boxFont(Box::Answer);
    font.setPointSizeF(20);
    looks->setBoxFont(Box::Answer, font);
    QCOMPARE(looks->boxFont(Box::Answer).pointSizeF(), 20.0);
    QCOMPARE(looks->boxFont(Box::Question).pointSizeF(), 14.25);
}

QTEST_MAIN(TestQuizModule)
#include "tst_quizmodule.moc"
