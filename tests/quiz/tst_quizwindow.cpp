// The quiz window as the program's window registry makes it.
#include "appearance/quizlooks.h"
#include "forms/form.h"
#include "quiz/quizwindow.h"

#include <QFont>
#include <QTest>

#include <memory>

class TestQuizWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void factoryMakesTheQuizWindow();
};

void TestQuizWindow::factoryMakesTheQuizWindow()
{
    std::unique_ptr<forms::Form> window(quiz::createQuizWindow());
    QVERIFY(window);
    QCOMPARE(window->metaObject()->className(), "frmFlash");
    QVERIFY(window->inherits("forms::Form"));

    // The fonts window and the tile chooser reach the quiz window through the
    // interface it offers.
    using Box = appearance::QuizLooks::Box;
    auto *looks = qobject_cast<appearance::QuizLooks *>(window.get());
    QVERIFY(looks);
    QFont font = looks->boxFont(Box::Answer);
    font.setPointSizeF(20);
    looks->setBoxFont(Box::Answer, font);
    QCOMPARE(looks->boxFont(Box::Answer).pointSizeF(), 20.0);
    QCOMPARE(looks->boxFont(Box::Question).pointSizeF(), 14.25);
}

QTEST_MAIN(TestQuizWindow)
#include "tst_quizwindow.moc"
