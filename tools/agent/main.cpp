// parlenta-agent FILE                      shows the character; pick animations to play
// parlenta-agent FILE --say TEXT           shows it and speaks the text
// parlenta-agent FILE --say TEXT --wav OUT renders the speech to a WAV file and
//                                          prints the voice, its pitch and pace,
//                                          and when each word is heard
// --engine auto|flite|espeak-ng            the speech engine (auto: Flite for English)

#include "acs/acsfile.h"
#include "agent/agentcontrol.h"
#include "agent/agentvoice.h"
#include "speech/mouthshapes.h"
#include "speech/speechmeasure.h"
#include "speech/speechsynthesizer.h"
#include "speech/speechtimeline.h"
#include "speech/speechwav.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

namespace {

const QString CharacterId = QStringLiteral("CharacterID");
// The balloon words the quiz uses for its "Show Balloon" box.
constexpr quint32 BalloonShown = 0x021C000F;
constexpr quint32 BalloonHidden = 0x021C0004;

QCommandLineOption engineOption()
{
    return {QStringLiteral("engine"),
            QStringLiteral("The speech engine: auto (Flite for English, espeak-ng for the rest), "
                           "flite or espeak-ng."),
            QStringLiteral("engine"), QStringLiteral("auto")};
}

bool chooseEngine(const QCommandLineParser &parser)
{
    const QString name = parser.value(QStringLiteral("engine"));
    const std::optional<speech::SpeechEngineChoice> choice = speech::speechEngineChoiceFromName(name);
    if (!choice) {
        QTextStream(stderr) << "Unknown speech engine \"" << name
                            << "\": use auto, flite or espeak-ng." << Qt::endl;
        return false;
    }
    speech::SpeechSynthesizer::setEngineChoice(*choice);
    return true;
}

int renderWav(const QString &path, const QString &text, const QString &wavPath)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    acs::ErrorOr<acs::CharacterFile> file = acs::CharacterFile::open(path);
    if (file.isError()) {
        err << path << ": " << file.errorMessage() << Qt::endl;
        return 1;
    }
    quint16 languageId = 0x0409;
    if (const std::optional<acs::VoiceInfo> &info = file->info().voice; info && info->languageId)
        languageId = info->languageId;
    const speech::SpeechVoice voice = agent::speechVoice(file->info(), languageId);
    const QString engineError = speech::SpeechSynthesizer::engineError();
    if (!engineError.isEmpty())
        err << "warning: " << engineError << Qt::endl;
    const speech::SpeechUtterance utterance = speech::SpeechSynthesizer::synthesizeNow(text, voice);
    QString error;
    if (!speech::writeWav(wavPath, utterance, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    out << "voice " << utterance.voiceName << ", " << utterance.sampleRate << " Hz, "
        << QString::number(utterance.durationUSecs() / 1e6, 'f', 3) << " s, median pitch "
        << QString::number(speech::medianPitchHz(utterance.samples, utterance.sampleRate), 'f', 0)
        << " Hz, " << QString::number(speech::wordsPerMinute(utterance), 'f', 0)
        << " words a minute" << Qt::endl;
    for (const speech::SpeechEvent &event : utterance.events) {
        if (event.kind != speech::SpeechEvent::Kind::Word || utterance.sampleRate <= 0)
            continue;
        const double seconds = double(event.sample) / utterance.sampleRate;
        out << QString::number(seconds, 'f', 3) << "  " << text.mid(event.offset, event.length) << Qt::endl;
    }
    return 0;
}

// A small window beside the character: its animations to play, and speech.
class PreviewWindow : public QWidget
{
public:
    explicit PreviewWindow(agent::AgentCharacter *character)
        : m_character(character)
    {
        setWindowTitle(character->Name() + QStringLiteral(" - character previewer"));
        auto *layout = new QVBoxLayout(this);
        auto *description = new QLabel(character->Description());
        description->setWordWrap(true);
        layout->addWidget(description);
        m_list = new QListWidget;
        m_list->addItems(character->animationNames());
        layout->addWidget(m_list);

        auto *buttons = new QHBoxLayout;
        auto *play = new QPushButton(QStringLiteral("Play"));
        auto *show = new QPushButton(QStringLiteral("Show"));
        auto *hide = new QPushButton(QStringLiteral("Hide"));
        buttons->addWidget(play);
        buttons->addWidget(show);
        buttons->addWidget(hide);
        layout->addLayout(buttons);

        auto *speech = new QHBoxLayout;
        m_text = new QLineEdit(QStringLiteral("Hello! Shall we start the quiz?"));
        auto *say = new QPushButton(QStringLiteral("Say"));
        speech->addWidget(m_text);
        speech->addWidget(say);
        layout->addLayout(speech);
        auto *balloon = new QCheckBox(QStringLiteral("Show Balloon"));
        balloon->setChecked(character->Balloon().Style() & agent::BalloonOn);
        layout->addWidget(balloon);

        connect(play, &QPushButton::clicked, this, [this] { playSelected(); });
        connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { playSelected(); });
        connect(show, &QPushButton::clicked, this, [this] { m_character->Show(); });
        connect(hide, &QPushButton::clicked, this, [this] { m_character->Hide(); });
        connect(say, &QPushButton::clicked, this, [this] { m_character->Speak(m_text->text()); });
        connect(m_text, &QLineEdit::returnPressed, this, [this] { m_character->Speak(m_text->text()); });
        connect(balloon, &QCheckBox::toggled, this, [this](bool on) {
            m_character->Balloon().setStyle(on ? BalloonShown : BalloonHidden);
        });
    }

private:
    void playSelected()
    {
        if (const QListWidgetItem *item = m_list->currentItem())
            m_character->Play(item->text());
    }

    agent::AgentCharacter *m_character;
    QListWidget *m_list = nullptr;
    QLineEdit *m_text = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    // Rendering to a file needs no display: decide before any window system starts.
    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw.append(QString::fromLocal8Bit(argv[i]));
    if (raw.contains(QLatin1String("--wav"))) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The character file (.acs)."));
        parser.addOption({QStringLiteral("say"), QStringLiteral("The text to speak."), QStringLiteral("text")});
        parser.addOption({QStringLiteral("wav"), QStringLiteral("Write the speech here."), QStringLiteral("file")});
        parser.addOption(engineOption());
        parser.addHelpOption();
        parser.process(app);
        if (parser.positionalArguments().size() != 1) {
            parser.showHelp(2);
        }
        if (!chooseEngine(parser))
            return 2;
        return renderWav(parser.positionalArguments().first(), parser.value(QStringLiteral("say")),
                         parser.value(QStringLiteral("wav")));
    }

    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows an Agent character, plays its animations and speaks."));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The character file (.acs)."));
    parser.addOption({QStringLiteral("say"), QStringLiteral("Speak this text after showing."), QStringLiteral("text")});
    parser.addOption({QStringLiteral("wav"), QStringLiteral("Render the speech to this WAV file."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("play"), QStringLiteral("Play this animation after showing."), QStringLiteral("animation")});
    parser.addOption({QStringLiteral("exit-when-done"), QStringLiteral("Quit once every request has run.")});
    parser.addOption(engineOption());
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    if (!chooseEngine(parser))
        return 2;

    agent::AgentControl control;
    const agent::AgentLoadResult loaded =
        control.Characters().Load(CharacterId, parser.positionalArguments().first());
    if (!loaded.ok()) {
        QTextStream(stderr) << parser.positionalArguments().first() << ": " << loaded.error << Qt::endl;
        return 1;
    }
    agent::AgentCharacter *character = control.Characters().Character(CharacterId);

    PreviewWindow window(character);
    window.resize(320, 420);
    window.move(40, 60);
    window.show();
    character->setLeft(qint16(window.frameGeometry().right() + 60));
    character->setTop(qint16(window.frameGeometry().top() + 120));
    character->Show();
    if (parser.isSet(QStringLiteral("play")))
        character->Play(parser.value(QStringLiteral("play")));
    int last = 0;
    if (parser.isSet(QStringLiteral("say")))
        last = character->Speak(parser.value(QStringLiteral("say")));
    if (parser.isSet(QStringLiteral("exit-when-done"))) {
        last = character->Hide();
        QObject::connect(character, &agent::AgentCharacter::requestCompleted, &app,
                         [last](const agent::AgentRequest &request) {
                             if (request.id == last)
                                 QCoreApplication::quit();
                         });
    }
    return app.exec();
}
