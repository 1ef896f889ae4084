#pragma once
// What the proposal models share: the creation-time clock of row ids, the
// conversions between the Json rows and the values the QML view sees, and
// the readings of amounts typed by the user or found in a stored record.
#include "base/core/json.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace proposal {

// Microseconds since the Unix epoch. Injectable so that tests see fixed ids.
using MicrosClock = std::function<qint64()>;
void set_clock(MicrosClock clock); // empty: the system clock
double now_seconds(); // the clock, in seconds with its fraction

// Today's date for a new proposal's dates. Injectable so that tests see a fixed day.
using TodayClock = std::function<QDate()>;
void set_today(TodayClock today); // empty: the system's local date
QDate today();

// The number a stored record without "numero" prints, as the program always did.
inline constexpr const char *kLegacyProposalNumber = "PRJ-2026-084";

// "PRJ-<year>-<NNN>", at least three digits ("PRJ-2026-001").
QString proposal_number(int year, qint64 sequence);
// The sequence of a number in that form (its last digits); nothing for another text.
std::optional<qint64> proposal_sequence(const QString &number);

// `candidate`, or the first value above it in steps of 1e-6 s that no entry
// of `rows` carries as its "id".
double free_id(const Json &rows, double candidate);

// Exact equality of a row's numeric "id" with `id`; a non-number id matches nothing.
bool id_matches(const Json &row, double id);

// Json <-> QVariant for the view: maps and lists recursively, numbers as
// doubles (integers as qint64), null as an invalid QVariant.
QVariant to_variant(const Json &value);
Json from_variant(const QVariant &value);

// An investment as the user types it: a finite number as it is, a text as
// numbers::parse_amount reads it; nothing for anything else (the caller
// keeps the previous amount and says so).
std::optional<double> read_investment(const QVariant &value);

// An amount as the PDF, the totals and the saved-module list read it: a
// finite number as it is, a text holding a decimal number written with a
// point (blanks around it allowed) whose value is finite; nothing else reads
// (nullopt).
std::optional<double> read_amount(const Json &value);

// The text of a Json value for a field the program expects as text.
QString text_or(const Json &object, const char *key, const QString &fallback);

// Logs "Valor no válido en la propuesta: " + key.
void log_invalid(const QString &key);

} // namespace proposal
