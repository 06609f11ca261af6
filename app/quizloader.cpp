#include "quizloader.h"

#include "forms/messagebox.h"
#include "quiz/quizmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

forms::Form *loadQuizWindow()
{
    // The module lies in the program's private library folder, at the same
    // place from the program built or installed. Loaded once and kept for the
    // rest of the run: windows made by it may live until the program ends.
    static QLibrary module(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/" PARLENTA_MODULES_FROM_BIN))
                               .filePath(QString::fromLatin1(QuizModuleName)));
    const auto create = reinterpret_cast<CreateQuizWindow>(module.resolve(QuizModuleEntry));
    if (!create) {
        forms::MsgBox(nullptr, QCoreApplication::translate("parlenta", "Cannot load the quiz from %1: %2")
                                   .arg(QDir::toNativeSeparators(module.fileName()), module.errorString()));
        return nullptr;
    }
    return create();
}
