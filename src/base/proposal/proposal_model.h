#pragma once
// The commercial proposal behind the QML editor: company, client and project
// texts, conditions, tax switch, rate and label, currency, the areas and bank
// accounts (two list models it owns) and three derived totals.
//
// Starts from the settings store (company data, notes, tax switch, accounts)
// and the region; follows region changes. Every setter stores and emits
// without comparing. Totals stay unrounded. GUI thread only; the records it
// hands out (export_data, propuesta) are copies, so a worker never shares a
// list with the view.
#include "base/core/json.h"
#include "base/proposal/area_model.h"
#include "base/proposal/bank_model.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <vector>

class ProposalModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProposalModel)

    Q_PROPERTY(QObject *areasModel READ areasModel CONSTANT)
    Q_PROPERTY(QObject *banksModel READ banksModel CONSTANT)
    Q_PROPERTY(QString companyName READ companyName WRITE setCompanyName NOTIFY companyNameChanged)
    Q_PROPERTY(QString companyId READ companyId WRITE setCompanyId NOTIFY companyIdChanged)
    Q_PROPERTY(QString companyContact READ companyContact WRITE setCompanyContact NOTIFY companyContactChanged)
    Q_PROPERTY(QString logoBase64 READ logoBase64 WRITE setLogoBase64 NOTIFY logoBase64Changed)
    Q_PROPERTY(QString clientName READ clientName WRITE setClientName NOTIFY clientNameChanged)
    Q_PROPERTY(QString clientEmail READ clientEmail WRITE setClientEmail NOTIFY clientEmailChanged)
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY projectNameChanged)
    Q_PROPERTY(QString numero READ numero WRITE setNumero NOTIFY numeroChanged)
    Q_PROPERTY(QString date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString validUntil READ validUntil WRITE setValidUntil NOTIFY validUntilChanged)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY descriptionChanged)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY notesChanged)
    Q_PROPERTY(bool includeTax READ includeTax WRITE setIncludeTax NOTIFY includeTaxChanged)
    Q_PROPERTY(double taxRate READ taxRate WRITE setTaxRate NOTIFY taxRateChanged)
    Q_PROPERTY(double baseInvestment READ baseInvestment NOTIFY totalsChanged)
    Q_PROPERTY(double taxAmount READ taxAmount NOTIFY totalsChanged)
    Q_PROPERTY(double total READ total NOTIFY totalsChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbol WRITE setCurrencySymbol NOTIFY currencySymbolChanged)
    Q_PROPERTY(QString taxLabel READ taxLabel WRITE setTaxLabel NOTIFY taxLabelChanged)

