#pragma once
// The package's registry file: reading it in the encoding it was written in,
// retargeting it to the user's library folder and Polyboard version, writing it
// back, and checking it before anything imports it.
#include <QByteArray>
#include <QString>

#include <optional>

namespace installer {

enum class RegEncoding { Utf16Le, Utf8 };

struct RegText
{
    QString text; // line breaks as "\n"; a byte-order mark stays as the first character
    RegEncoding encoding = RegEncoding::Utf16Le;
};

// UTF-16LE when the bytes start FF FE; else UTF-8 when they are valid UTF-8
// without NUL bytes; else UTF-16LE when they are valid UTF-16LE; else none.
std::optional<RegText> decode_reg_file(const QByteArray &bytes);

// The text in `encoding`, every line break written as CR LF.
QByteArray encode_reg_file(const RegText &text);

// "PolyBoard 7" and "Polyboard 7" become the chosen version, then
// "<RUTA_INSTALACION>" becomes the escaped library folder (so a library path
// that names "Polyboard 7" keeps it).
QString retarget_reg_text(const QString &text, const QString &dest_path, const QString &version);

struct RegCheck
{
    enum class Verdict { Allowed, Invalid, KeyNotAllowed };
    Verdict verdict = Verdict::Allowed;
    QString key; // the refused key, as written between the brackets
};

// The header is "Windows Registry Editor Version 5.00" or "REGEDIT4"; every key
// lies at or below HKEY_CURRENT_USER\Software\Boole & Partners\PolyBoard
// {version} (parts compared in any case; no empty, "." or ".." part) and none
// is a deletion "[-...]". Value lines are not interpreted.
RegCheck check_reg_text(const QString &text, const QString &version);

} // namespace installer
