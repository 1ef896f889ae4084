/*
 * Holds the proposal being edited and hands out a finished record when its PDF is asked for. Its
 * fields start from the settings and the region's defaults, or are replaced by a saved project;
 * the area and bank rows live in two child models. Setters store a value and signal it, and
 * whatever changes the investment or the tax goes through one recalculation of the totals. A new
 * proposal carries a suggested number that is claimed in the settings only on the first PDF
 * request, so the number must be issued before the record is built. Outside data is checked on the
 * way in: a wrongly typed value is logged and dropped without stopping the load.
 */
#include "base/proposal/proposal_model.h"

#include "base/proposal/proposal_values.h"
#include "base/region/app_country.h"
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace proposal;

namespace {

// Used when the settings hold no usable notes. Notes saved as an empty text stay empty.
const QString kDefaultNotes = QStringLiteral("Condiciones Comerciales:\n"
                                             "• 50% de inicial a la firma del contrato y planos.\n"
                                             "• 40% al inicio de la instalación.\n"
                                             "• 10% a la conformidad de entrega.");

// A settings value of the expected kind, else the fallback (a wrongly typed
// value is logged and counts as missing).
QString stored_text(const Json &settings, const char *key, const QString &fallback)
{
    // Presence decides, not content: a key saved as "" returns "", and the fallback is for a
    // missing or wrongly typed one.
    const auto it = settings.find(key);
    if (it == settings.end())
        return fallback;
    if (!it->is_string()) {
        log_invalid(QString::fromLatin1(key));
        return fallback;
    }
    return QString::fromStdString(it->get<std::string>());
}

// Strict about the kind: a 0 or 1 in the settings isn't read as a switch but logged and replaced
// by the fallback.
bool stored_bool(const Json &settings, const char *key, bool fallback)
{
    const auto it = settings.find(key);
    if (it == settings.end())
        return fallback;
    if (!it->is_boolean()) {
        log_invalid(QString::fromLatin1(key));
        return fallback;
    }
    return it->get<bool>();
}

constexpr const char *kLastNumberKey = "lastProposalNumber";

// The sequence of the last proposal number issued, 0 before the first.
qint64 last_issued_number(const Json &settings)
{
    const auto it = settings.find(kLastNumberKey);
    if (it == settings.end())
        return 0;
    // The kind is tested first, because the conversions after it need a number. The upper bound
    // also leaves room for the callers to add 1 without overflow. A rejected value counts as 0, so
    // the next proposal would get sequence 1.
    if (!it->is_number_integer() || it->get<qint64>() < 0 || it->get<qint64>() > 999'999'999'999LL) {
        log_invalid(QString::fromLatin1(kLastNumberKey));
        return 0;
    }
    return it->get<qint64>();
}

// The number a new proposal takes: one above the last issued, in today's year.
QString next_number(const Json &settings)
{
    // This only reads: the settings don't change until issue_number, so several drafts may show
    // the same number for a while. The sequence carries on across years: after 41, the first
    // proposal of a new year takes 42 with that year.
    return proposal_number(today().year(), last_issued_number(settings) + 1);
}

double stored_number(const Json &settings, const char *key, double fallback)
{
    const auto it = settings.find(key);
    if (it == settings.end())
        return fallback;
    // Whole numbers pass as well, so a rate saved as 18 reads as 18.0.
    if (!it->is_number()) {
        log_invalid(QString::fromLatin1(key));
        return fallback;
    }
    return it->get<double>();
}

// The rows of an outside list: a non-list reads as empty and a non-map entry
// is dropped, each logged under `key`. An area's "specs" gets the same rule.
Json checked_rows(const Json *value, const char *key, bool areas)
{
    Json rows = Json::array();
    // A null pointer is how callers say that the key is missing; that is normal and gives an empty
    // list without a log entry.
    if (!value)
        return rows;
    if (!value->is_array()) {
        log_invalid(QString::fromLatin1(key));
        return rows;
    }
    for (const Json &entry : *value) {
        if (!entry.is_object()) {
            log_invalid(QString::fromLatin1(key));
            continue;
        }
        // Works on a copy, so the caller's data stays as it was. From a list with a map, a 5 and
        // another map, the two maps come back in order and one entry is logged.
        Json row = entry;
        if (areas) {
            // An area without specs is left without them; the key isn't added. The nested call
            // passes false, so the check goes one level down and no further. It matters for
            // printing, since the PDF's area blocks throw on a spec that isn't a map.
            const auto specs = row.find("specs");
            if (specs != row.end())
                *specs = checked_rows(&*specs, "specs", false);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

QString mime_for(const QString &path)
{
    // The suffix is what follows the last dot, in lower case, so "LOGO.JPG" gives image/jpeg. An
    // unknown or missing suffix falls back to PNG, which does no harm in the PDF, where the logo
    // is decoded from its bytes and not by this type.
    const QString ext = QFileInfo(path).suffix().toLower();
    static const QHash<QString, QString> table = {
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("svg"), QStringLiteral("image/svg+xml")},
        {QStringLiteral("ico"), QStringLiteral("image/x-icon")},
    };
    return table.value(ext, QStringLiteral("image/png"));
}

} // namespace

ProposalModel::ProposalModel(QObject *parent)
    : QObject(parent), _areas_model(new AreaModel(this)), _banks_model(new BankModel(this))
{
    // Connected before any rows are loaded, so that no change of an investment is missed by the
    // totals.
    connect(_areas_model, &AreaModel::investmentChanged, this, &ProposalModel::_calculate_totals);
    Json settings = load_local_data();
    // Settings that aren't a map are treated as empty, which makes every lookup below take its
    // default.
    if (!settings.is_object())
        settings = Json::object();
    fill_from_settings(settings);
    // Comes after the fields are filled: the values saved in the settings are in place first, and
    // only a later change of region replaces them.
    connect(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed, this,
            &ProposalModel::_on_global_region_changed);
    restore_banks(settings);
}

// Assigns the fields directly, with no signals and no new totals. The constructor can do without
// the signals, and start_afresh sends them itself afterwards. The rows of areas and banks aren't
// touched here.
void ProposalModel::fill_from_settings(const Json &settings)
{
    _companyName = stored_text(settings, "companyName", QStringLiteral("Talleres Velfor"));
    _companyId = stored_text(settings, "companyId", QStringLiteral("RUC: 20123456789"));
    _companyContact = stored_text(settings, "companyContact", QStringLiteral("contacto@talleresvelfor.pe"));
    _logoBase64 = stored_text(settings, "logoBase64", QString());
    _clientName = QStringLiteral("Familia Orvanes");
    _clientEmail = QStringLiteral("familia.orvanes@correo.pe");
    _projectName = QStringLiteral("Diseño e Implementación de Cocina Integral");
    // A new proposal is dated today, valid for 15 days, and numbered one above
    // the last number issued (remembered when its PDF is asked for).
    const QDate day = today();
    _date = day.toString(QStringLiteral("yyyy-MM-dd"));
    // Counted in calendar days across month ends: a proposal dated 20 January is valid until 4
    // February.
    _validUntil = day.addDays(15).toString(QStringLiteral("yyyy-MM-dd"));
    _numero = next_number(settings);
    _numero_own = false;
    _description = QStringLiteral("Propuesta integral para el diseño, fabricación e instalación de mobiliario...");
    _notes = stored_text(settings, "notes", kDefaultNotes);
    _includeTax = stored_bool(settings, "includeTax", true);

    // The region supplies the default for these three values only; one found in the settings wins
    // over it.
    const RegionConfig &region = AppCountryManager::get_config_for(AppCountryManager::get_current_country());
    _currencySymbol = stored_text(settings, "currencySymbol", region.currency);
    _taxLabel = stored_text(settings, "taxLabel", region.taxLabel);
    _taxRate = stored_number(settings, "taxRate", region.taxRate);
}

void ProposalModel::restore_banks(const Json &settings)
{
    // Appends to whatever the bank model holds, so it suits the empty model of the constructor.
    // start_afresh replaces the rows instead, as a second append would list each bank twice.
    const auto it = settings.find("banks");
    const Json rows = checked_rows(it == settings.end() ? nullptr : &*it, "banks", false);
    for (const Json &row : rows)
        _banks_model->append_row(row);
}

// One signal for each property that fill_from_settings assigns. A property added there must be
// added here too, or views keep showing its old value after start_afresh. The totals aren't in the
// list because _calculate_totals signals them itself.
const std::vector<void (ProposalModel::*)()> &ProposalModel::field_signals()
{
    static const std::vector<void (ProposalModel::*)()> signals_ = {
        &ProposalModel::companyNameChanged, &ProposalModel::companyIdChanged,   &ProposalModel::companyContactChanged,
        &ProposalModel::logoBase64Changed,  &ProposalModel::clientNameChanged,  &ProposalModel::clientEmailChanged,
        &ProposalModel::projectNameChanged, &ProposalModel::numeroChanged,      &ProposalModel::dateChanged,
        &ProposalModel::validUntilChanged,  &ProposalModel::descriptionChanged, &ProposalModel::notesChanged,
        &ProposalModel::includeTaxChanged,  &ProposalModel::taxRateChanged,     &ProposalModel::currencySymbolChanged,
        &ProposalModel::taxLabelChanged};
    return signals_;
}

void ProposalModel::start_afresh()
{
    Json settings = load_local_data();
    if (!settings.is_object())
        settings = Json::object();
    // All fields are filled before the first signal goes out, so a listener that reads a second
    // property already sees the new proposal. Settings are loaded again here, which picks up a
    // number issued in the meantime.
    fill_from_settings(settings);
    for (const auto signal : field_signals())
        emit(this->*signal)();
    _areas_model->reset_rows(Json::array());
    const auto banks = settings.find("banks");
    _banks_model->reset_rows(checked_rows(banks == settings.end() ? nullptr : &*banks, "banks", false));
    // Last, because it needs both the new tax values and the emptied areas; until then the totals
    // are still those of the previous proposal.
    _calculate_totals();
}

// ---- properties -----------------------------------------------------------

#define VD_TEXT_SETTER(Name, field, signal)                                                                            \
    void ProposalModel::Name(const QString &value)                                                                     \
    {                                                                                                                  \
        (field) = value;                                                                                               \
        emit signal();                                                                                                 \
    }

// These setters signal even when the value is unchanged, so a listener that writes the same
// property back would set off an endless round. None of them touches the totals.
VD_TEXT_SETTER(setCompanyName, _companyName, companyNameChanged)
VD_TEXT_SETTER(setCompanyId, _companyId, companyIdChanged)
VD_TEXT_SETTER(setCompanyContact, _companyContact, companyContactChanged)
VD_TEXT_SETTER(setClientName, _clientName, clientNameChanged)
VD_TEXT_SETTER(setClientEmail, _clientEmail, clientEmailChanged)
VD_TEXT_SETTER(setProjectName, _projectName, projectNameChanged)
VD_TEXT_SETTER(setDate, _date, dateChanged)
VD_TEXT_SETTER(setValidUntil, _validUntil, validUntilChanged)

void ProposalModel::setNumero(const QString &value)
{
    // The comparison has to come before the assignment. A view that merely writes the shown number
    // back doesn't mark it as the user's own, so issue_number may still replace it.
    if (value != _numero)
        _numero_own = true; // typed by the user
    _numero = value;
    emit numeroChanged();
}
VD_TEXT_SETTER(setDescription, _description, descriptionChanged)
VD_TEXT_SETTER(setNotes, _notes, notesChanged)
VD_TEXT_SETTER(setCurrencySymbol, _currencySymbol, currencySymbolChanged)
VD_TEXT_SETTER(setTaxLabel, _taxLabel, taxLabelChanged)
#undef VD_TEXT_SETTER

void ProposalModel::setIncludeTax(bool value)
{
    _includeTax = value;
    // Recalculated before the property's own signal, so whoever answers includeTaxChanged by
    // reading the tax or the total gets the new amounts. setTaxRate keeps the same order.
    _calculate_totals();
    emit includeTaxChanged();
}

void ProposalModel::setTaxRate(double value)
{
    _taxRate = value;
    _calculate_totals();
    emit taxRateChanged();
}

QString ProposalModel::local_path_of_file_url(const QString &url)
{
    QString rest = url.mid(8); // after "file:///"
    const bool drive = rest.size() >= 2 && rest[0].isLetter() && rest[1] == QLatin1Char(':');
    if (!drive)
        rest = url.mid(7); // keep the root slash of a POSIX path
    return QUrl::fromPercentEncoding(rest.toUtf8());
}

// Hides a link to a file that no longer exists, so views show no logo instead of a broken one. The
// stored field isn't cleared: the record for the PDF and the saved configuration take it as it
// stands.
QString ProposalModel::logoBase64() const
{
    if (_logoBase64.startsWith(QLatin1String("file:///")) && !QFileInfo::exists(local_path_of_file_url(_logoBase64)))
        return QString();
    return _logoBase64;
}

void ProposalModel::setLogoBase64(const QString &value)
{
    // Stays empty unless the conversion succeeds, so a file that is missing or can't be read
    // removes the previous logo and doesn't leave it in place. A file is embedded as a data URL,
    // which keeps the logo usable after the file is moved or deleted.
    QString stored;
    if (value.startsWith(QLatin1String("file:///"))) {
        const QString path = local_path_of_file_url(value);
        if (QFileInfo::exists(path)) { // a folder exists too, and fails to read below
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                // readAll returns whatever it got before an error, so the state is checked here to
                // avoid storing half an image.
                if (file.error() == QFileDevice::NoError)
                    stored = QStringLiteral("data:") + mime_for(path) + QStringLiteral(";base64,")
                        + QString::fromLatin1(bytes.toBase64());
                else
                    vdlog::error(QStringLiteral("Error convirtiendo logo a base64: ") + file.errorString());
            } else {
                vdlog::error(QStringLiteral("Error convirtiendo logo a base64: ") + file.errorString());
            }
        }
    } else {
        // Anything that isn't a file link is taken as it comes, without a test that it is an
        // image; an unreadable one shows up as a logged warning when the PDF is made.
        stored = value;
    }
    _logoBase64 = stored;
    emit logoBase64Changed();
}

// ---- totals, internal cost, region ---------------------------------------------

void ProposalModel::_calculate_totals()
{
    // The rate is a percentage: areas worth 10000 at 18 give a tax of 1800 and a total of 11800.
    // With the tax switched off the tax is 0, but the rate is kept for when it is switched on
    // again. Nothing is rounded here; that is left to the formatting.
    _baseInvestment = _areas_model->get_total_investment();
    _taxAmount = _includeTax ? _baseInvestment * (_taxRate / 100.0) : 0.0;
    _total = _baseInvestment + _taxAmount;
    emit totalsChanged();
}

void ProposalModel::sync_internal_cost(double cost)
{
    // The cost goes into the first area, so one is created when the list is empty; without it the
    // access to row 0 below would have nothing to read.
    if (_areas_model->rowCount() == 0)
        _areas_model->addArea();
    const Json &first = _areas_model->rows()[0];
    const auto id = first.find("id");
    if (id == first.end() || !id->is_number())
        return; // a restored first area without a usable id cannot be addressed
    // Overwrites the first area's investment and leaves the other areas alone. The totals aren't
    // recalculated here, as that is the job of the investmentChanged connection made in the
    // constructor.
    _areas_model->updateArea(id->get<double>(), QStringLiteral("investment"), cost);
}

void ProposalModel::_on_global_region_changed(const QString &country_code)
{
    // Goes through the setters so that views are told of each change. They replace values the user
    // typed as well. The rate comes last and is the one that recalculates the totals; the symbol
    // and the label don't affect them.
    const RegionConfig &region = AppCountryManager::get_config_for(country_code);
    setCurrencySymbol(region.currency);
    setTaxLabel(region.taxLabel);
    setTaxRate(region.taxRate);
}

QVariantList ProposalModel::getCountries() const
{
    QVariantList out;
    // Each country becomes a nested [code, label] list. push_back matters here: append has an
    // overload for lists that would add code and label as two separate entries.
    for (const auto &[code, label] : AppCountryManager::get_all_countries_list())
        out.push_back(QVariantList{code, label});
    return out;
}

void ProposalModel::openImportDialog()
{
    emit sig_open_import_dialog();
}

void ProposalModel::importSavedModules(const QVariantList &modules_list)
{
    // Converts the list that comes from the view and shares the rest with the Json version, so
    // both entries follow the same rules.
    import_saved_modules(from_variant(QVariant(modules_list)));
}

void ProposalModel::import_saved_modules(const Json &modules_list)
{
    if (!modules_list.is_array())
        return;
    for (const Json &module : modules_list) {
        if (!module.is_object())
            continue;
        const QString name = text_or(module, "name", QStringLiteral("Módulo Importado"));
        const auto cost = module.find("cost");
        // A module without a cost, or with one that can't be read, is still added, at 0, so the
        // user sees it and can fill in the amount.
        const double amount = cost == module.end() ? 0.0 : read_amount(*cost).value_or(0.0);
        // Modules are added after the existing areas and not compared with them: importing the
        // same list twice gives every area twice.
        _areas_model->addArea(name, amount);
    }
}

void ProposalModel::saveConfiguration()
{
    const Json banks = _banks_model->rows();
    // Changes the loaded settings in place, so keys not named here, such as the last issued
    // number, keep their values. Client data and areas are left out because they belong to the
    // single project and travel through export_data.
    modify_local_data([&](Json &data) {
        data["companyName"] = _companyName.toStdString();
        data["companyId"] = _companyId.toStdString();
        data["companyContact"] = _companyContact.toStdString();
        data["logoBase64"] = _logoBase64.toStdString();
        data["notes"] = _notes.toStdString();
        data["includeTax"] = _includeTax;
        data["banks"] = banks;
    });
}

// ---- records --------------------------------------------------------------------

Json ProposalModel::export_data() const
{
    // The project's part of the state. Company data, currency, tax label and tax rate aren't
    // included, so a reopened project is shown with the ones the model has at that time, and its
    // totals are worked out again from them.
    Json data = Json::object();
    data["clientName"] = _clientName.toStdString();
    data["clientEmail"] = _clientEmail.toStdString();
    data["projectName"] = _projectName.toStdString();
    data["date"] = _date.toStdString();
    data["validUntil"] = _validUntil.toStdString();
    data["numero"] = _numero.toStdString();
    data["description"] = _description.toStdString();
    data["notes"] = _notes.toStdString();
    data["includeTax"] = _includeTax;
    data["areas"] = _areas_model->rows();
    data["banks"] = _banks_model->rows();
    return data;
}

void ProposalModel::import_data(const Json &data)
{
    // Anything but a map is ignored as a whole, and the current proposal stays as it is.
    if (!data.is_object())
        return;
    struct Scalar
    {
        const char *key;
        QString *field;
        void (ProposalModel::*signal)();
    };
    // The keys must match those written by export_data; a new text field needs an entry in both
    // places.
    const Scalar texts[] = {
        {"clientName", &_clientName, &ProposalModel::clientNameChanged},
        {"clientEmail", &_clientEmail, &ProposalModel::clientEmailChanged},
        {"projectName", &_projectName, &ProposalModel::projectNameChanged},
        {"date", &_date, &ProposalModel::dateChanged},
        {"validUntil", &_validUntil, &ProposalModel::validUntilChanged},
        {"description", &_description, &ProposalModel::descriptionChanged},
        {"notes", &_notes, &ProposalModel::notesChanged},
    };
    for (const Scalar &s : texts) {
        const auto it = data.find(s.key);
        // A missing or wrongly typed text keeps the value the model already had, so an incomplete
        // record is mixed with the current proposal. The signal below is sent in either case.
        if (it != data.end()) {
            if (it->is_string())
                *s.field = QString::fromStdString(it->get<std::string>());
            else
                log_invalid(QString::fromLatin1(s.key));
        }
        emit(this->*s.signal)();
    }
    // A record from before the number was kept prints the number it always printed.
    if (const auto it = data.find("numero"); it == data.end())
        _numero = QString::fromLatin1(kLegacyProposalNumber);
    else if (it->is_string())
        _numero = QString::fromStdString(it->get<std::string>());
    else
        log_invalid(QStringLiteral("numero"));
    // Set even when the number was missing or invalid. It makes issue_number leave the number
    // alone, so a reopened project prints the same one again.
    _numero_own = true; // the project's own number
    emit numeroChanged();
    if (const auto it = data.find("includeTax"); it != data.end()) {
        if (it->is_boolean())
            _includeTax = it->get<bool>();
        else
            log_invalid(QStringLiteral("includeTax"));
    }
    emit includeTaxChanged();

    // Rows behave differently from the texts above: a missing list empties the model, so no areas
    // or banks of the previous project remain.
    const auto areas = data.find("areas");
    _areas_model->reset_rows(checked_rows(areas == data.end() ? nullptr : &*areas, "areas", true));
    const auto banks = data.find("banks");
    _banks_model->reset_rows(checked_rows(banks == data.end() ? nullptr : &*banks, "banks", false));
    // Needs the switch and the areas both in place, so it runs after everything else has been
    // loaded.
    _calculate_totals();
}

Json ProposalModel::propuesta() const
{
    // Builds the layout that the PDF blocks read: maps for company, client and financial, lists
    // for areas and banks. The kinds matter, since those blocks throw on a text field that holds
    // something else. The result is a separate copy, so later edits in the model don't reach a
    // document that is already being made from it.
    Json company = Json::object();
    company["name"] = _companyName.toStdString();
    company["id"] = _companyId.toStdString();
    company["contact"] = _companyContact.toStdString();
    company["logo"] = _logoBase64.toStdString();
    Json client = Json::object();
    client["name"] = _clientName.toStdString();
    client["email"] = _clientEmail.toStdString();
    client["project"] = _projectName.toStdString();
    client["date"] = _date.toStdString();
    client["validUntil"] = _validUntil.toStdString();
    client["numero"] = _numero.toStdString();
    client["description"] = _description.toStdString();
    Json financial = Json::object();
    financial["baseInvestment"] = _baseInvestment;
    financial["taxAmount"] = _taxAmount;
    financial["total"] = _total;
    financial["includeTax"] = _includeTax;
    financial["taxRate"] = _taxRate;
    financial["taxLabel"] = _taxLabel.toStdString();
    financial["currencySymbol"] = _currencySymbol.toStdString();
    Json out = Json::object();
    out["company"] = std::move(company);
    out["client"] = std::move(client);
    out["financial"] = std::move(financial);
    out["notes"] = _notes.toStdString();
    out["areas"] = _areas_model->rows();
    out["banks"] = _banks_model->rows();
    return out;
}

void ProposalModel::issue_number()
{
    // A number from which no sequence can be read is printed as it stands and leaves the settings
    // untouched.
    const std::optional<qint64> sequence = proposal_sequence(_numero);
    if (!sequence)
        return;
    bool replaced = false;
    modify_local_data([&](Json &data) {
        // Read again at this moment, since another proposal may have been issued after this one
        // was started. Two drafts begun at 41 both show 42: the first to be issued stores 42, and
        // the second finds 42 taken and becomes 43.
        const qint64 last = last_issued_number(data);
        if (!_numero_own && last >= *sequence) {
            _numero = proposal_number(today().year(), last + 1);
            data[kLastNumberKey] = last + 1;
            replaced = true;
        } else if (last < *sequence) {
            // The stored value only goes up. With 50 stored, a typed 60 raises it to 60 and the
            // next draft gets 61, while a typed 42 is printed and the stored 50 remains.
            data[kLastNumberKey] = *sequence;
        }
    });
    // From here on the number belongs to this proposal. Without this, a second PDF of the same
    // proposal would find its own number already issued and move on to the next.
    _numero_own = true;
    // Sent after the settings have been changed, so no listener runs in the middle of that update.
    if (replaced)
        emit numeroChanged();
}

void ProposalModel::requestPdfGeneration()
{
    // Has to come first: it may replace the number, and the record built on the next line must
    // carry the final one. The number is therefore used up by the request itself, whether or not a
    // PDF is written afterwards.
    issue_number();
    emit sig_generate_dossier(propuesta());
}
