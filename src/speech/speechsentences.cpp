#include "speech/speechsentences.h"

namespace speech {

namespace {

bool endsSentence(QChar c)
{
    return c == u'.' || c == u'!' || c == u'?' || c == u'\u2026' || c == u'\u3002'
        || c == u'\uFF01' || c == u'\uFF1F';
}

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

// Where a piece that may not pass `limit` is best cut: after a comma or
// semicolon, else after a blank, else at the limit. Never inside a pair of
// surrogates.
qsizetype cutBefore(QStringView text, qsizetype from, qsizetype limit)
{
    for (qsizetype i = limit; i > from + 1; --i) {
        const QChar c = text.at(i - 1);
        if (c == u',' || c == u';' || c == u':')
            return i;
    }
    for (qsizetype i = limit; i > from + 1; --i) {
        if (text.at(i - 1).isSpace())
            return i;
    }
    if (limit < text.size() && text.at(limit).isLowSurrogate() && limit - 1 > from)
        return limit - 1;
    return limit;
}

} // namespace

QList<TextPiece> splitSentences(QStringView text, qsizetype maxLength)
{
    Q_ASSERT(maxLength > 1);
    QList<TextPiece> pieces;
    qsizetype start = 0;
    const auto add = [&](qsizetype end) {
        pieces.append(TextPiece{start, end - start});
        start = end;
    };
    qsizetype i = 0;
    while (i < text.size()) {
        if (i - start >= maxLength) {
            add(cutBefore(text, start, i));
            continue;
        }
        const QChar c = text.at(i);
        ++i;
        if (isBreak(c)) {
            add(i);
        } else if (endsSentence(c)) {
            // Closing marks and quotes stay with their sentence; a full stop
            // inside a word ("e.g", "3.5") does not end one.
            while (i < text.size() && i - start < maxLength && (endsSentence(text.at(i)) || text.at(i) == u'"'
                                       || text.at(i) == u'\'' || text.at(i) == u')'
                                       || text.at(i) == u'\u201D' || text.at(i) == u'\u2019'))
                ++i;
            if (i >= text.size() || text.at(i).isSpace())
                add(i);
        }
    }
    if (start < text.size())
        add(text.size());
    return pieces;
}

} // namespace speech
