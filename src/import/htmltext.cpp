#include "import/htmltext.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace import {
namespace {

// The named character references flash cards use; anything rarer is
// written numerically by the editors that make them.
const QHash<QString, char32_t> &namedReferences()
{
    static const QHash<QString, char32_t> names = {
        {QStringLiteral("amp"), U'&'},      {QStringLiteral("lt"), U'<'},       {QStringLiteral("gt"), U'>'},
        {QStringLiteral("quot"), U'"'},     {QStringLiteral("apos"), U'\''},    {QStringLiteral("nbsp"), U'\u00A0'},
        {QStringLiteral("ndash"), U'\u2013'}, {QStringLiteral("mdash"), U'\u2014'}, {QStringLiteral("hellip"), U'\u2026'},
        {QStringLiteral("lsquo"), U'\u2018'}, {QStringLiteral("rsquo"), U'\u2019'}, {QStringLiteral("ldquo"), U'\u201C'},
        {QStringLiteral("rdquo"), U'\u201D'}, {QStringLiteral("laquo"), U'\u00AB'}, {QStringLiteral("raquo"), U'\u00BB'},
        {QStringLiteral("copy"), U'\u00A9'},  {QStringLiteral("reg"), U'\u00AE'},   {QStringLiteral("trade"), U'\u2122'},
        {QStringLiteral("euro"), U'\u20AC'},  {QStringLiteral("pound"), U'\u00A3'}, {QStringLiteral("deg"), U'\u00B0'},
        {QStringLiteral("times"), U'\u00D7'}, {QStringLiteral("divide"), U'\u00F7'}, {QStringLiteral("middot"), U'\u00B7'},
        {QStringLiteral("rarr"), U'\u2192'},  {QStringLiteral("larr"), U'\u2190'},  {QStringLiteral("shy"), U'\u00AD'},
    };
    return names;
}

// Tags after which a browser starts a new line.
bool breaksLine(QStringView tag)
{
    static const QStringList blocks = {
        QStringLiteral("br"), QStringLiteral("div"), QStringLiteral("p"),  QStringLiteral("li"),
        QStringLiteral("tr"), QStringLiteral("h1"),  QStringLiteral("h2"), QStringLiteral("h3"),
        QStringLiteral("h4"), QStringLiteral("h5"),  QStringLiteral("h6"), QStringLiteral("ul"),
        QStringLiteral("ol"), QStringLiteral("table"), QStringLiteral("hr"), QStringLiteral("blockquote"),
    };
    for (const QString &block : blocks) {
        if (tag.compare(block, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Decodes one character reference starting at html[at] == '&'; returns the
// text it stands for and moves `at` past it, or returns "&" when it is none.
QString characterReference(const QString &html, qsizetype &at)
{
    // References are short: look no further than the longest one, so that a
    // text full of '&' stays linear.
    const QStringView window = QStringView(html).sliced(at + 1, std::min<qsizetype>(12, html.size() - at - 1));
    const qsizetype semicolon = window.indexOf(u';');
    const qsizetype end = semicolon < 0 ? -1 : at + 1 + semicolon;
    if (end < 0) {
        ++at;
        return QStringLiteral("&");
    }
    const QStringView name = QStringView(html).sliced(at + 1, end - at - 1);
    char32_t code = 0;
    bool ok = false;
    if (name.startsWith(u'#')) {
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const uint value = name.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        ok = ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        code = value;
    } else {
        const auto found = namedReferences().constFind(name.toString());
        ok = found != namedReferences().cend();
        if (ok)
            code = *found;
    }
    if (!ok) {
        ++at;
        return QStringLiteral("&");
    }
    at = end + 1;
    return QString::fromUcs4(&code, 1);
}

// The tag's name from the text between '<' and '>'.
QStringView tagName(QStringView inside)
{
    if (inside.startsWith(u'/'))
        inside = inside.sliced(1);
    qsizetype length = 0;
    while (length < inside.size() && inside[length].isLetterOrNumber())
        ++length;
    return inside.first(length);
}

} // namespace

QString htmlToText(const QString &html)
{
    QString text;
    text.reserve(html.size());
    bool pendingSpace = false;
    // A <br> always breaks the line; the end of a block only ends a line
    // that has text, as a browser shows consecutive blocks.
    auto appendBreak = [&](bool always) {
        if (!always && (text.isEmpty() || text.endsWith(u'\n')))
            return;
        while (text.endsWith(u' '))
            text.chop(1);
        text.append(u'\n');
        pendingSpace = false;
    };
    qsizetype at = 0;
    // Once no '>' follows, none will: remembering it keeps a text full of
    // '<' linear.
    bool tagsCanClose = true;
    while (at < html.size()) {
        const QChar c = html[at];
        const qsizetype close = c == u'<' && tagsCanClose ? html.indexOf(u'>', at + 1) : -1;
        if (c == u'<' && close < 0) // a lone '<' is text, and so is every later one
            tagsCanClose = false;
        if (close >= 0) {
            const QStringView inside = QStringView(html).sliced(at + 1, close - at - 1);
            const QStringView name = tagName(inside);
            at = close + 1;
            // The text of a style sheet or a script is never shown.
            if (!inside.startsWith(u'/')
                && (name.compare(u"style", Qt::CaseInsensitive) == 0 || name.compare(u"script", Qt::CaseInsensitive) == 0)) {
                const QString end = QStringLiteral("</") + name.toString();
                const qsizetype endAt = html.indexOf(end, at, Qt::CaseInsensitive);
                const qsizetype endClose = endAt < 0 ? -1 : html.indexOf(u'>', endAt);
                at = endClose < 0 ? html.size() : endClose + 1;
                continue;
            }
            if (name.compare(u"br", Qt::CaseInsensitive) == 0)
                appendBreak(true);
            else if (breaksLine(name))
                appendBreak(false);
            continue;
        }
        if (c.isSpace() && c != u'\u00A0') {
            pendingSpace = !text.isEmpty() && !text.endsWith(u'\n');
            ++at;
            continue;
        }
        if (pendingSpace) {
            text.append(u' ');
            pendingSpace = false;
        }
        if (c == u'&')
            text.append(characterReference(html, at));
        else {
            text.append(c);
            ++at;
        }
    }
    // Sound references name media files, which are not imported.
    static const QRegularExpression sound(QStringLiteral("\\[sound:[^\\]]*\\]"));
    text.remove(sound);
    text.replace(u'\u00A0', u' ');
    return text.trimmed();
}

} // namespace import
