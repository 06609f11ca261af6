#include "import/textdecoding.h"

#include <QStringDecoder>

#include <array>

namespace import {
namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five codes it
// leaves undefined keep their Latin-1 (control character) meaning, as the
// WHATWG encoding standard maps them.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

QString decodeWindows1252(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    // Malformed sequences become U+FFFD: a damaged character should not cost
    // the whole file.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

QString decodeText(const QByteArray &bytes, TextEncoding *used)
{
    auto report = [used](TextEncoding encoding) {
        if (used)
            *used = encoding;
    };
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) {
        report(TextEncoding::Utf8);
        return decodeWith(QStringConverter::Utf8, view.sliced(3));
    }
    if (view.startsWith("\xFF\xFE")) {
        report(TextEncoding::Utf16LE);
        return decodeWith(QStringConverter::Utf16LE, view.sliced(2));
    }
    if (view.startsWith("\xFE\xFF")) {
        report(TextEncoding::Utf16BE);
        return decodeWith(QStringConverter::Utf16BE, view.sliced(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) {
        report(TextEncoding::Utf8);
        return text;
    }
    report(TextEncoding::Windows1252);
    return decodeWindows1252(bytes);
}

} // namespace import
