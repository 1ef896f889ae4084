/*
 * Interprets the service's JSON records and works out when a dated check falls due. The type of a
 * value is tested before it is taken, so an unexpected shape ends in a fallback, a JSON rendering
 * or a failure and not in a type exception. store_date writes the form that check_is_due reads
 * back, and a stored value in another form makes the check due. The current day is passed in, so
 * results depend only on the arguments.
 */
#include "base/online/service_records.h"

#include "base/paths/version.h"

#include <QRegularExpression>

namespace online {

QString record_text(const Json &record, const char *key, const QString &fallback)
{
    if (!record.is_object())
        return fallback;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

namespace {

// A value as the update question shows it: a text as it is, null as nothing,
// anything else (a number, a list of lines) in its JSON text.
QString shown_text(const Json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // The replace handler swaps invalid UTF-8 for a substitute character, where the default one
    // would throw. The indent of -1 keeps a list on one line.
    return QString::fromStdString(it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

Result<VersionRecord> read_version_record(const Json &record)
{
    if (!record.is_object())
        return Result<VersionRecord>::failure(QStringLiteral("la respuesta no es un objeto JSON"));
    VersionRecord read;
    const auto it = record.find("version");
    // Absent and wrong are kept apart: a missing version gets the default, while a number or null
    // makes the whole record fail.
    if (it == record.end()) {
        read.version = QStringLiteral("2.1.0");
    } else if (it->is_string()) {
        read.version = QString::fromStdString(it->get<std::string>());
    } else {
        return Result<VersionRecord>::failure(QStringLiteral("la versión no es un texto: ")
                                              + shown_text(record, "version"));
    }
    const Result<int> comparison = compare_versions(read.version, QString(APP_VERSION));
    if (!comparison)
        return Result<VersionRecord>::failure(comparison.error());
    read.comparison = comparison.value();
    read.changelog = shown_text(record, "changelog");
    read.url_descarga = record_text(record, "url_descarga");
    return read;
}

bool announcement_id_present(const Json &announcement)
{
    if (!announcement.is_object())
        return false;
    const auto it = announcement.find("id");
    if (it == announcement.end())
        return false;
    // Texts are judged by length alone, so "0" and "false" count as ids although the number 0 and
    // the value false do not. Signed and unsigned integers are separate types in the JSON library,
    // and each is read in its own width.
    switch (it->type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return it->get<bool>();
    case Json::value_t::number_integer: return it->get<std::int64_t>() != 0;
    case Json::value_t::number_unsigned: return it->get<std::uint64_t>() != 0;
    case Json::value_t::number_float: return it->get<double>() != 0.0;
    case Json::value_t::string: return !it->get_ref<const std::string &>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !it->empty();
    default: return true;
    }
}

bool check_is_due(const Json &stored, const QDate &today, int days)
{
    if (!stored.is_string())
        return true;
    // Strict: four-digit year, two-digit month and day, nothing around them.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QString text = QString::fromStdString(stored.get<std::string>());
    if (!shape.match(text).hasMatch())
        return true;
    // The pattern checks only the shape: "2024-02-30" passes it, and the validity test then turns
    // it away.
    const QDate last = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!last.isValid())
        return true;
    // With 7 days and a stored 2024-03-01, the 7th of March gives 6 and is not due; the 8th gives
    // 7 and is. A stored date after today gives a negative count.
    return last.daysTo(today) >= days;
}

std::string store_date(const QDate &today)
{
    // An invalid date gives an empty text, which check_is_due later takes as due.
    return today.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}

} // namespace online
