#include "quiz/bankkeyring.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QObject>

namespace {

// The name the keyring shows beside each kept password.
const char ServiceName[] = "Parlenta question banks";

QString keyFor(const QString &path)
{
    return QStringLiteral("bank:") + path;
}

// Runs a keyring job to its end. The keyring answers over D-Bus, so the
// window's events go on meanwhile (a locked keyring asks for its own
// password in a window of its own).
void runToEnd(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec();
}

QString keyringProblem(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return QObject::tr("the desktop's keyring refused access (%1)").arg(job.errorString());
    default:
        // Without a secret service on the session bus the keyring library
        // often says no more than "Unknown error".
        return QObject::tr("no desktop keyring (secret service) answered (%1)").arg(job.errorString());
    }
}

class DesktopKeyring : public BankKeyring
{
public:
    binary::ErrorOr<std::optional<QString>> readPassword(const QString &path) override
    {
        QKeychain::ReadPasswordJob job{QLatin1String(ServiceName)};
        job.setKey(keyFor(path));
        runToEnd(job);
        if (job.error() == QKeychain::EntryNotFound)
            return std::optional<QString>();
        if (job.error() != QKeychain::NoError)
            return binary::Error(keyringProblem(job));
        return std::optional<QString>(job.textData());
    }

    binary::ErrorOr<void> writePassword(const QString &path, const QString &password) override
    {
        QKeychain::WritePasswordJob job{QLatin1String(ServiceName)};
        job.setKey(keyFor(path));
        job.setTextData(password);
        runToEnd(job);
        if (job.error() != QKeychain::NoError)
            return binary::Error(keyringProblem(job));
        return {};
    }
};

BankKeyring *&replacement()
{
    static BankKeyring *keyring = nullptr;
    return keyring;
}

} // namespace

BankKeyring &bankKeyring()
{
    static DesktopKeyring desktop;
    if (BankKeyring *own = replacement())
        return *own;
    return desktop;
}

void setBankKeyring(BankKeyring *keyring)
{
    replacement() = keyring;
}
