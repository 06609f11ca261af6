/*
 * Builds the terms window that opens the program: a starfield tiled under the lower part, a
 * borderless centred title, the terms text, the logo, a question and the Yes, No and About
 * buttons. The constructor fixes the caption, border and client size, then builds the controls
 * from one spec table. Only after that does it wire the buttons and set the keyboard order,
 * because both use the control pointers the table fills in. load() tiles the background and
 * centres the window. Each button hands its work to the window registry: it opens the quiz,
 * unloads the listed windows, or shows the About window.
 */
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
    // The client size is in twips, the same unit as the control places below.
    forms::setClientSize(this, 5730, 6180, true);
    // The spec table fills the control pointers, which stay null until then; the connection and
    // keyboard steps that follow use them.
    createControls();
    createConnections();
    setUpKeyboard();
}

void frmIntro::createControls()
{
    using Kind = forms::ControlKind;
    using Setting = forms::ControlSetting;
    const QString title = QString::fromLatin1(programinfo::Title);
    const QString question = tr("Do you agree to the above terms?");

    // The tile box comes first: it lies beneath everything else.
    const forms::ControlSpec controls[] = {
        {.slot = &Picture2, .name = "Picture2", .kind = Kind::PictureBox, .place = {-45, 4605, 1500, 1500},
         .picture = QStringLiteral(":/pictures/starfield.png")},
        {.slot = &Text6, .name = "Text6", .kind = Kind::TextBox, .place = {255, 60, 5160, 570}, .caption = title,
         .foreColor = forms::colors::White, .backColor = forms::colors::Black,
         .font = forms::FontSpec{QStringLiteral("MS Sans Serif"), 13.5, true},
         .settings = Setting::NoBorder | Setting::Centred, .accessibleName = title},
        {.slot = &Text1, .name = "Text1", .kind = Kind::MultiLineTextBox, .place = {465, 630, 4665, 4110},
         .caption = termsOfUse(), .accessibleName = tr("Terms of use")},
        // The logo stands 60 twips above its place in the layout: there its
        // 29 pixels would reach 4 pixels under the question box.
        {.slot = &Picture1, .name = "Picture1", .kind = Kind::PictureBox, .place = {2280, 4875, 1110, 285},
         .settings = Setting::AutoSize, .picture = QStringLiteral(":/pictures/logo.png"),
         .accessibleName = tr("Vantrel logo")},
        {.slot = &Text2, .name = "Text2", .kind = Kind::TextBox, .place = {945, 5310, 3705, 375}, .caption = question,
         .foreColor = forms::colors::Green, .backColor = MenuTextColor,
         .font = forms::FontSpec{QStringLiteral("MS Sans Serif"), 9.75, true}, .settings = Setting::Centred,
         .accessibleName = question},
        {.slot = &Command1, .name = "Command1", .kind = Kind::Button, .place = {930, 5775, 1200, 300},
         .caption = tr("&Yes")},
        {.slot = &Command2, .name = "Command2", .kind = Kind::Button, .place = {2175, 5775, 1200, 300},
         .caption = tr("&No")},
        {.slot = &Command3, .name = "Command3", .kind = Kind::Button, .place = {3405, 5775, 1200, 300},
         .caption = tr("&About")},
    };
    // Each spec's slot receives its new control. The table order puts the tile box first, so it
    // lies beneath the rest.
    forms::createControls(this, controls);
}

void frmIntro::setUpKeyboard()
{
    // Tab runs Yes, No, the title, the terms, About, then the question. Return presses Yes by
    // default, and Yes holds the first focus.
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
    // Picture2 is the tile source set up above; the background tiling reads it here, once the
    // window is loading.
    appearance::setUpTiledBackground(this, Picture2);
    centreOn(nullptr);
}

void frmIntro::Command1_Click()
{
    auto &registry = forms::WindowRegistry::instance();
    // Loading runs the quiz window's creation steps, the character dialog
    // among them, while this window stays on screen.
    registry.load(QStringLiteral("frmFlash"));
    // The quiz window is shown before this one is unloaded.
    registry.show(QStringLiteral("frmFlash"));
    registry.unload(this);
}

void frmIntro::Command2_Click()
{
    // Windows are unloaded in the order listed, with this window last.
    forms::WindowRegistry::instance().unloadInOrder({"FrmAbout", "frmCFonts", "frmFlash", "frmIntro"});
}

void frmIntro::Command3_Click()
{
    forms::WindowRegistry::instance().show(QStringLiteral("FrmAbout"));
}