public:
    explicit ProposalModel(QObject *parent = nullptr);

    QObject *areasModel() const { return _areas_model; }
    QObject *banksModel() const { return _banks_model; }
    AreaModel *area_model() const { return _areas_model; }
    BankModel *bank_model() const { return _banks_model; }

    QString companyName() const { return _companyName; }
    QString companyId() const { return _companyId; }
    QString companyContact() const { return _companyContact; }
    // The stored logo, except a "file:///" URL whose file is gone: "".
    QString logoBase64() const;
    QString logo_field() const { return _logoBase64; }
    QString clientName() const { return _clientName; }
    QString clientEmail() const { return _clientEmail; }
    QString projectName() const { return _projectName; }
    QString numero() const { return _numero; }
    QString date() const { return _date; }
    QString validUntil() const { return _validUntil; }
    QString description() const { return _description; }
    QString notes() const { return _notes; }
    bool includeTax() const { return _includeTax; }
    double taxRate() const { return _taxRate; }
    double baseInvestment() const { return _baseInvestment; }
    double taxAmount() const { return _taxAmount; }
    double total() const { return _total; }
    QString currencySymbol() const { return _currencySymbol; }
    QString taxLabel() const { return _taxLabel; }

    void setCompanyName(const QString &value);
    void setCompanyId(const QString &value);
    void setCompanyContact(const QString &value);
    // A "file:///" URL becomes a "data:" text of the file (empty when the
    // file is missing or unreadable); an empty value stays empty; any other
    // text is stored as it is.
    void setLogoBase64(const QString &value);
    void setClientName(const QString &value);
    void setClientEmail(const QString &value);
    void setProjectName(const QString &value);
    void setNumero(const QString &value);
    void setDate(const QString &value);
    void setValidUntil(const QString &value);
    void setDescription(const QString &value);
    void setNotes(const QString &value);
    void setIncludeTax(bool value);
    void setTaxRate(double value);
    void setCurrencySymbol(const QString &value);
    void setTaxLabel(const QString &value);

    void _calculate_totals();
    // The first area takes `cost` as its investment (one empty area is added first when there is none).
    void sync_internal_cost(double cost);

    // The project's part of the proposal (quotation_data), a copy.
    Json export_data() const;
    // Restores a quotation_data map; values of the wrong shape are logged and
    // left out (a scalar keeps its value, its signal still fires).
    void import_data(const Json &data);
    // The whole proposal for the PDF writer, a copy.
    Json propuesta() const;

    // A new job's proposal, as a start of the program shows it: the sample
    // client, project and dates, numbered one above the last number issued (a
    // number is issued when its PDF is asked for or its project is saved), no area; the company data,
    // conditions, tax switch and bank accounts as last saved (saveConfiguration),
    // currency and tax as stored or the region's. Every property notifies.
    void start_afresh();

    // Counts the proposal's number as issued (its PDF is asked for, its project
    // saved), so no later proposal takes it. A number this proposal was only
    // offered, which another job has issued meanwhile (another window of the
    // program), is first replaced by the next free one. A number restored from
    // a project or typed by the user stays as it is; a text that is no number
    // of the count issues nothing.
    void issue_number();

    // The change signals of the proposal's own fields (not the lists', not
    // totalsChanged).
    static const std::vector<void (ProposalModel::*)()> &field_signals();

    // The local path a "file:///" URL names: "file:///C:/x" gives "C:/x",
    // "file:///home/u/x" gives "/home/u/x"; percent escapes decoded.
    static QString local_path_of_file_url(const QString &url);

public slots:
    void _on_global_region_changed(const QString &country_code);
    QVariantList getCountries() const;
    void openImportDialog();
    void importSavedModules(const QVariantList &modules_list);
    void import_saved_modules(const Json &modules_list);
    void saveConfiguration();
    void requestPdfGeneration();

signals:
    void companyNameChanged();
    void companyIdChanged();
    void companyContactChanged();
    void logoBase64Changed();
    void clientNameChanged();
    void clientEmailChanged();
    void projectNameChanged();
    void numeroChanged();
    void dateChanged();
    void validUntilChanged();
    void descriptionChanged();
    void notesChanged();
    void includeTaxChanged();
    void taxRateChanged();
    void currencySymbolChanged();
    void taxLabelChanged();
    void sig_open_import_dialog();
    void totalsChanged();
    void sig_generate_dossier(const Json &propuesta);

private:
    // The starting values of every scalar field (no signal).
    void fill_from_settings(const Json &settings);
    void restore_banks(const Json &settings);

    AreaModel *_areas_model;
    BankModel *_banks_model;
    QString _companyName;
    QString _companyId;
    QString _companyContact;
    QString _logoBase64;
    QString _clientName;
    QString _clientEmail;
    QString _projectName;
    QString _numero;
    bool _numero_own = false; // issued, restored or typed: never replaced by issue_number()
    QString _date;
    QString _validUntil;
    QString _description;
    QString _notes;
    bool _includeTax = true;
    QString _currencySymbol;
    QString _taxLabel;
    double _taxRate = 0.0;
    double _baseInvestment = 0.0;
    double _taxAmount = 0.0;
    double _total = 0.0;
};
