/*
 * Keeps the process-wide list of loaded windows and the factories that create them by name. load()
 * returns an existing window of that name or builds one from its factory, names it, records it and
 * runs its load steps. unload() removes a window from the list, hides it and schedules its
 * deletion, emitting lastWindowClosed() once the list is empty. The list holds QPointers, so a
 * window destroyed elsewhere stays as a null entry that lookups skip and unload clears. Interface
 * lookups ask each live window's qt_metacast for an interface id.
 */
#include "forms/windowregistry.h"

#include "forms/form.h"

namespace forms {

WindowRegistry &WindowRegistry::instance()
{
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::registerWindow(const QString &name, Factory factory)
{
    // Registering a name again replaces its factory.
    m_factories.insert(name, std::move(factory));
}

Form *WindowRegistry::find(const QString &name) const
{
    for (const QPointer<Form> &window : m_windows) {
        // Matches on objectName, which load() sets to the registered name.
        if (window && window->objectName() == name)
            return window;
    }
    return nullptr;
}

void *WindowRegistry::findInterface(const char *interfaceId) const
{
    for (const QPointer<Form> &window : m_windows) {
        // The cast result can differ from the window's own address, so the interface pointer
        // itself is returned, not the window.
        if (void *offered = window ? window->qt_metacast(interfaceId) : nullptr)
            return offered;
    }
    return nullptr;
}

Form *WindowRegistry::windowOffering(const char *interfaceId) const
{
    for (const QPointer<Form> &window : m_windows) {
        if (window && window->qt_metacast(interfaceId))
            return window;
    }
    return nullptr;
}

Form *WindowRegistry::load(const QString &name)
{
    if (Form *existing = find(name))
        return existing;
    const auto factory = m_factories.constFind(name);
    if (factory == m_factories.constEnd())
        return nullptr;
    Form *window = (*factory)();
    if (!window)
        return nullptr; // the factory has said why
    window->setObjectName(name);
    m_windows.append(window);
    // The window is already in the list when its load steps run, so they can find or unload it.
    window->load();
    // The load steps may have unloaded the window again.
    return find(name);
}

Form *WindowRegistry::show(const QString &name)
{
    Form *window = load(name);
    if (window)
        bringToFront(window);
    return window;
}

void WindowRegistry::unload(const QString &name)
{
    if (Form *window = find(name))
        unload(window);
}

int WindowRegistry::loadedCount() const
{
    int count = 0;
    for (const QPointer<Form> &window : m_windows)
        count += window ? 1 : 0;
    return count;
}

void WindowRegistry::unload(Form *window)
{
    // A window not in the list, such as one already unloaded, is ignored, so a second unload does
    // nothing.
    const qsizetype index = m_windows.indexOf(window);
    if (index < 0)
        return;
    m_windows.removeAt(index);
    // Null entries of destroyed windows are dropped first, so the list counts as empty once only
    // those remain and the signal still fires.
    m_windows.removeAll(nullptr);
    window->hide();
    // Deletion waits for the event loop, so a window that unloads itself from one of its own
    // handlers is not destroyed while that handler runs.
    window->deleteLater();
    if (m_windows.isEmpty())
        Q_EMIT lastWindowClosed();
}

void WindowRegistry::unloadInOrder(std::initializer_list<const char *> names)
{
    for (const char *name : names)
        unload(QString::fromLatin1(name));
}

void WindowRegistry::unloadAll()
{
    m_windows.removeAll(nullptr);
    // Windows go from the last loaded to the first; each unload removes the last entry, so the
    // loop ends.
    while (!m_windows.isEmpty())
        unload(m_windows.constLast().data());
}

void WindowRegistry::bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace forms
