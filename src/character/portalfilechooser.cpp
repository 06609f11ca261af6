#include "character/portalfilechooser.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QUrl>
#include <QWidget>

namespace character {

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString FileChooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString RequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The portal's answers to a request.
constexpr uint ResponseChosen = 0;
constexpr uint ResponseCancelled = 1;
// A glob pattern, as against a MIME type (1).
constexpr uint GlobPattern = 0;

// A filter as the portal takes it: a name and its patterns, a(sa(us)).
struct FilterPattern
{
    uint kind = GlobPattern;
    QString pattern;
};
struct FileFilter
{
    QString name;
    QList<FilterPattern> patterns;
};

QDBusArgument &operator<<(QDBusArgument &argument, const FilterPattern &pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FilterPattern &pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const FileFilter &filter)
{
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, FileFilter &filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace character

Q_DECLARE_METATYPE(character::FilterPattern)
Q_DECLARE_METATYPE(character::FileFilter)

namespace character {

namespace {

// Waits for the portal's one answer to a request.
class PortalResponse : public QObject
{
    Q_OBJECT

public:
    PortalChoice choice;
    QEventLoop loop;

public Q_SLOTS:
    void response(uint code, const QVariantMap &results)
    {
        if (code == ResponseChosen) {
            const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
            const QUrl url = uris.isEmpty() ? QUrl() : QUrl(uris.constFirst());
            if (url.isLocalFile())
                choice = {PortalChoice::Outcome::Chosen, url.toLocalFile()};
            else
                choice = {PortalChoice::Outcome::Cancelled, QString()};
        } else if (code == ResponseCancelled) {
            choice = {PortalChoice::Outcome::Cancelled, QString()};
        }
        // Any other answer: the portal could not show its dialog.
        loop.quit();
    }
};

// The window the portal's dialog belongs to, as the portal names windows:
// only an X window can be named without asking the compositor.
QString parentWindowName(QWidget *parent)
{
    QWidget *window = parent ? parent->window() : nullptr;
    if (!window || !window->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return QString();
    return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

QString requestPath(const QDBusConnection &bus, const QString &token)
{
    // The portal's rule: the caller's unique name without its colon, dots
    // as underscores, then the token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return PortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

} // namespace

PortalChoice chooseFileThroughPortal(QWidget *parent, const QString &folder, const QString &filterName,
                                     const QString &pattern)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(PortalService))
        return {};
    qDBusRegisterMetaType<FilterPattern>();
    qDBusRegisterMetaType<QList<FilterPattern>>();
    qDBusRegisterMetaType<FileFilter>();
    qDBusRegisterMetaType<QList<FileFilter>>();

    const QString token = QStringLiteral("parlenta%1").arg(QRandomGenerator::global()->generate());
    PortalResponse waiter;
    // Listening before asking, so that a quick answer is not missed.
    QString path = requestPath(bus, token);
    const QString responseSignal = QStringLiteral("Response");
    bus.connect(PortalService, path, RequestInterface, responseSignal, &waiter,
                SLOT(response(uint, QVariantMap)));

    const FileFilter filter{filterName, {{GlobPattern, pattern}}};
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("multiple"), false);
    options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<FileFilter>{filter}));
    options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
    // The folder as the portal takes it: bytes ending in a zero.
    options.insert(QStringLiteral("current_folder"), QFile::encodeName(folder).append('\0'));

    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, FileChooserInterface,
                                                       QStringLiteral("OpenFile"));
    // No title of ours: the desktop's dialog keeps its own caption.
    call << parentWindowName(parent) << QString() << options;
    const QDBusMessage reply = bus.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        bus.disconnect(PortalService, path, RequestInterface, responseSignal, &waiter,
                       SLOT(response(uint, QVariantMap)));
        return {};
    }
    // An older portal may answer on a path of its own choosing.
    const QString answered = qdbus_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (!answered.isEmpty() && answered != path) {
        bus.disconnect(PortalService, path, RequestInterface, responseSignal, &waiter,
                       SLOT(response(uint, QVariantMap)));
        path = answered;
        bus.connect(PortalService, path, RequestInterface, responseSignal, &waiter,
                    SLOT(response(uint, QVariantMap)));
    }

    // A portal that goes away never answers.
    QDBusServiceWatcher gone(PortalService, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&gone, &QDBusServiceWatcher::serviceUnregistered, &waiter.loop, &QEventLoop::quit);
    // The desktop's dialog is modal to our window; our windows take no input
    // meanwhile, but still repaint.
    waiter.loop.exec(QEventLoop::ExcludeUserInputEvents);
    bus.disconnect(PortalService, path, RequestInterface, responseSignal, &waiter,
                   SLOT(response(uint, QVariantMap)));
    return waiter.choice;
}

} // namespace character

#include "portalfilechooser.moc"
