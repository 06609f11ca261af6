#pragma once

#include "forms/form.h"
#include "forms/twips.h"

#include <QString>

#include <array>

class QPushButton;

namespace forms {
class PictureBox;
}

// The tile chooser: 28 thumbnails in four rows of seven. A click on one loads
// its tile file into the quiz window's tile box and has the quiz window
// repaint at once; the chooser stays open for the next try.
class frmWallpaper : public forms::Form
{
    Q_OBJECT

public:
    static constexpr int ThumbnailCount = 28;

    explicit frmWallpaper(QWidget *parent = nullptr);

    void load() override;

    // Where thumbnail n (1 to 28) stands, in twips within the client area.
    static forms::TwipRect thumbnailPlace(int n);

    // The click on thumbnail n. A tile file that is missing or not a picture,
    // or a quiz window that is no longer open, is reported and changes nothing.
    void chooseTile(int n);

    forms::PictureBox *thumbnail(int n) const;

    std::array<forms::PictureBox *, ThumbnailCount> Picture{}; // Picture[0] is Picture1
    QPushButton *Command1 = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createConnections();
    // The thumbnails are one Tab stop, the one last reached; the arrow keys,
    // Home and End move within the grid.
    void makeTabStop(int n);
    int focusedThumbnail() const;
};
