#include "agent/agentballoonwindow.h"

#include "agent/agentcharacterwindow.h"
#include "agent/agentcontrol.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace agent {

namespace {
constexpr int Padding = 7;     // between the border and the text
constexpr int TailHeight = 12; // the point that leans towards the character
constexpr int TailWidth = 14;
constexpr int Corner = 9;
constexpr int Gap = 2;         // between the tail's tip and the character
// A font height outside this range is a broken file, not a wish.
constexpr int MinFontPixels = 6;
constexpr int MaxFontPixels = 72;
// Letters laid out at a time (see relayout()).
constexpr int LayoutWindow = 512;

QFont balloonFont(const acs::BalloonInfo &look)
{
    QFont font(look.fontName);
    // Windows' "MS Sans Serif" has no match here; a plain sans serif stands in.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qBound(MinFontPixels, qAbs(int(look.fontHeight)), MaxFontPixels));
    font.setWeight(QFont::Weight(qBound(100, int(look.fontWeight), 900)));
    font.setItalic(look.italic);
    return font;
}
} // namespace

AgentBalloonWindow::AgentBalloonWindow(const acs::BalloonInfo &look)
    : m_font(balloonFont(look))
    , m_text(look.textColor)
    , m_background(look.backgroundColor)
    , m_border(look.borderColor)
{
    makeFloatingWindow(this);
    m_maxLines = qMax(1, int(look.lines));
    m_charsPerLine = qMax(1, int(look.charactersPerLine));
}

void AgentBalloonWindow::setStyle(quint32 style)
{
    m_style = style;
    // Zero lines or characters keep the file's own numbers.
    if (const int lines = int(style >> 24))
        m_maxLines = lines;
    if (const int chars = int((style >> 16) & 0xFF))
        m_charsPerLine = chars;
    relayout();
}

int AgentBalloonWindow::textWidth() const
{
    return m_charsPerLine * QFontMetrics(m_font).averageCharWidth();
}

void AgentBalloonWindow::startText(const QString &text)
{
    m_string = text;
    m_heard = (m_style & BalloonAutoPace) ? 0 : int(text.size());
    m_currentLine = 0;
    relayout();
}

void AgentBalloonWindow::reachWord(int offset, int length)
{
    if (offset < 0 || length < 0 || offset > m_string.size())
        return;
    const int end = int(qMin<qsizetype>(m_string.size(), qsizetype(offset) + length));
    if (m_style & BalloonAutoPace)
        m_heard = qMax(m_heard, end);
    if (const int before = linesBefore(offset))
        m_currentLine = before - 1;
    updateView();
}

void AgentBalloonWindow::finishText()
{
    m_heard = int(m_string.size());
    m_currentLine = qMax(0, int(m_lines.size()) - 1);
    updateView();
}

// Word wrap at the style's width by Qt's text layout, a window of the text at
// a time: the layout looks for a word's end before it breaks a word that is
// longer than a line, once a line, so one word of 100,000 letters laid out
// whole took a second; in windows the time stays in proportion to the length.
// A word wider than a whole line is broken where it must be.
void AgentBalloonWindow::relayout()
{
    m_lines.clear();
    m_widestLine = 0;
    // The text's own line breaks, in the form the layout obeys; one unit for
    // one, so offsets into the text stay valid.
    QString text = m_string;
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', u' ');
    const int size = int(text.size());
    const int width = textWidth();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Many lines a window, however wide the style's lines are.
    const int window = qMax(LayoutWindow, 16 * m_charsPerLine);
    int pos = 0;
    while (pos < size) {
        int end = qMin(size, pos + window);
        // The window ends after a blank where there is one in its second
        // half, so that it cuts no word of an ordinary text.
        if (end < size) {
            for (int i = end - 1; i > pos + window / 2; --i) {
                if (text.at(i).isSpace()) {
                    end = i + 1;
                    break;
                }
            }
        }
        QTextLayout layout(text.mid(pos, end - pos), m_font);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(line);
        }
        layout.endLayout();
        // The window's last line may be cut short by the window: it is laid
        // out again at the start of the next one.
        const bool more = end < size && lines.size() > 1;
        const qsizetype kept = more ? lines.size() - 1 : lines.size();
        for (qsizetype i = 0; i < kept; ++i) {
            int first = pos + lines[i].textStart();
            int last = first + lines[i].textLength();
            while (first < last && text.at(first).isSpace())
                ++first;
            while (last > first && text.at(last - 1).isSpace())
                --last;
            if (first == last)
                continue; // blank lines take no room in a balloon
            m_lines.append(Line{first, last});
            m_widestLine = qMax(m_widestLine, qCeil(lines[i].naturalTextWidth()));
        }
        pos = more ? pos + lines.last().textStart() : end;
    }
    updateView();
}

