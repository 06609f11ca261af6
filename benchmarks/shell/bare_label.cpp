// The reference for the start-up benchmark: the least a Qt program can show,
// one window with one label, ended at its first paint as the program is.
#include "forms/firstpaint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Parlenta"));
    label.show();
    forms::exitAtFirstPaintIfAsked(&label);
    return app.exec();
}
