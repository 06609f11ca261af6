#pragma once

#include "acs/acstypes.h"

#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QWidget>

namespace agent {

// The word balloon beside the character. It lays its text out in lines of the
// style's width and shows as many lines as the style allows; with auto-pace
// the words appear as they are heard and the text scrolls up a line when the
// lines are full.
class AgentBalloonWindow : public QWidget
{
    Q_OBJECT

public:
    explicit AgentBalloonWindow(const acs::BalloonInfo &look);

    void setStyle(quint32 style);
    quint32 style() const { return m_style; }

    // A new text; with auto-pace nothing of it shows before its first word.
    void startText(const QString &text);
    // The word at offset, length (UTF-16 units of the text) is being heard.
    void reachWord(int offset, int length);
    // Speech is over: the whole text counts as heard.
    void finishText();

    // Puts the balloon above the character's frame, or below it when there
    // is no room above, and keeps it on the character's screen.
    void placeBeside(const QRect &character);

    // What the balloon shows now, a line an entry; for tests and the previewer.
    QStringList visibleLines() const;
    // The first laid-out line shown: above 0 once the text has scrolled.
    int firstVisibleLine() const { return m_firstLine; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Line
    {
        int start = 0;
        int end = 0; // exclusive, without the blank that ends it
    };

    void relayout();
    int linesBefore(int offset) const;
    void updateView();
    QPainterPath shape() const;
    void updateMask();
    int textWidth() const;

    QFont m_font;
    QColor m_text;
    QColor m_background;
    QColor m_border;
    quint32 m_style = 0;
    int m_maxLines = 2;
    int m_charsPerLine = 32;

    QString m_string;
    QList<Line> m_lines;
    int m_widestLine = 0; // pixels
    int m_heard = 0;      // UTF-16 units of the text shown
    int m_currentLine = 0; // the line of the word last heard
    int m_firstLine = 0;
    bool m_tailUp = false; // the balloon stands below the character
    int m_tailX = 0;
};

} // namespace agent
