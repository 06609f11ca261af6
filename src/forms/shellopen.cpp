/*
 * Opens a web or mailto: address with the desktop's handler without blocking the caller, and shows
 * a message over the given window when no program can take it. A hook set by setAddressOpener
 * replaces all of this while it is set. Otherwise xdg-open is started as a child process owned by
 * the application object, and its exit code or its failure to start decides whether the message
 * appears. Without xdg-open, QDesktopServices is asked directly. The window is held through a
 * QPointer, so a window closed in the meantime gives MsgBox a null parent rather than a dangling
 * one.
 */
#include "forms/shellopen.h"

#include "forms/messagebox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

namespace forms {

namespace {
AddressOpener &opener()
{
    // A function-local static, so the hook is built on first use and stays empty until
    // setAddressOpener assigns one.
    static AddressOpener current;
    return current;
}

void reportNoProgram(const QPointer<QWidget> &window, const QString &address)
{
    MsgBox(window.data(), noProgramMessage(address));
}
} // namespace

QString noProgramMessage(const QString &address)
{
    // The prefix test ignores case, so "MAILTO:" also gets the mail message, which shows the
    // address with its first seven characters cut off.
    const QString mailPrefix = QStringLiteral("mailto:");
    if (address.startsWith(mailPrefix, Qt::CaseInsensitive))
        return QCoreApplication::translate("forms", "No mail program is set up on this system to write to %1.")
            .arg(address.mid(mailPrefix.size()));
    return QCoreApplication::translate("forms", "No web browser is set up on this system to open %1.").arg(address);
}

void openAddress(const QString &address, QWidget *window)
{
    // An installed hook takes every address; no process is started and no message box can appear.
    if (opener()) {
        opener()(address);
        return;
    }
    const QPointer<QWidget> owner(window);
    // xdg-open finds the user's browser or mail program; its exit code says
    // whether there was one, which a detached start would lose. It runs
    // beside the program, so the window never waits.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        // StrictMode parsing makes malformed input an invalid URL instead of repairing it, and a
        // refused open is reported like a missing program.
        if (!QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode)))
            reportNoProgram(owner, address);
        return;
    }
    // Parented to the application object rather than the window, so the process lives on if the
    // window closes before xdg-open ends; the handlers below delete it later.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(xdgOpen);
    process->setArguments({address});
    // All three streams go to the null device, so xdg-open neither waits for input nor writes into
    // the program's terminal.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, owner, address](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         // Only a normal exit with a nonzero code is reported; a crashed xdg-open
                         // shows no message.
                         if (status == QProcess::NormalExit && exitCode != 0)
                             reportNoProgram(owner, address);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, owner, address](QProcess::ProcessError error) {
        // A process that never started emits no finished(), so this handler deletes it; other
        // errors are followed by finished(), which deletes it there.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        reportNoProgram(owner, address);
    });
    process->start();
}

void setAddressOpener(AddressOpener newOpener)
{
    opener() = std::move(newOpener);
}

} // namespace forms
