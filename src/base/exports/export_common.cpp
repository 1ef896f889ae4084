/*
 * Prepares a piece list for the export writers: it sorts the pieces into named groups, turns field
 * values into text and builds file names and paths. Text read from a piece goes through
 * field_text() and value_text(), so grouping and special cuts see a value worded alike. Dropping
 * characters in safe_file_name_part() can make two group names equal, which
 * UniqueFileNames::claim() can then tell apart. Only a UniqueFileNames object remembers earlier
 * calls.
 */
#include "base/exports/export_common.h"

#include "base/core/json_big_integer.h"
#include "base/core/numbers.h"

#include <map>

namespace exports {
namespace {

// The map only finds a name's position in `groups`; the vector keeps the order of first
// appearance. Names are compared exactly after trimming, so "Roble" and "roble" form two groups,
// and a piece that spells out the fallback joins the unnamed ones.
std::vector<PieceGroup> group_by(const PieceDicts &pieces, const char *key, const QString &fallback)
{
    std::vector<PieceGroup> groups;
    std::map<QString, size_t> index;
    for (const Json &piece : pieces) {
        QString name = field_text(piece, key).trimmed();
        if (name.isEmpty())
            name = fallback;
        // groups.size() is the position the push_back below will fill, so the map and the vector
        // must grow together.
        auto [it, added] = index.try_emplace(name, groups.size());
        if (added)
            groups.push_back(PieceGroup{name, {}});
        groups[it->second].pieces.push_back(&piece);
    }
    return groups;
}

bool is_blank(char32_t c)
{
    return c == U' ';
}

} // namespace

SizeKeys size_keys(const QString &export_mode)
{
    if (export_mode == QStringLiteral("netas"))
        return {true, "l_corte", "a_corte"};
    return {false, "l", "a"};
}

std::vector<PieceGroup> group_by_material(const PieceDicts &pieces)
{
    return group_by(pieces, "mat", QStringLiteral("Sin Material"));
}

std::vector<PieceGroup> group_by_module(const PieceDicts &pieces)
{
    return group_by(pieces, "mueble", QStringLiteral("Piezas Sueltas"));
}

QString safe_file_name_part(const QString &group_name)
{
    std::u32string kept;
    // Walks whole code points, so a letter stored as a surrogate pair is judged as one character
    // and not as two halves.
    for (char32_t c : group_name.toStdU32String()) {
        if (QChar::isLetterOrNumber(c) || c == U' ' || c == U'.' || c == U'-' || c == U'+')
            kept.push_back(c);
    }
    size_t begin = 0, end = kept.size();
    while (begin < end && is_blank(kept[begin]))
        ++begin;
    while (end > begin && is_blank(kept[end - 1]))
        --end;
    return QString::fromStdU32String(kept.substr(begin, end - begin));
}

QString UniqueFileNames::claim(const QString &stem, const QString &ext)
{
    QString candidate = stem + ext;
    // Numbered candidates are checked too: after "A.pdf" and "A (2).pdf", another "a.pdf" becomes
    // "a (3).pdf".
    for (int n = 2; m_taken.contains(candidate.toCaseFolded()); ++n)
        candidate = stem + QStringLiteral(" (") + QString::number(n) + QStringLiteral(")") + ext;
    m_taken.append(candidate.toCaseFolded());
    return candidate;
}

QString special_cut_text(const Json &piece)
{
    QString corte = field_text(piece, "corte");
    const QString id = field_text(piece, "id_mecanizado");
    if (id.isEmpty())
        return corte;
    const QString bare = QStringLiteral("[") + id + QStringLiteral("]");
    const QString text = QString(bare + QStringLiteral(" ") + corte).trimmed();
    // With id "7" and an empty corte the trimmed text is just "[7]", which equals `bare` and gives
    // "[7] Ver Plano".
    return text == bare ? bare + QStringLiteral(" Ver Plano") : text;
}

QString value_text(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string: return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::number_integer: return QString::number(value.get<long long>());
    case Json::value_t::number_unsigned: return QString::number(value.get<unsigned long long>());
    case Json::value_t::number_float: return numbers::python_float_str(value.get<double>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case Json::value_t::null:
    case Json::value_t::discarded: return QString();
    default: return json_message_text(value);
    }
}

QString field_text(const Json &object, const char *key)
{
    if (!object.is_object())
        return QString();
    const auto it = object.find(key);
    return it == object.end() ? QString() : value_text(*it);
}

int char_count(const QString &text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A low surrogate right after a high one belongs to a character already counted; a stray
        // half counts as one.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++n;
    }
    return n;
}

PathParts split_output_path(const QString &path)
{
    // Without a separator this is -1, so the folder stays empty and mid(0) below takes the whole
    // path as the name.
    const qsizetype sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    PathParts parts;
    parts.folder = sep >= 0 ? path.left(sep) : QString();
    if (sep == 0)
        parts.folder = path.left(1); // a file right under the root keeps its root
    const QString name = path.mid(sep + 1);
    qsizetype lead = 0;
    while (lead < name.size() && name.at(lead) == QLatin1Char('.'))
        ++lead;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The last dot must come after the leading ones: "a.b.pdf" gives "a.b" and ".pdf", while
    // ".pdf" has its only dot at 0, before lead 1, and stays a bare name.
    if (dot >= lead && lead < name.size()) {
        parts.base_name = name.left(dot);
        parts.ext = name.mid(dot);
    } else {
        parts.base_name = name;
    }
    return parts;
}

QString join_path(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

} // namespace exports
