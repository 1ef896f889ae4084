/*
 * Resolves the operating country and maps its code to a currency, tax label and tax rate. A lookup
 * takes the session choice first, then the stored country, then the default code. A change passes
 * through set_country, which checks the code against the table, updates the session, optionally
 * saves, and announces the change last. The session country is shared state behind a mutex, while
 * the table is built once and stays constant.
 */
#include "base/region/app_country.h"

#include "base/settings/python_json.h"
#include "base/settings/settings_store.h"

#include <mutex>
#include <optional>

namespace {

// Guards only g_session_country. It is released before the settings store is used or the signal is
// emitted.
std::mutex g_session_mutex;
// Empty until set_country accepts a code, and again after reset_session_country.
std::optional<QString> g_session_country;

// This code must keep its row in the table: get_config_for dereferences the result of looking it
// up without a check.
const QString kDefaultCountry = QStringLiteral("PE");

} // namespace

const CountryTable &COUNTRY_CONFIG()
{
    // Built on the first call and constant afterwards, so pointers and references to its rows stay
    // valid while the program runs. Rates are percentages: 11.5 means 11.5 %, not a fraction.
    static const CountryTable table = {
        {QStringLiteral("AR"), {QStringLiteral("Argentina"), QStringLiteral("$"), QStringLiteral("IVA"), 21.0}},
        {QStringLiteral("BO"), {QStringLiteral("Bolivia"), QStringLiteral("Bs."), QStringLiteral("IVA"), 13.0}},
        {QStringLiteral("CL"), {QStringLiteral("Chile"), QStringLiteral("$"), QStringLiteral("IVA"), 19.0}},
        {QStringLiteral("CO"), {QStringLiteral("Colombia"), QStringLiteral("$"), QStringLiteral("IVA"), 19.0}},
        {QStringLiteral("CR"), {QStringLiteral("Costa Rica"), QStringLiteral("₡"), QStringLiteral("IVA"), 13.0}},
        {QStringLiteral("CU"), {QStringLiteral("Cuba"), QStringLiteral("₱"), QStringLiteral("IVA"), 0.0}},
        {QStringLiteral("DO"),
         {QStringLiteral("República Dominicana"), QStringLiteral("RD$"), QStringLiteral("ITBIS"), 18.0}},
        {QStringLiteral("EC"), {QStringLiteral("Ecuador"), QStringLiteral("$"), QStringLiteral("IVA"), 15.0}},
        {QStringLiteral("SV"), {QStringLiteral("El Salvador"), QStringLiteral("$"), QStringLiteral("IVA"), 13.0}},
        {QStringLiteral("ES"), {QStringLiteral("España"), QStringLiteral("€"), QStringLiteral("IVA"), 21.0}},
        {QStringLiteral("GT"), {QStringLiteral("Guatemala"), QStringLiteral("Q"), QStringLiteral("IVA"), 12.0}},
        {QStringLiteral("HN"), {QStringLiteral("Honduras"), QStringLiteral("L"), QStringLiteral("ISV"), 15.0}},
        {QStringLiteral("MX"), {QStringLiteral("México"), QStringLiteral("$"), QStringLiteral("IVA"), 16.0}},
        {QStringLiteral("NI"), {QStringLiteral("Nicaragua"), QStringLiteral("C$"), QStringLiteral("IVA"), 15.0}},
        {QStringLiteral("PA"), {QStringLiteral("Panamá"), QStringLiteral("B/."), QStringLiteral("ITBMS"), 7.0}},
        {QStringLiteral("PY"), {QStringLiteral("Paraguay"), QStringLiteral("₲"), QStringLiteral("IVA"), 10.0}},
        {QStringLiteral("PE"), {QStringLiteral("Perú"), QStringLiteral("S/"), QStringLiteral("IGV"), 18.0}},
        {QStringLiteral("PR"), {QStringLiteral("Puerto Rico"), QStringLiteral("$"), QStringLiteral("IVU"), 11.5}},
        {QStringLiteral("UY"), {QStringLiteral("Uruguay"), QStringLiteral("$U"), QStringLiteral("IVA"), 22.0}},
        {QStringLiteral("VE"), {QStringLiteral("Venezuela"), QStringLiteral("Bs."), QStringLiteral("IVA"), 16.0}},
        {QStringLiteral("US"), {QStringLiteral("Estados Unidos"), QStringLiteral("$"), QStringLiteral("TAX"), 7.0}},
    };
    return table;
}

