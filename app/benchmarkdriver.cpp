#include "benchmarkdriver.h"

#include "forms/form.h"
#include "forms/windowregistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// How often the driver looks for the next thing to press; the character
// dialog runs its own event loop, in which the timer keeps running.
constexpr int PollMilliseconds = 100;

bool clickButton(QWidget *window, const QString &text)
{
    if (!window)
        return false;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->text() == text) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace

void driveForBenchmarkIfAsked()
{
    const QString character = qEnvironmentVariable("PARLENTA_BENCH_CHARACTER");
    if (character.isEmpty())
        return;
    auto *timer = new QTimer(qApp);
    timer->setInterval(PollMilliseconds);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, character] {
        auto &registry = forms::WindowRegistry::instance();
        // The character dialog belongs to the quiz module, so it is known by
        // its class name here.
        QWidget *dialog = QApplication::activeModalWidget();
        if (dialog && dialog->inherits("character::CharacterFileDialog")) {
            // The name is typed, as a user would.
            for (QLineEdit *box : dialog->findChildren<QLineEdit *>()) {
                if (box->accessibleName() == QLatin1String("File name"))
                    box->setText(character);
            }
            QMetaObject::invokeMethod(dialog, "accept");
            return;
        }
        forms::Form *quiz = registry.find(QStringLiteral("frmFlash"));
        if (quiz && quiz->isVisible()) {
            timer->stop();
            clickButton(quiz, QStringLiteral("Section A"));
            return;
        }
        if (!quiz) {
            // The click returns only when the quiz window has loaded.
            QWidget *intro = registry.find(QStringLiteral("frmIntro"));
            QTimer::singleShot(0, intro, [intro] { clickButton(intro, QStringLiteral("&Yes")); });
        }
    });
    timer->start();
}