// The lines that begin before offset: the line of a word at offset is the
// last of them.
int AgentBalloonWindow::linesBefore(int offset) const
{
    const auto after = std::partition_point(m_lines.cbegin(), m_lines.cend(),
                                            [offset](const Line &line) { return line.start <= offset; });
    return int(after - m_lines.cbegin());
}

void AgentBalloonWindow::updateView()
{
    // Lines begun before m_heard; the one starting at m_heard is not shown yet.
    const int shownLines = m_heard > 0 ? linesBefore(m_heard - 1) : 0;
    const int lastLine = qMax(shownLines - 1, m_currentLine);
    m_firstLine = qMax(0, lastLine + 1 - m_maxLines);

    const QFontMetrics metrics(m_font);
    int width = textWidth();
    int lines = m_maxLines;
    if (m_style & BalloonSizeToText) {
        width = qMax(m_widestLine, metrics.averageCharWidth() * 4);
        lines = qBound(1, int(m_lines.size()), m_maxLines);
    }
    const QSize size(width + 2 * Padding + 2, lines * metrics.lineSpacing() + 2 * Padding + TailHeight);
    if (size != this->size()) {
        const QRect old = geometry();
        resize(size);
        // Keep the tail where it was: a balloon above grows upwards.
        if (!m_tailUp && isVisible())
            move(old.left(), old.bottom() + 1 - size.height());
        updateMask();
    }
    update();
}

QStringList AgentBalloonWindow::visibleLines() const
{
    QStringList lines;
    for (int i = m_firstLine; i < m_lines.size() && i < m_firstLine + m_maxLines; ++i) {
        const Line &line = m_lines[i];
        if (line.start >= m_heard)
            break;
        lines.append(m_string.mid(line.start, qMin(line.end, m_heard) - line.start).trimmed());
    }
    return lines;
}

void AgentBalloonWindow::placeBeside(const QRect &character)
{
    const QScreen *screen = QGuiApplication::screenAt(character.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
    const QSize size = this->size();

    int x = character.center().x() - size.width() / 2;
    x = qBound(area.left(), x, qMax(area.left(), area.right() + 1 - size.width()));
    int y = character.top() - Gap - size.height();
    m_tailUp = y < area.top();
    if (m_tailUp)
        y = character.bottom() + 1 + Gap;
    m_tailX = qBound(Corner + TailWidth, character.center().x() - x, size.width() - Corner - TailWidth);
    move(x, y);
    updateMask();
    update();
}

// Cut to the balloon's outline, for desktops that draw no translucency.
void AgentBalloonWindow::updateMask()
{
    if (canShapeWindows())
        setMask(QRegion(shape().toFillPolygon().toPolygon(), Qt::WindingFill));
}

QPainterPath AgentBalloonWindow::shape() const
{
    const QRectF body = m_tailUp
        ? QRectF(0.5, TailHeight + 0.5, width() - 1.0, height() - TailHeight - 1.0)
        : QRectF(0.5, 0.5, width() - 1.0, height() - TailHeight - 1.0);
    QPainterPath path;
    path.addRoundedRect(body, Corner, Corner);
    QPolygonF tail;
    const double tx = m_tailX;
    if (m_tailUp)
        tail << QPointF(tx - TailWidth / 2.0, body.top() + 2) << QPointF(tx - 3, 0.5)
             << QPointF(tx + TailWidth / 2.0, body.top() + 2);
    else
        tail << QPointF(tx - TailWidth / 2.0, body.bottom() - 2) << QPointF(tx - 3, height() - 0.5)
             << QPointF(tx + TailWidth / 2.0, body.bottom() - 2);
    QPainterPath tailPath;
    tailPath.addPolygon(tail);
    tailPath.closeSubpath();
    return path.united(tailPath);
}

void AgentBalloonWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1));
    painter.setBrush(m_background);
    painter.drawPath(shape());

    painter.setFont(m_font);
    painter.setPen(m_text);
    const QFontMetrics metrics(m_font);
    const int top = (m_tailUp ? TailHeight : 0) + Padding;
    int line = 0;
    for (const QString &text : visibleLines()) {
        painter.drawText(Padding + 1, top + line * metrics.lineSpacing() + metrics.ascent(), text);
        ++line;
    }
}

} // namespace agent
