#include "frmintro.h"

#include "forms/programinfo.h"
#include "terms.h"

#include "appearance/tiledbackground.h"
#include "forms/colorvalue.h"
#include "forms/controls.h"
#include "forms/picturebox.h"
#include "forms/twips.h"
#include "forms/windowregistry.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {
constexpr quint32 MenuTextColor = forms::systemColorValue(forms::MenuText);
} // namespace

frmIntro::frmIntro(QWidget *parent)
    : forms::Form(parent)
{
    setUpWindow(QString::fromLatin1(programinfo::WindowCaption), Border::FixedSingle);
    forms::setClientSize(this, 5730, 6180, true);
    createControls();
    createConnections();
}

void frmIntro::createControls()
{
    using forms::placeControl;

    // The tile box lies beneath everything else.
    Picture2 = new forms::PictureBox(this);
    Picture2->setPicture(QImage(QStringLiteral(":/pictures/starfield.png")));
    placeControl(Picture2, {-45, 4605, 1500, 1500});

    Text6 = forms::createLineBox(this, {.border = false, .centred = true});
    Text6->setText(QString::fromLatin1(programinfo::Title));
    forms::setColors(Text6, forms::colors::White, forms::colors::Black);
    Text6->setFont(forms::makeFont({QStringLiteral("MS Sans Serif"), 13.5, true}));
    placeControl(Text6, {255, 60, 5160, 570});

    Text1 = forms::createMultiLineBox(this, {});
    Text1->setPlainText(termsOfUse());
    forms::nameAccessibly(Text1, tr("Terms of use"));
    placeControl(Text1, {465, 630, 4665, 4110});

    Picture1 = new forms::PictureBox(this);
    Picture1->setAutoSize(true);
    Picture1->setPicture(QImage(QStringLiteral(":/pictures/logo.png")));
    forms::nameAccessibly(Picture1, tr("Vantrel logo"));
    placeControl(Picture1, {2280, 4935, 1110, 285});
    Picture1->resize(Picture1->picture().size());

    Text2 = forms::createLineBox(this, {.centred = true});
    Text2->setText(tr("Do you agree to the above terms?"));
    forms::setColors(Text2, forms::colors::Green, MenuTextColor);
    Text2->setFont(forms::makeFont({QStringLiteral("MS Sans Serif"), 9.75, true}));
    placeControl(Text2, {945, 5310, 3705, 375});

    Command1 = new QPushButton(tr("&Yes"), this);
    placeControl(Command1, {930, 5775, 1200, 300});
    Command2 = new QPushButton(tr("&No"), this);
    placeControl(Command2, {2175, 5775, 1200, 300});
    Command3 = new QPushButton(tr("&About"), this);
    placeControl(Command3, {3405, 5775, 1200, 300});

    forms::nameAccessibly(Text6, Text6->text());
    forms::nameAccessibly(Text2, Text2->text());
    forms::nameControlsByCaption(this);

    setTabOrder(Command1, Command2);
    setTabOrder(Command2, Text6);
    setTabOrder(Text6, Text1);
    setTabOrder(Text1, Command3);
    setTabOrder(Command3, Text2);
    Command1->setDefault(true);
    Command1->setFocus();
}

void frmIntro::createConnections()
{
    connect(Command1, &QPushButton::clicked, this, &frmIntro::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmIntro::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmIntro::Command3_Click);
}

void frmIntro::load()
{
    appearance::setUpTiledBackground(this, Picture2);
    centreOn(nullptr);
}

void frmIntro::Command1_Click()
{
    auto &registry = forms::WindowRegistry::instance();
    // Loading runs the quiz window's creation steps, the character dialog
    // among them, while this window stays on screen.
    registry.load(QStringLiteral("frmFlash"));
    registry.show(QStringLiteral("frmFlash"));
    registry.unload(this);
}

void frmIntro::Command2_Click()
{
    forms::WindowRegistry::instance().unloadInOrder({"FrmAbout", "frmCFonts", "frmFlash", "frmIntro"});
}

void frmIntro::Command3_Click()
{
    forms::WindowRegistry::instance().show(QStringLiteral("FrmAbout"));
}
