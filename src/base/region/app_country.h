#pragma once
// The operating country and, through it, the currency symbol and the tax that
// prices and proposals show. A session choice wins over the stored country.
// Built for the GUI thread.
#include <QObject>
#include <QString>

#include <utility>
#include <vector>

// One row of the region table.
struct RegionConfig
{
    QString name; // as shown to the user
    QString currency; // symbol put before amounts
    QString taxLabel; // name of the sales tax
    double taxRate; // percent
};

// The 21 rows, in the order of every list built from them.
using CountryTable = std::vector<std::pair<QString, RegionConfig>>;
const CountryTable &COUNTRY_CONFIG();

// The process-wide announcer of a country change.
class GlobalRegionSignals : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalRegionSignals)
public:
    GlobalRegionSignals() = default;
signals:
    void region_changed(const QString &country_code);
};

// Class operations only; never instantiated.
class AppCountryManager
{
public:
    AppCountryManager() = delete;

    // The one signal object (named `signals` in the design; that word is a Qt keyword).
    static GlobalRegionSignals &region_signals();

    // The session country when one was chosen, else the stored `country`
    // ("PE" when absent), read afresh from the settings store at each call and
    // returned unchecked (a stored value that is not text in its JSON text form).
    static QString get_current_country();

    // The row of `country_code` (exact, upper case), else the "PE" row.
    static const RegionConfig &get_config_for(const QString &country_code);

    // Ignores a code the table does not hold. Otherwise sets the session
    // country, stores it with its currency and tax when `save_persistently`
    // (one locked cycle of the settings store), then emits region_changed,
    // also when the code is already current.
    static void set_country(const QString &country_code, bool save_persistently = false);

    // (code, "name (currency)") for every row, in table order.
    static std::vector<std::pair<QString, QString>> get_all_countries_list();
};

namespace region_testing {
// Forgets the session country, as at program start.
void reset_session_country();
} // namespace region_testing
