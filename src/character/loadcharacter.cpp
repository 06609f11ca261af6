#include "character/loadcharacter.h"

#include "character/characterfiledialog.h"
#include "character/portalfilechooser.h"

#include "forms/messagebox.h"
#include "forms/programfolder.h"
#include "forms/twips.h"
#include "forms/userfiles.h"

#include <QDir>
#include <QWidget>

#include <cmath>
#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace character {

namespace {

FileDialog &fileDialog()
{
    static FileDialog current;
    return current;
}

RequestLog &requestLog()
{
    static RequestLog current;
    return current;
}

void logRequest(const char *request, const QString &argument = QString())
{
    if (requestLog())
        requestLog()(QLatin1String(request), argument);
}

// The places the dialog offers: the program's characters and the user's own.
QList<Place> characterPlaces()
{
    QList<Place> places{{QStringLiteral("Program's characters"), characterFolder()}};
    for (const QString &own : userCharacterFolders())
        places.append({QStringLiteral("My characters"), own});
    places.append({QStringLiteral("Home"), QDir::homePath()});
    return places;
}

std::optional<QString> askForFile(QWidget *parent, const QString &folder, const QString &filter)
{
    if (fileDialog())
        return fileDialog()(parent, folder, filter);
    // The desktop's own dialog where its portal runs; it reads out as every
    // other dialog of the desktop.
    const PortalChoice asked =
        chooseFileThroughPortal(parent, folder, filter, QString::fromLatin1(CharacterPattern));
    switch (asked.outcome) {
    case PortalChoice::Outcome::Chosen:
        return asked.path;
    case PortalChoice::Outcome::Cancelled:
        return std::nullopt;
    case PortalChoice::Outcome::Unavailable:
        break;
    }
    // Otherwise a list of our own, whose every file a screen reader reads.
    CharacterFileDialog dialog(parent, folder, characterPlaces(), filter);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFile().isEmpty())
        return std::nullopt;
    return dialog.selectedFile();
}

} // namespace

QString GetWindowsDir()
{
    QString dir;
#ifdef Q_OS_WIN
    wchar_t buffer[MAX_PATH + 1] = {};
    const UINT count = GetWindowsDirectoryW(buffer, MAX_PATH + 1);
    if (count > 0 && count <= MAX_PATH)
        dir = QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(count)));
#else
    dir = forms::programFolder();
#endif
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir.append(QLatin1Char('/'));
    return dir;
}

QString characterFolder()
{
    const QString base = GetWindowsDir();
    return forms::joinWindowsPath(base.isEmpty() ? QStringLiteral(".") : base,
                                  QStringLiteral("msagent\\chars"));
}

QStringList userCharacterFolders()
{
    // Made when first offered, so that the user sees where their own
    // characters belong.
    const QString own = QDir(forms::userDataFolder()).filePath(QStringLiteral("chars"));
    if (!QDir().mkpath(own))
        return {};
    return {own};
}

void setFileDialog(FileDialog dialog)
{
    fileDialog() = std::move(dialog);
}

qint16 pixelPosition(double twips, double twipsPerPixel)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const double pixels = std::nearbyint(twips / twipsPerPixel);
    const double low = std::numeric_limits<qint16>::min();
    const double high = std::numeric_limits<qint16>::max();
    return qint16(std::clamp(pixels, low, high));
}

LoadOutcome LoadCharacter(QWidget *quizWindow, CharacterHolder &holder)
{
    const std::optional<QString> chosen =
        askForFile(quizWindow, characterFolder(), QString::fromLatin1(CharacterFilter));
    if (!chosen)
        return LoadOutcome::Cancelled;
    const QString &path = *chosen;

    agent::AgentCharacters &characters = holder.MyAgent->Characters();
    const QString id = QString::fromLatin1(CharacterID);
    holder.Character = nullptr;
    characters.Unload(id);

    const binary::ErrorOr<agent::AgentCharacter *> loaded = characters.Load(id, path);
    if (loaded.isError()) {
        // The reason goes on a line of its own below the usual sentence.
        forms::MsgBox(quizWindow, QStringLiteral("There was an error opening the file ") + path + u'\n'
                                      + loaded.errorMessage());
        // Nothing half-loaded stays on screen without a window to drive it.
        characters.Unload(id);
        holder.Character = nullptr;
        return LoadOutcome::Failed;
    }
    agent::AgentCharacter *character = *loaded;
    holder.Character = character;
    // A fault of the file found later, while the character plays, is told
    // once, in the same words as a failed load. Queued: the fault turns up in
    // the middle of drawing a frame, which must not wait on the box.
    QObject::connect(character, &agent::AgentCharacter::fileFailed, quizWindow,
                     [quizWindow, path](const QString &why) {
                         forms::MsgBox(quizWindow,
                                       QStringLiteral("There was an error reading the file ") + path + u'\n' + why);
                     },
                     Qt::QueuedConnection);

    quizWindow->setWindowTitle(character->Name() + QStringLiteral(" - Microsoft Character Animation Previewer"));
    character->setLanguageID(CharacterLanguage);
    const QPoint corner = quizWindow->frameGeometry().topLeft();
    const double xFactor = forms::TwipsPerPixelX();
    const double yFactor = forms::TwipsPerPixelY();
    character->setLeft(pixelPosition(corner.x() * xFactor + CharacterOffsetXTwips, xFactor));
    character->setTop(pixelPosition(corner.y() * yFactor + CharacterOffsetYTwips, yFactor));
    character->Show();
    logRequest("Show");
    return LoadOutcome::Loaded;
}

void setRequestLog(RequestLog log)
{
    requestLog() = std::move(log);
}

int Speak(const CharacterHolder &holder, const QString &text)
{
    if (!holder.Character)
        return 0;
    const int id = holder.Character->Speak(text);
    logRequest("Speak", text);
    return id;
}

int SpeakSilently(const CharacterHolder &holder, const QString &text)
{
    if (!holder.Character)
        return 0;
    const int id = holder.Character->SpeakSilently(text);
    logRequest("SpeakSilently", text);
    return id;
}

void HideNow(const CharacterHolder &holder)
{
    if (!holder.Character)
        return;
    holder.Character->HideNow();
    logRequest("Hide");
}

void StopSpeech(const CharacterHolder &holder, const QList<int> &requestIds)
{
    if (!holder.Character)
        return;
    for (const int id : requestIds)
        holder.Character->Stop(id);
}

void StopAll(const CharacterHolder &holder)
{
    if (!holder.Character)
        return;
    holder.Character->StopAll();
}

void Show(const CharacterHolder &holder)
{
    if (!holder.Character)
        return;
    holder.Character->Show();
    logRequest("Show");
}

void Hide(const CharacterHolder &holder)
{
    if (!holder.Character)
        return;
    holder.Character->Hide();
    logRequest("Hide");
}

void setBalloonStyle(const CharacterHolder &holder, quint32 style)
{
    if (!holder.Character)
        return;
    holder.Character->Balloon().setStyle(style);
    logRequest("Balloon", QString::number(style, 16));
}

} // namespace character
