/*
 * Turns one JSON value into display text by its stored type, with strings unquoted and the types
 * not listed, such as arrays and objects, passed to json_message_text.
 */
#include "gui/mainwindow/piece_row.h"

#include "base/core/json_big_integer.h"
#include "base/core/numbers.h"

QString piece_value_text(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string: {
        const std::string &s = value.get_ref<const std::string &>();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    case Json::value_t::number_integer: return QString::number(value.get<qint64>());
    // Kept apart from the signed case, so a value above 9223372036854775807 does not turn
    // negative.
    case Json::value_t::number_unsigned: return QString::number(value.get<quint64>());
    case Json::value_t::number_float: return QString::fromStdString(numbers::python_float_repr(value.get<double>()));
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case Json::value_t::null: return QString();
    default: return json_message_text(value);
    }
}
