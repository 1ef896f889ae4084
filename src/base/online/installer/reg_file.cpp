/*
 * Turns the bytes of a registry file into text, adapts that text to a library folder and a
 * version, checks which keys it names, and turns it back into bytes. Decoding picks the encoding
 * and reduces every line break to "\n"; retargeting and checking work on that form, and encoding
 * brings back CR LF in the encoding that decoding recorded. The check has to see the retargeted
 * text, since before that step the keys may still name version 7. Nothing is kept between calls.
 */
#include "base/online/installer/reg_file.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include "base/online/installer/library_path.h"

namespace installer {

namespace {

// Qt's decoders replace what they cannot read; hasError() tells.
std::optional<QString> strict_decode(QStringConverter::Encoding encoding, const QByteArray &bytes)
{
    // ConvertInitialBom keeps a leading byte-order mark as U+FEFF instead of dropping it, so that
    // encode_reg_file can write it back.
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Whole code units, and every surrogate in its pair (Qt's decoder lets a lone one pass).
std::optional<QString> decode_utf16le(const QByteArray &bytes)
{
    // A UTF-16 code unit takes two bytes, so an odd count cannot be whole text.
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    std::optional<QString> text = strict_decode(QStringConverter::Utf16LE, bytes);
    if (!text)
        return std::nullopt;
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        // The pair D83D DE00 passes here and its second half is skipped; met alone, either half
        // falls to the next branch and the text is refused.
        if (c.isHighSurrogate() && i + 1 < text->size() && text->at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    return text;
}

QString unify_line_breaks(QString text)
{
    // CR LF goes first, so that it becomes one "\n"; replacing lone CRs first would turn each pair
    // into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

std::optional<RegText> decode_reg_file(const QByteArray &bytes)
{
    std::optional<QString> text;
    RegEncoding encoding = RegEncoding::Utf16Le;
    if (bytes.startsWith("\xFF\xFE")) {
        text = decode_utf16le(bytes);
    } else {
        // UTF-16LE text without a mark can also be valid UTF-8: "R" is 52 00. The NUL tells them
        // apart. Empty input has none and counts as empty UTF-8 text.
        if (!bytes.contains('\0'))
            text = strict_decode(QStringConverter::Utf8, bytes);
        if (text)
            encoding = RegEncoding::Utf8;
        else
            text = decode_utf16le(bytes);
    }
    if (!text)
        return std::nullopt;
    return RegText{unify_line_breaks(*text), encoding};
}

QByteArray encode_reg_file(const RegText &text)
{
    QString crlf = text.text;
    // Expects "\n" alone, as decode_reg_file leaves it; a "\r\n" in the text would come out as CR
    // CR LF.
    crlf.replace(u'\n', QLatin1String("\r\n"));
    // The text keeps its own byte-order mark (if any); the encoder adds none.
    QStringEncoder encoder(text.encoding == RegEncoding::Utf16Le ? QStringConverter::Utf16LE : QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless);
    return encoder.encode(crlf);
}

QString retarget_reg_text(const QString &text, const QString &dest_path, const QString &version)
{
    QString out = text;
    // The match is case-sensitive, so each spelling needs its own pass and keeps its capitals: for
    // version "8", "Polyboard 7" becomes "Polyboard 8".
    out.replace(QLatin1String("PolyBoard 7"), QStringLiteral("PolyBoard ") + version);
    out.replace(QLatin1String("Polyboard 7"), QStringLiteral("Polyboard ") + version);
    out.replace(QLatin1String("<RUTA_INSTALACION>"), escape_library_path(dest_path));
    return out;
}

namespace {

// Compares whole parts and not a text prefix: for version "8", a key under "PolyBoard 80" has a
// different fourth part and is refused. Parts below the fourth are not looked at.
bool allowed_key(const QString &key, const QString &version)
{
    const QStringList allowed = {QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("Software"),
                                 QStringLiteral("Boole & Partners"), QStringLiteral("PolyBoard ") + version};
    const QStringList parts = key.split(u'\\');
    if (parts.size() < allowed.size())
        return false;
    for (qsizetype i = 0; i < allowed.size(); ++i)
        if (parts[i].compare(allowed[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// A doubled or trailing backslash gives an empty part, and so does "[]", whose key is empty.
bool well_formed_key(const QString &key)
{
    for (const QString &part : key.split(u'\\'))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

} // namespace

RegCheck check_reg_text(const QString &text, const QString &version)
{
    RegCheck invalid{RegCheck::Verdict::Invalid, {}};
    QStringList lines = text.split(u'\n');
    QString header = lines.value(0);
    // Decoding leaves the mark in the text and trimmed() does not remove it, so the header would
    // not match with it in place.
    if (header.startsWith(QChar(0xFEFF)))
        header.remove(0, 1);
    header = header.trimmed();
    if (header != QLatin1String("Windows Registry Editor Version 5.00") && header != QLatin1String("REGEDIT4"))
        return invalid;
    if (text.contains(QChar(u'\0')))
        return invalid;
    // Every line that opens with "[" is a key, whatever came before it: a value
    // line never starts that way, and no continuation hides a key from this check.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(u'['))
            continue;
        if (!line.endsWith(u']'))
            return invalid;
        const QString key = line.mid(1, line.size() - 2);
        // Tested before the form of the key, so that a deletion is reported with its key even when
        // its path is malformed.
        if (key.startsWith(u'-'))
            return {RegCheck::Verdict::KeyNotAllowed, key};
        if (!well_formed_key(key))
            return invalid;
        if (!allowed_key(key, version))
            return {RegCheck::Verdict::KeyNotAllowed, key};
    }
    return {};
}

} // namespace installer
