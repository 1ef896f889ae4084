#pragma once
// The two records of the maker's service read at start-up and on demand
// (version.json, comunicados.json) and the schedule of the start-up checks.
// Plain functions on values; no I/O.
#include "base/core/json.h"
#include "base/core/result.h"

#include <QDate>
#include <QString>

namespace online {

// version.json, read with its defaults.
struct VersionRecord
{
    QString version; // "version", "2.1.0" when absent
    QString changelog; // "changelog": empty when absent or null, else its text (a number or
        // a list in its JSON text)
    QString url_descarga; // "url_descarga", empty when absent or not a text
    int comparison = 0; // compare_versions(version, APP_VERSION)
};

// Fails (with the reason) when `record` is not an object, or its "version" is
// not a text that compare_versions can read.
Result<VersionRecord> read_version_record(const Json &record);

// The text under `key` of an object; `fallback` when the key is missing or its
// value is not a text (an empty text stays empty).
QString record_text(const Json &record, const char *key, const QString &fallback = QString());

// An announcement id that counts: present and not empty, 0, null or false.
bool announcement_id_present(const Json &announcement);

// Whether a start-up check is due today: the stored value is not a "yyyy-MM-dd"
// date (anything else, a missing key included), or it lies `days` or more days
// before `today`. A date after today is due `days` days after that date.
bool check_is_due(const Json &stored, const QDate &today, int days);

// `today` as the store keeps it: "yyyy-MM-dd".
std::string store_date(const QDate &today);

} // namespace online
