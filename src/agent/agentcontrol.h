#pragma once

// The character control: loads Agent characters under identifiers and takes
// their show, hide, speak and balloon requests. Every call returns at once;
// a character carries out its requests one after another in the order made.

#include "binary/error.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace speech {
class SpeechOutput;
}

namespace agent {

class AgentCharacter;

// Word balloon flags in the low bits of the style word; the number of lines
// sits in bits 24-31 and the characters a line in bits 16-23, so 0x021C000F
// is a balloon that is on, sized to its text, auto-hidden and auto-paced,
// with 2 lines of 28 characters.
enum BalloonStyleFlag : quint32 {
    BalloonOn = 0x1,
    BalloonSizeToText = 0x2,
    BalloonAutoHide = 0x4,
    BalloonAutoPace = 0x8,
};

class AgentBalloon
{
public:
    quint32 Style() const { return m_style; }
    void setStyle(quint32 style);

private:
    friend class AgentCharacter;
    explicit AgentBalloon(AgentCharacter *owner) : m_owner(owner) {}
    AgentCharacter *m_owner;
    quint32 m_style = 0;
};

// One queued request of a character, as tests and the quiz's log see it.
struct AgentRequest
{
    enum Kind { Show, Hide, Speak, Play };
    Kind kind = Speak;
    QString text; // the text of Speak, the animation of Play
    int id = 0;
    bool silent = false; // Speak: mouth and balloon move, no sound is made
};

class AgentCharacter : public QObject
{
    Q_OBJECT

public:
    ~AgentCharacter() override;

    // The character's name in the language of LanguageID, else in any
    // language the file has.
    QString Name() const;
    QString Description() const;

    int LanguageID() const;
    void setLanguageID(int languageId);

    // Screen position of the character's frame, in pixels.
    qint16 Left() const;
    qint16 Top() const;
    void setLeft(qint16 left);
    void setTop(qint16 top);

    // Each returns the request's id at once; dropping it is fine.
    int Show();
    int Hide();
    int Speak(const QString &text);
    // Speaks as Speak does but makes no sound: for a listener whose screen
    // reader reads the text instead, the character still talks in its balloon.
    int SpeakSilently(const QString &text);
    int Play(const QString &animation);

    // Stops a request: a queued one is dropped, a running one is cut short.
    // Ids that are done already are passed by.
    void Stop(int requestId);
    // Stops every speech and animation request, queued or running; show and
    // hide requests stay.
    void StopAll();
    // Leaves the screen at once, without the hiding animation and without
    // waiting for the requests before it. Queued show and hide requests are
    // dropped; speech goes on, heard from the hidden character.
    void HideNow();

    AgentBalloon &Balloon();

    bool isVisibleOnScreen() const;

    // For the previewer and tests: the file's animations, the one on screen,
    // and the windows as they stand.
    QStringList animationNames() const;
    QString currentAnimation() const;
    bool isSpeaking() const;
    // The running request, then those still queued.
    QList<AgentRequest> pendingRequests() const;
    QWidget *characterWindow() const;
    QWidget *balloonWindow() const;
    QStringList balloonLines() const; // what the balloon shows now

Q_SIGNALS:
    void requestQueued(const agent::AgentRequest &request);
    void requestStarted(const agent::AgentRequest &request);
    void requestCompleted(const agent::AgentRequest &request);
    void balloonStyleChanged(quint32 style);
    // Something of the character's file could not be read after it was
    // loaded (a picture that does not decode, say). Emitted once a
    // character, for the first such fault, so that the user is told once; the
    // character goes on with what it can show.
    void fileFailed(const QString &message);

private:
    friend class AgentCharacters;
    friend class AgentBalloon;
    class Private;
    explicit AgentCharacter(std::unique_ptr<Private> d, QObject *parent);
    std::unique_ptr<Private> d;
};

class AgentCharacters : public QObject
{
    Q_OBJECT

public:
    explicit AgentCharacters(QObject *parent = nullptr);
    ~AgentCharacters() override;

    // Reads the character file and loads it under id, and returns the
    // character or why it cannot be loaded. A character already loaded under
    // id is unloaded first.
    binary::ErrorOr<AgentCharacter *> Load(const QString &id, const QString &path);
    // Removes the character from the screen at once and drops its queued
    // requests. Unloading an id that holds nothing does nothing.
    void Unload(const QString &id);
    AgentCharacter *Character(const QString &id) const;

    // Where characters loaded from now on send their speech; by default the
    // sound device, or silence without one. Tests capture it instead.
    using SpeechOutputFactory = std::function<std::unique_ptr<speech::SpeechOutput>()>;
    void setSpeechOutputFactory(SpeechOutputFactory factory);

private:
    QHash<QString, QPointer<AgentCharacter>> m_characters;
    SpeechOutputFactory m_outputFactory;
};

// The control a window holds: its character collection.
class AgentControl : public QObject
{
    Q_OBJECT

public:
    explicit AgentControl(QObject *parent = nullptr);
    AgentCharacters &Characters() { return *m_characters; }

private:
    AgentCharacters *m_characters;
};

} // namespace agent
