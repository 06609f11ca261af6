/*
 * Presents the fonts window's colour palette canvas to assistive technology as a list of swatch
 * items. A factory recognises the canvas named Picture2 inside a frmCFonts window and wraps it in
 * a PaletteInterface. Its children are SwatchInterface objects, created when first asked for and
 * registered with QAccessible by id. Each swatch reports its colour name and hex text, its screen
 * rectangle, and its selection and focus taken from the window's current swatch. It offers Press
 * and SetFocus actions that call back into the window. announceCurrentSwatch sends a focus event
 * for the current swatch while the palette has keyboard focus.
 */
#include "appearance/paletteaccessibility.h"

#include "appearance/colortable.h"
#include "appearance/frmcfonts.h"
#include "forms/picturebox.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <vector>

namespace appearance {

namespace {

// Both the object name and a frmCFonts window are required, so other picture boxes fall through to
// the other factories.
bool isPalette(const QObject *object)
{
    const auto *box = qobject_cast<const forms::PictureBox *>(object);
    return box && box->objectName() == QLatin1String("Picture2") && qobject_cast<frmCFonts *>(box->window());
}

// One swatch: a list item with no object of its own behind it.
class SwatchInterface : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    SwatchInterface(frmCFonts *window, int index)
        : m_window(window)
        , m_index(index)
    {
    }

    // The QPointer turns null once the window is destroyed, which makes every swatch invalid
    // instead of pointing at a dead window.
    bool isValid() const override { return m_window && m_window->Picture2; }
    // A swatch has no QObject behind it and is identified only by its index.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_window ? m_window->windowHandle() : nullptr; }

    QAccessibleInterface *parent() const override
    {
        return isValid() ? QAccessible::queryAccessibleInterface(m_window->Picture2) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            // An index outside the colour table yields empty text.
            return CFonts::ColorTable.name(m_index).value_or(QString());
        case QAccessible::Description:
            return CFonts::ColorTable.hexText(m_index).value_or(QString());
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect onCanvas = frmCFonts::swatchRect(m_index);
        // swatchRect is in canvas pixels; only the top-left corner needs mapping to screen
        // coordinates, because the size stays the same.
        return QRect(m_window->Picture2->mapToGlobal(onCanvas.topLeft()), onCanvas.size());
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const forms::PictureBox *canvas = m_window->Picture2;
        const bool current = m_window->currentSwatch() == m_index;
        s.focusable = true;
        s.selectable = true;
        // Selected follows the current swatch even without focus; focused also needs the canvas to
        // hold keyboard focus.
        s.selected = current;
        s.focused = current && canvas->hasFocus();
        // Scrolled out of the viewport.
        const QRect inViewport = frmCFonts::swatchRect(m_index).translated(canvas->pos());
        // The swatch is reported offscreen when, offset by the canvas's position, it does not
        // overlap Picture1's rectangle.
        s.offscreen = !m_window->Picture1->rect().intersects(inViewport);
        s.invisible = !canvas->isVisible();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // Press picks the colour as a mouse release would. SetFocus only moves the current swatch and
    // focuses the canvas.
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    void doAction(const QString &actionName) override
    {
        if (!isValid())
            return;
        if (actionName == pressAction()) {
            m_window->pickSwatch(m_index);
        } else if (actionName == setFocusAction()) {
            m_window->setCurrentSwatch(m_index);
            m_window->Picture2->setFocus(Qt::OtherFocusReason);
        }
    }

private:
    QPointer<frmCFonts> m_window;
    int m_index = 0;
};

// The palette: a list of its swatches. Each swatch's interface is made when
// it is first asked for and lives as long as the palette's.
class PaletteInterface : public QAccessibleWidget
{
public:
    explicit PaletteInterface(forms::PictureBox *canvas)
        : QAccessibleWidget(canvas, QAccessible::List)
        , m_swatches(CFonts::ColorCount, 0)
    {
    }

    ~PaletteInterface() override
    {
        // Swatch interfaces are deleted along with the palette's interface, which ties their
        // lifetime to it.
        for (const QAccessible::Id id : m_swatches) {
            if (id != 0)
                QAccessible::deleteAccessibleInterface(id);
        }
    }

    frmCFonts *fontsWindow() const { return qobject_cast<frmCFonts *>(widget()->window()); }

    int childCount() const override { return CFonts::ColorCount; }

    QAccessibleInterface *child(int index) const override
    {
        frmCFonts *window = fontsWindow();
        if (!window || index < 0 || index >= childCount())
            return nullptr;
        // A reference into the mutable vector lets this const method cache the new id.
        QAccessible::Id &id = m_swatches[size_t(index)];
        if (id == 0)
            id = QAccessible::registerAccessibleInterface(new SwatchInterface(window, index));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (size_t i = 0; i < m_swatches.size(); ++i) {
            // Only swatches already made can match; the others are skipped.
            if (m_swatches[i] != 0 && QAccessible::accessibleInterface(m_swatches[i]) == child)
                return int(i);
        }
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // childAt receives screen coordinates. They are turned into canvas pixels, then into
        // character units for pickIndex.
        const QPointF at = widget()->mapFromGlobal(QPointF(x, y));
        const std::optional<int> index =
            frmCFonts::pickIndex(at.x() / frmCFonts::unitWidthPixels(), at.y() / frmCFonts::unitHeightPixels());
        // Negative coordinates are rejected here as well. An index beyond the table makes child
        // return null.
        return index && at.x() >= 0 && at.y() >= 0 ? child(*index) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        frmCFonts *window = fontsWindow();
        // Reports the current swatch as the focus child only while the canvas itself has focus.
        return window && widget()->hasFocus() ? child(window->currentSwatch()) : nullptr;
    }

private:
    mutable std::vector<QAccessible::Id> m_swatches; // 0: not made yet
};

QAccessibleInterface *paletteInterface(const QString &, QObject *object)
{
    // Returning null lets the next factory build the interface for any other object.
    if (!object || !isPalette(object))
        return nullptr;
    return new PaletteInterface(static_cast<forms::PictureBox *>(object));
}

} // namespace

void installPaletteAccessibility()
{
    // Asked before the window toolkit's factory, which would make the canvas
    // a plain picture.
    QAccessible::installFactory(&paletteInterface);
}

void announceCurrentSwatch(frmCFonts *window)
{
    // Nothing is sent when no assistive client is listening or when the palette does not hold
    // focus.
    if (!QAccessible::isActive() || !window->Picture2->hasFocus())
        return;
    QAccessibleInterface *palette = QAccessible::queryAccessibleInterface(window->Picture2);
    QAccessibleInterface *swatch = palette ? palette->child(window->currentSwatch()) : nullptr;
    if (!swatch)
        return;
    // A focus event on the swatch child lets a screen reader announce the newly current colour.
    QAccessibleEvent focus(swatch, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

} // namespace appearance