namespace {

const RegionConfig *find_row(const QString &code)
{
    // Compares codes exactly, so "pe" finds nothing even though "PE" has a row.
    for (const auto &[key, row] : COUNTRY_CONFIG())
        if (key == code)
            return &row;
    return nullptr;
}

} // namespace

GlobalRegionSignals &AppCountryManager::region_signals()
{
    static GlobalRegionSignals instance;
    return instance;
}

QString AppCountryManager::get_current_country()
{
    {
        // The inner scope returns a copy made under the lock, and frees the lock before the store
        // is read.
        std::lock_guard guard(g_session_mutex);
        if (g_session_country && !g_session_country->isEmpty())
            return *g_session_country;
    }
    const Json data = load_local_data();
    const auto it = data.find("country");
    // Only a missing key gives the default here. A stored empty or unknown text is returned
    // unchanged, and get_config_for then falls back to the default row.
    if (it == data.end())
        return kDefaultCountry;
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Unchecked, as stored: a value of another kind comes back in its JSON text
    // form, which no table row holds, so the lookups fall back to "PE".
    const auto text = pyjson::dump_canonical(*it);
    // A stored number 5 comes back as "5". If the value can't be dumped the result is empty, which
    // also leads to the default row.
    return text ? QString::fromStdString(text.value()) : QString();
}

const RegionConfig &AppCountryManager::get_config_for(const QString &country_code)
{
    if (const RegionConfig *row = find_row(country_code))
        return *row;
    return *find_row(kDefaultCountry);
}

void AppCountryManager::set_country(const QString &country_code, bool save_persistently)
{
    // Looked up before anything changes, so an unknown code leaves the session, the store and the
    // listeners untouched. The pointer refers to the constant table and remains valid through the
    // save.
    const RegionConfig *config = find_row(country_code);
    if (!config)
        return;
    {
        // The session is set before the signal, so a slot that asks for the current country gets
        // the new one. The lock must end with this block: a directly connected slot calling
        // get_current_country would otherwise lock the same mutex again on this thread.
        std::lock_guard guard(g_session_mutex);
        g_session_country = country_code;
    }
    if (save_persistently) {
        // A failed save is logged by the store; the session country still holds.
        modify_local_data([&](Json &data) {
            // The country and its three derived values are written in one modification so they
            // stay consistent. For "MX" that stores "$", "IVA" and 16.0 beside the code.
            data["country"] = country_code.toStdString();
            data["currencySymbol"] = config->currency.toStdString();
            data["taxLabel"] = config->taxLabel.toStdString();
            data["taxRate"] = config->taxRate;
        });
    }
    // Comes after the save, so a slot that reads the settings store finds the new values when
    // saving was requested and succeeded.
    emit region_signals().region_changed(country_code);
}

std::vector<std::pair<QString, QString>> AppCountryManager::get_all_countries_list()
{
    std::vector<std::pair<QString, QString>> list;
    list.reserve(COUNTRY_CONFIG().size());
    // Pairs the code, which set_country accepts, with the text to display: "PE" goes with "Perú
    // (S/)".
    for (const auto &[code, row] : COUNTRY_CONFIG())
        list.emplace_back(code, row.name + QStringLiteral(" (") + row.currency + QStringLiteral(")"));
    return list;
}

namespace region_testing {

void reset_session_country()
{
    // Clears the session choice only. The stored country is untouched and no region_changed is
    // emitted, so listeners keep what they last received.
    std::lock_guard guard(g_session_mutex);
    g_session_country.reset();
}

} // namespace region_testing
