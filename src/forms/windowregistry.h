#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>

namespace forms {

class Form;

// Every window of the program exists at most once. Loading creates a window
// (and runs its load steps) only when it is not loaded yet; unloading discards
// it, so the next load starts afresh. When the last window is unloaded the
// program ends: lastWindowClosed() is emitted.
//
// Windows are known by their names ("frmFlash", "FrmAbout"), so one window can
// open another without the two libraries depending on each other; the
// program registers a factory for each name at start-up. A window that lets
// others change it offers an interface, and they find it by that type.
class WindowRegistry : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<Form *()>;

    static WindowRegistry &instance();

    void registerWindow(const QString &name, Factory factory);
    template <class W> void registerWindow()
    {
        registerWindow(QString::fromLatin1(W::staticMetaObject.className()), [] { return new W; });
    }

    Form *find(const QString &name) const;
    Form *load(const QString &name);
    // Loads the window if needed, shows it without waiting and brings it to
    // the front.
    Form *show(const QString &name);
    void unload(const QString &name);
    void unload(Form *window);
    bool isLoaded(const QString &name) const { return find(name) != nullptr; }
    int loadedCount() const;

    template <class W> W *find() const { return qobject_cast<W *>(find(nameOf<W>())); }
    template <class W> W *load()
    {
        registerIfUnknown<W>();
        return qobject_cast<W *>(load(nameOf<W>()));
    }
    // The loaded window that offers the interface I (one declared with
    // Q_DECLARE_INTERFACE), or none: how one window reaches another whose
    // library it does not know.
    template <class I> I *findOffering() const
    {
        return static_cast<I *>(findInterface(qobject_interface_iid<I *>()));
    }
    template <class I> Form *windowOffering() const { return windowOffering(qobject_interface_iid<I *>()); }

    template <class W> void unload() { unload(nameOf<W>()); }
    template <class W> W *show()
    {
        registerIfUnknown<W>();
        return qobject_cast<W *>(show(nameOf<W>()));
    }

    // Unloads the loaded windows among those named, in the order given.
    void unloadInOrder(std::initializer_list<const char *> names);
    // Unloads every window that is still loaded.
    void unloadAll();

    static void bringToFront(QWidget *window);

Q_SIGNALS:
    void lastWindowClosed();

private:
    void *findInterface(const char *interfaceId) const;
    Form *windowOffering(const char *interfaceId) const;

    template <class W> static QString nameOf() { return QString::fromLatin1(W::staticMetaObject.className()); }
    template <class W> void registerIfUnknown()
    {
        if (!m_factories.contains(nameOf<W>()))
            registerWindow<W>();
    }

    QHash<QString, Factory> m_factories;
    QList<QPointer<Form>> m_windows;
};

} // namespace forms
