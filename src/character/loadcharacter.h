#pragma once

#include "agent/agentcontrol.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace character {

inline constexpr char CharacterID[] = "CharacterID";
inline constexpr char CharacterFilter[] = "Microsoft Agent Characters (*.acs)";
inline constexpr char CharacterPattern[] = "*.acs";
inline constexpr int CharacterLanguage = 1033; // English (United States)
// Where the character stands, from the quiz window's outer top-left corner.
inline constexpr int CharacterOffsetXTwips = 3450;
inline constexpr int CharacterOffsetYTwips = 900;
inline constexpr quint32 BalloonShownStyle = 0x021C000F;
inline constexpr quint32 BalloonHiddenStyle = 0x021C0004;

enum class LoadOutcome { Loaded, Cancelled, Failed };

// The folder below which the character folder "msagent/chars" lies, with
// exactly one trailing separator, or an empty text. On Windows it is the
// Windows directory; elsewhere it is the program's own folder, which holds
// the bundled character.
QString GetWindowsDir();

// The folder the character dialog opens in.
QString characterFolder();

// The user's own character folders, which the dialog offers in its list of
// places beside the folder it opens in: ~/.local/share/parlenta/chars (under
// $XDG_DATA_HOME when set), made if it is missing; none if it cannot be made.
QStringList userCharacterFolders();

// Asks the user for a character file; nothing when the dialog is cancelled.
using FileDialog = std::function<std::optional<QString>(QWidget *parent, const QString &folder,
                                                        const QString &filter)>;
// Tests answer the dialog themselves. An empty function restores the real one.
void setFileDialog(FileDialog dialog);

// A screen position in pixels from a position in twips, rounded to the
// nearest whole number with halves to even, held as a 16-bit number.
qint16 pixelPosition(double twips, double twipsPerPixel);

// The quiz window's character: the control that holds it and the character
// the window talks to, or none.
struct CharacterHolder
{
    agent::AgentControl *MyAgent = nullptr;
    QPointer<agent::AgentCharacter> Character;
};

// Asks for a character file, loads it in place of the current character,
// names it in the window's caption, places it beside the window and shows it.
// A cancelled dialog leaves everything as it was. A failed load reports
// "There was an error opening the file " and the path, with the reason on a
// second line, and leaves no character behind.
LoadOutcome LoadCharacter(QWidget *quizWindow, CharacterHolder &holder);

// Tests watch the requests the quiz makes of its character, in order:
// ("Show", ""), ("Hide", ""), ("Speak", text), ("Balloon", style in hex).
using RequestLog = std::function<void(const QString &request, const QString &argument)>;
void setRequestLog(RequestLog log);

// Requests of the current character; without one they do nothing. Speak
// returns the request's id, 0 without a character.
int Speak(const CharacterHolder &holder, const QString &text);
// The character's mouth and balloon follow the text, and no sound is made.
int SpeakSilently(const CharacterHolder &holder, const QString &text);
void Show(const CharacterHolder &holder);
void Hide(const CharacterHolder &holder);
// Leaves the screen at once, not after the requests queued before.
void HideNow(const CharacterHolder &holder);
// Ends the given speech requests, queued or running; ids no longer queued are
// passed by.
void StopSpeech(const CharacterHolder &holder, const QList<int> &requestIds);
// Falls silent at once: every speech request ends.
void StopAll(const CharacterHolder &holder);
void setBalloonStyle(const CharacterHolder &holder, quint32 style);

} // namespace character
