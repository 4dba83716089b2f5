#include "document/code_page.h"

#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

namespace lasmira {

namespace {

QStringEncoder makeEncoder() {
#ifdef _WIN32
    return QStringEncoder(QStringConverter::System);
#else
    QStringEncoder e("GB18030");
    if (e.isValid()) return e;
    return QStringEncoder(QStringConverter::Utf8);  // Qt built without ICU
#endif
}

QStringDecoder makeDecoder() {
#ifdef _WIN32
    return QStringDecoder(QStringConverter::System);
#else
    QStringDecoder d("GB18030");
    if (d.isValid()) return d;
    return QStringDecoder(QStringConverter::Utf8);
#endif
}

QString fromUtf8(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string toStd(const QByteArray& b) {
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace

std::string toSystemCodePage(std::string_view utf8) {
    QStringEncoder enc = makeEncoder();
    return toStd(enc.encode(fromUtf8(utf8)));
}

std::string fromSystemCodePage(std::string_view bytes) {
    QStringDecoder dec = makeDecoder();
    // The decoder holds a sequence cut off at the end back for text that
    // would follow, and drops it when none does. A NUL byte after the text
    // ends it: NUL continues no sequence, so a cut-off one reads as U+FFFD
    // like any other that does not decode, and the NUL as itself.
    QByteArray text(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.append('\0');
    QString s = dec.decode(text);
    if (!s.isEmpty() && s.back() == QChar(u'\0')) s.chop(1);
    return s.toStdString();
}

std::string toFixedCodePageField(std::string_view utf8, std::size_t width) {
    const QString text = fromUtf8(utf8);
    std::string out;
    // Encode one code point at a time so a double-byte character that would
    // straddle the end is left out whole.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len =
            (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ? 2
                : 1;
        QStringEncoder enc = makeEncoder();
        const QByteArray b = enc.encode(QStringView(text).mid(i, len));
        if (out.size() + static_cast<std::size_t>(b.size()) > width) break;
        out += toStd(b);
        i += len;
    }
    out.resize(width, ' ');
    return out;
}

std::string fromFixedCodePageField(std::string_view bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == ' ' || bytes[end - 1] == '\0')) --end;
    return fromSystemCodePage(bytes.substr(0, end));
}

}  // namespace lasmira
