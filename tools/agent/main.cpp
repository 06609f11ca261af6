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
#include "toolcommandline.h"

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

// The engine the options name, or what is wrong with the name.
std::optional<speech::SpeechEngineChoice> chosenEngine(const QCommandLineParser &parser, QString &problem)
{
    const QString name = parser.value(QStringLiteral("engine"));
    const std::optional<speech::SpeechEngineChoice> choice = speech::speechEngineChoiceFromName(name);
    if (!choice)
        problem = QStringLiteral("Unknown speech engine \"%1\": use auto, flite or espeak-ng.").arg(name);
    return choice;
}

int renderWav(const QString &path, const QString &text, const QString &wavPath)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    acs::ErrorOr<acs::CharacterFile> file = acs::CharacterFile::open(path);
    if (file.isError()) {
        err << toolcli::aboutFile(path, file.errorMessage()) << Qt::endl;
        return toolcli::ExitFailed;
    }
    quint16 languageId = 0x0409;
    if (const std::optional<acs::VoiceInfo> &info = file->info().voice; info && info->languageId)
        languageId = info->languageId;
    const speech::SpeechVoice voice = agent::speechVoice(file->info(), languageId);
    if (const binary::ErrorOr<void> engines = speech::SpeechSynthesizer::engineStatus(); engines.isError())
        err << "warning: " << engines.errorMessage() << Qt::endl;
    const speech::SpeechUtterance utterance = speech::SpeechSynthesizer::synthesizeNow(text, voice);
    if (const binary::ErrorOr<void> written = speech::writeWav(wavPath, utterance); written.isError()) {
        err << written.errorMessage() << Qt::endl;
        return toolcli::ExitFailed;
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
    return toolcli::ExitOk;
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
    const QString tool = QStringLiteral("parlenta-agent");
    QCommandLineParser parser;
    toolcli::prepare(parser, QStringLiteral("Shows an Agent character, plays its animations and speaks a text,\n"
                                            "or renders the speech to a WAV file."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The character file (.acs)."));
    const QCommandLineOption sayOption(QStringLiteral("say"), QStringLiteral("Speak this text after showing."),
                                       QStringLiteral("text"));
    const QCommandLineOption wavOption(QStringLiteral("wav"),
                                       QStringLiteral("Render the speech to this WAV file and print when each "
                                                      "word is heard, without showing anything."),
                                       QStringLiteral("file"));
    const QCommandLineOption playOption(QStringLiteral("play"), QStringLiteral("Play this animation after showing."),
                                        QStringLiteral("animation"));
    const QCommandLineOption exitOption(QStringLiteral("exit-when-done"),
                                        QStringLiteral("Quit once every request has run."));
    parser.addOptions({sayOption, wavOption, playOption, exitOption, engineOption()});

    // The arguments are checked before any window system starts, so that
    // --help, --version, a wrong argument and --wav need no display.
    if (const std::optional<int> done = toolcli::parse(parser, tool, toolcli::arguments(argc, argv)))
        return *done;
    if (parser.positionalArguments().size() != 1)
        return toolcli::usageError(parser, tool, QStringLiteral("give one character file"));
    const QString path = parser.positionalArguments().first();
    QString engineProblem;
    const std::optional<speech::SpeechEngineChoice> engine = chosenEngine(parser, engineProblem);
    if (!engine)
        return toolcli::usageError(parser, tool, engineProblem);

    if (parser.isSet(wavOption)) {
        const QString wavPath = parser.value(wavOption);
        if (const binary::ErrorOr<void> name = toolcli::checkOutputName(wavPath); !name)
            return toolcli::usageError(parser, tool, name.errorMessage());
        QCoreApplication app(argc, argv);
        speech::SpeechSynthesizer::setEngineChoice(*engine);
        return renderWav(path, parser.value(sayOption), wavPath);
    }

    QApplication app(argc, argv);
    speech::SpeechSynthesizer::setEngineChoice(*engine);
    agent::AgentControl control;
    const binary::ErrorOr<agent::AgentCharacter *> loaded = control.Characters().Load(CharacterId, path);
    if (loaded.isError()) {
        QTextStream(stderr) << toolcli::aboutFile(path, loaded.errorMessage()) << Qt::endl;
        return toolcli::ExitFailed;
    }
    agent::AgentCharacter *character = *loaded;

    PreviewWindow window(character);
    window.resize(320, 420);
    window.move(40, 60);
    window.show();
    character->setLeft(qint16(window.frameGeometry().right() + 60));
    character->setTop(qint16(window.frameGeometry().top() + 120));
    character->Show();
    if (parser.isSet(playOption))
        character->Play(parser.value(playOption));
    int last = 0;
    if (parser.isSet(sayOption))
        last = character->Speak(parser.value(sayOption));
    if (parser.isSet(exitOption)) {
        last = character->Hide();
        QObject::connect(character, &agent::AgentCharacter::requestCompleted, &app,
                         [last](const agent::AgentRequest &request) {
                             if (request.id == last)
                                 QCoreApplication::quit();
                         });
    }
    return app.exec();
}
