/*
 * Supplies injectable time sources, proposal numbers, row ids and value conversions for proposal
 * rows. Row ids start from the clock's seconds, and free_id moves a candidate past ids already in
 * use, relying on the exact comparison in id_matches. The to_variant and from_variant pair carries
 * nested data between Json and QVariant by recursion. The amount readers return an empty optional
 * for input they can't read, so a caller can tell that from a real zero. The two clocks are the
 * only changeable shared state, and one mutex guards them.
 */
#include "base/proposal/proposal_values.h"

#include "base/core/numbers.h"
#include "base/settings/logger.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <mutex>

namespace proposal {
namespace {

// Held while an injected clock runs, not just while it is swapped. The mutex isn't recursive, so
// an injected function must not call set_clock, set_today, now_seconds or today itself.
std::mutex g_clock_mutex;
MicrosClock g_clock;
TodayClock g_today;

} // namespace

void set_today(TodayClock today)
{
    std::lock_guard lock(g_clock_mutex);
    g_today = std::move(today);
}

QDate today()
{
    std::lock_guard lock(g_clock_mutex);
    return g_today ? g_today() : QDate::currentDate();
}

QString proposal_number(int year, qint64 sequence)
{
    // The width of 3 is a minimum: 7 gives "007", while 1234 keeps its four digits.
    return QStringLiteral("PRJ-%1-%2").arg(year).arg(sequence, 3, 10, QLatin1Char('0'));
}

std::optional<qint64> proposal_sequence(const QString &number)
{
    // At most 15 digits are accepted, which keeps the value well inside qint64, so the conversion
    // below can't overflow. "PRJ-2026-084" gives 84; the year is checked for shape but not
    // returned.
    static const QRegularExpression form(QStringLiteral("^PRJ-\\d{4}-(\\d{1,15})$"));
    const QRegularExpressionMatch match = form.match(number.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

void set_clock(MicrosClock clock)
{
    std::lock_guard lock(g_clock_mutex);
    g_clock = std::move(clock);
}

double now_seconds()
{
    qint64 us = 0;
    {
        std::lock_guard lock(g_clock_mutex);
        // The system clock has only millisecond steps here, so two rows made in the same
        // millisecond get equal values; free_id is what separates them.
        us = g_clock ? g_clock() : QDateTime::currentMSecsSinceEpoch() * 1000;
    }
    return double(us) / 1e6;
}

bool id_matches(const Json &row, double id)
{
    if (!row.is_object())
        return false;
    const auto it = row.find("id");
    // The type test must come before get<double>(), which throws on a value that is neither a
    // number nor a boolean.
    return it != row.end() && it->is_number() && it->get<double>() == id;
}

double free_id(const Json &rows, double candidate)
{
    auto taken = [&rows](double id) {
        if (!rows.is_array())
            return false;
        for (const Json &row : rows) {
            if (id_matches(row, id))
                return true;
        }
        return false;
    };
    // Each step scans the rows again because they need no order. With ids 10.0 and 10.000001
    // taken, a candidate of 10.0 moves two steps. Present-day epoch seconds leave a double enough
    // precision for a 1e-6 step to change the value.
    while (taken(candidate))
        candidate += 1e-6;
    return candidate;
}

QVariant to_variant(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), to_variant(it.value()));
        return map;
    }
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const Json &item : value)
            list.push_back(to_variant(item));
        return list;
    }
    case Json::value_t::string: return QString::fromStdString(value.get<std::string>());
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return qint64(value.get<std::int64_t>());
    // The JSON parser stores non-negative integers as unsigned, so a parsed 5 reaches the view as
    // the double 5.0 while -5 becomes a qint64. Passed back through from_variant, that 5.0 is a
    // floating-point Json number.
    case Json::value_t::number_unsigned: return double(value.get<std::uint64_t>());
    case Json::value_t::number_float: return value.get<double>();
    default: return {};
    }
}

Json from_variant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QVariantMap: {
        Json out = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            out[it.key().toStdString()] = from_variant(it.value());
        return out;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json out = Json::array();
        for (const QVariant &item : value.toList())
            out.push_back(from_variant(item));
        return out;
    }
    default:
        // Other types are tried by what they convert to. One that converts to text skips both
        // container branches and is stored as its text.
        if (value.canConvert<QVariantList>() && !value.canConvert<QString>()) {
            Json out = Json::array();
            for (const QVariant &item : value.value<QVariantList>())
                out.push_back(from_variant(item));
            return out;
        }
        // Rewrapping as a real QVariantMap makes the recursive call land in the map case above, so
        // it doesn't return to this branch.
        if (value.canConvert<QVariantMap>() && !value.canConvert<QString>())
            return from_variant(QVariant(value.value<QVariantMap>()));
        return value.toString().toStdString();
    }
}

std::optional<double> read_investment(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    case QMetaType::QString: return numbers::parse_amount(value.toString());
    // A boolean ends here too, so true is not read as an investment of 1.
    default: return std::nullopt;
    }
}

std::optional<double> read_amount(const Json &value)
{
    // Stays empty for null, booleans, arrays and objects, which therefore give no amount rather
    // than zero.
    std::optional<double> v;
    if (value.is_number())
        v = value.get<double>();
    else if (value.is_string())
        v = numbers::parse_float(std::string_view(value.get_ref<const std::string &>()));
    if (v && !std::isfinite(*v))
        return std::nullopt; // also a text such as "1e999", which overflows
    return v;
}

QString text_or(const Json &object, const char *key, const QString &fallback)
{
    if (!object.is_object())
        return fallback;
    const auto it = object.find(key);
    // Only a missing or non-text value takes the fallback; an empty text that is present is
    // returned as it is.
    if (it == object.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

void log_invalid(const QString &key)
{
    vdlog::warning(QStringLiteral("Valor no válido en la propuesta: ") + key);
}

} // namespace proposal
