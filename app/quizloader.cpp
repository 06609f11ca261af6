#include "quizloader.h"

#include "forms/messagebox.h"
#include "forms/programfolder.h"
#include "quiz/quizmodule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLibrary>

forms::Form *loadQuizWindow()
{
    // Loaded once and kept for the rest of the run: windows made by it may
    // live until the program ends.
    static QLibrary module(QDir(forms::moduleFolder()).filePath(QString::fromLatin1(QuizModuleName)));
    const auto create = reinterpret_cast<CreateQuizWindow>(module.resolve(QuizModuleEntry));
    if (!create) {
        forms::MsgBox(nullptr, QCoreApplication::translate("parlenta", "Cannot load the quiz from %1: %2")
                                   .arg(QDir::toNativeSeparators(module.fileName()), module.errorString()));
        return nullptr;
    }
    // The program's own windows carry their icon; the quiz brings windows
    // that do not (the character, its balloon, message boxes), which take the
    // application's. It is set here rather than at start-up, where decoding
    // it would only delay the terms window. Window decorations and task bars
    // show at most 64 pixels; desktop menus take the installed 256-pixel file.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/icon-64.png")));
    return create();
}
