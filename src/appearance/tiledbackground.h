#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include "forms/picturebox.h"

class QWidget;

namespace appearance {

// The places of the tile copies that cover a window: rows from the top down,
// each from left to right, starting at (0, 0), while x <= width and
// y <= height. The limits are the window's outer size, so the grid always
// reaches past the client area; the painter clips the rest.
QList<QPoint> tilePositions(int windowWidth, int windowHeight, int tileWidth, int tileHeight);

// Covers a window with copies of the picture in its hidden tile box. The
// cell size is fixed when the background is set up; a later picture in the
// box is painted in the same cells, showing its top-left part.
class TiledBackground : public QObject
{
    Q_OBJECT

public:
    TiledBackground(QWidget *window, forms::PictureBox *tileBox);

    QSize cellSize() const { return QSize(m_tileWidth, m_tileHeight); }
    QSize measuredSize() const { return QSize(m_windowWidth, m_windowHeight); }
    forms::PictureBox *tileBox() const { return m_tileBox; }

    // The window's outer size in whole pixels, as at the latest resize.
    void measure();
    void paint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QPointer<forms::PictureBox> m_tileBox;
    int m_windowHeight = 0;
    int m_windowWidth = 0;
    int m_tileHeight = 0;
    int m_tileWidth = 0;
};

// The set-up of a tiled window's load steps: the box sizes itself to its
// picture, its size becomes the cell, it is hidden, and the window repaints.
// The background lives as long as the window.
TiledBackground *setUpTiledBackground(QWidget *window, forms::PictureBox *tileBox);

// The background of a window, if it has one.
TiledBackground *tiledBackgroundOf(QWidget *window);

// The tile file n of the program's Tiles folder: the program's folder
// followed directly by "\Tiles\<n>.jpg", the name matched without regard to
// letter case.
QString tilePath(int n);

// The quiz window's load steps for its background: the set-up above with
// the still empty box, so the cell is the box's own size, then tile 1 from
// "\tiles\1.jpg" into the box, then an immediate repaint. When the tile
// cannot be read the background is set up all the same (the cells show the
// box's back colour) and the error says why.
binary::ErrorOr<void> setUpQuizBackground(QWidget *quizWindow, forms::PictureBox *tileBox);

} // namespace appearance
