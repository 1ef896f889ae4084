// The list models, the proposal model and its records.
#include "base/project/project_file.h"
#include "base/proposal/proposal_model.h"
#include "base/proposal/proposal_values.h"
#include "base/region/app_country.h"
#include "base/settings/logger.h"
#include "base/settings/settings_store.h"
#include "support/test_env.h"
#include "test_proposal.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Row ids are the clock in seconds: 1751500000123456 / 1,000,000 gives kT0s, the id of the first
// row added to an empty list.
constexpr qint64 kT0 = 1751500000123456; // the injected clock, microseconds
constexpr double kT0s = 1751500000.123456;

// The change signals of a list model, in order, as short texts.
class RowLog : public QObject
{
public:
    // Writes into the caller's list, which must outlive the log. The tests declare the list first,
    // so the log and its connections are destroyed before it.
    RowLog(QAbstractItemModel *m, QStringList *events)
    {
        // Only the first row of the range is written: "inserted 1" says where the insertion began,
        // not how many rows came.
        connect(m, &QAbstractItemModel::rowsInserted, this,
                [events](const QModelIndex &, int a, int) { *events << QStringLiteral("inserted %1").arg(a); });
        connect(m, &QAbstractItemModel::rowsRemoved, this,
                [events](const QModelIndex &, int a, int) { *events << QStringLiteral("removed %1").arg(a); });
        // The text holds the row range and the role numbers. An empty role list gives "[]", which
        // in Qt means that any role may have changed.
        connect(m, &QAbstractItemModel::dataChanged, this,
                [events](const QModelIndex &a, const QModelIndex &b, const QList<int> &roles) {
                    QStringList r;
                    for (int role : roles)
                        r << QString::number(role);
                    *events << QStringLiteral("changed %1-%2 [%3]").arg(a.row()).arg(b.row()).arg(r.join(u','));
                });
        connect(m, &QAbstractItemModel::modelReset, this, [events] { *events << QStringLiteral("reset"); });
        // The cast gives null for a bank model, which then simply has no investment entries in its
        // log.
        if (auto *area = qobject_cast<AreaModel *>(m))
            connect(area, &AreaModel::investmentChanged, this, [events] { *events << QStringLiteral("investment"); });
    }
};

// The proposal model's own signals, by name, while `action` runs.
QStringList record(ProposalModel &m, const std::function<void()> &action)
{
    QStringList events;
    // Context object of the connections made here. It dies on return and takes them along, so no
    // lambda can write into the local list after that.
    QObject guard;
    // A generic lambda, because the signals differ in their member pointer types. The name is
    // captured by value, as the parameter is gone once this call returns.
    auto on = [&](auto signal, const char *name) {
        QObject::connect(&m, signal, &guard, [&events, name] { events << QString::fromLatin1(name); });
    };
    on(&ProposalModel::companyNameChanged, "companyName");
    on(&ProposalModel::logoBase64Changed, "logoBase64");
    on(&ProposalModel::clientNameChanged, "clientName");
    on(&ProposalModel::clientEmailChanged, "clientEmail");
    on(&ProposalModel::projectNameChanged, "projectName");
    on(&ProposalModel::dateChanged, "date");
    on(&ProposalModel::validUntilChanged, "validUntil");
    on(&ProposalModel::descriptionChanged, "description");
    on(&ProposalModel::notesChanged, "notes");
    on(&ProposalModel::includeTaxChanged, "includeTax");
    on(&ProposalModel::taxRateChanged, "taxRate");
    on(&ProposalModel::currencySymbolChanged, "currencySymbol");
    on(&ProposalModel::taxLabelChanged, "taxLabel");
    on(&ProposalModel::totalsChanged, "totals");
    // The resets of the two inner lists go into the same record, so a test can check their place
    // among the model's own signals.
    QObject::connect(m.area_model(), &QAbstractItemModel::modelReset, &guard,
                     [&events] { events << QStringLiteral("areasReset"); });
    QObject::connect(m.bank_model(), &QAbstractItemModel::modelReset, &guard,
                     [&events] { events << QStringLiteral("banksReset"); });
    // Runs after everything is connected; signals from building or seeding the model are not in
    // the record.
    action();
    return events;
}

QString dump(const Json &j)
{
    return QString::fromStdString(j.dump());
}

// A model as the proposal tab seeds it: one empty area, one account when none was stored.
std::unique_ptr<ProposalModel> seeded_model()
{
    // The constructor may already have filled the accounts from the stored settings, so an account
    // is added only to an empty list. The areas start empty and get their row without a check.
    auto m = std::make_unique<ProposalModel>();
    m->area_model()->addArea();
    if (m->bank_model()->rowCount() == 0)
        m->bank_model()->addBank();
    return m;
}

// The row must exist and its id must be a number; a restored row with a text id cannot be read
// with this.
double first_id(const AreaModel &m, int row = 0)
{
    return m.rows()[size_t(row)]["id"].get<double>();
}

} // namespace

void TestProposalModels::init()
{
    // Runs before each data row. Ids, dates and proposal numbers come from these two functions, so
    // with fixed ones the tests can expect exact texts. A test that needs another day sets it
    // again before it builds its model.
    proposal::set_clock([] { return kT0; });
    proposal::set_today([] { return QDate(2026, 7, 3); });
    region_testing::reset_session_country();
}

void TestProposalModels::cleanup()
{
    // Takes the fixed functions out again, as the same program also runs TestPdfQuote. The session
    // country is reset for the same reason: the region case of proposalSignals switches it to ES
    // for the whole process.
    proposal::set_clock({});
    proposal::set_today({});
    region_testing::reset_session_country();
}

void TestProposalModels::areaSignals_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");
    // Taken from the enum, so the expected texts follow if the role's number changes.
    const QString specs = QString::number(AreaModel::SpecsRole);
    // The test adds one area before it starts logging, so the new one arrives at row 1. Adding or
    // removing a row also changes the sum, hence the investment signal after the row signal.
    QTest::newRow("add") << "add" << QStringList{"inserted 1", "investment"};
    QTest::newRow("remove") << "remove" << QStringList{"removed 0", "investment"};
    QTest::newRow("remove unknown id") << "remove-unknown" << QStringList{};
    QTest::newRow("name") << "name" << QStringList{"changed 0-0 []"};
    QTest::newRow("unknown field adds a key") << "field" << QStringList{"changed 0-0 []"};
    QTest::newRow("investment") << "investment" << QStringList{"changed 0-0 []", "investment"};
    QTest::newRow("investment, unknown area") << "investment-unknown" << QStringList{};
    QTest::newRow("add line") << "add-spec" << QStringList{"changed 0-0 [" + specs + "]"};
    QTest::newRow("add line, unknown area") << "add-spec-unknown" << QStringList{};
    // Once the area is found, its lines count as changed even if no line has the id. Only an
    // unknown area stays silent.
    QTest::newRow("remove unknown line still notifies")
        << "remove-spec-unknown" << QStringList{"changed 0-0 [" + specs + "]"};
    QTest::newRow("update unknown line still notifies")
        << "update-spec-unknown" << QStringList{"changed 0-0 [" + specs + "]"};
}

void TestProposalModels::areaSignals()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    AreaModel m;
    // Checks the model's consistency during every change below and reports a breach as a test
    // failure.
    QAbstractItemModelTester tester(&m);
    m.addArea(QStringLiteral("Cocina"), 100);
    // With one area in the list, id + 1 belongs to no row and serves as the unknown id.
    const double id = first_id(m);
    QStringList events;
    RowLog log(&m, &events);
    if (action == "add")
        m.addArea();
    else if (action == "remove")
        m.removeArea(id);
    else if (action == "remove-unknown")
        m.removeArea(id + 1);
    else if (action == "name")
        m.updateArea(id, QStringLiteral("name"), QStringLiteral("Baño"));
    else if (action == "field")
        m.updateArea(id, QStringLiteral("extra"), 7);
    else if (action == "investment")
        m.updateArea(id, QStringLiteral("investment"), QStringLiteral("12"));
    else if (action == "investment-unknown")
        m.updateArea(id + 1, QStringLiteral("investment"), 5.0);
    else if (action == "add-spec")
        m.addSpec(id);
    else if (action == "add-spec-unknown")
        m.addSpec(id + 1);
    else if (action == "remove-spec-unknown")
        m.removeSpec(id, 99);
    else if (action == "update-spec-unknown")
        m.updateSpec(id, 99, QStringLiteral("details"), QStringLiteral("x"));
    QCOMPARE(events, expected);
    // A field name the model does not know becomes a new key of the row.
    if (action == "field")
        QCOMPARE(m.rows()[0]["extra"].get<int>(), 7);
    // The only area keeps its 100, so an unknown id does not fall through to another row.
    if (action == "investment-unknown" || action == "remove-unknown")
        QCOMPARE(m.rows()[0]["investment"].get<double>(), 100.0);
}

void TestProposalModels::bankSignals()
{
    BankModel m;
    QAbstractItemModelTester tester(&m);
    QStringList events;
    RowLog log(&m, &events);
    m.addBank();
    const double id = m.rows()[0]["id"].get<double>();
    m.updateBank(id, QStringLiteral("bankName"), QStringLiteral("Banco Andino"));
    m.updateBank(id + 1, QStringLiteral("bankName"), QStringLiteral("x"));
    m.removeBank(id + 1);
    m.removeBank(id);
    // The two calls with id + 1 leave no entry: an unknown account is neither changed nor removed,
    // and nothing is signalled.
    QCOMPARE(events, (QStringList{"inserted 0", "changed 0-0 []", "removed 0"}));
    m.addBank();
    // The clock has not moved and the list is empty again, so the new account gets the id of the
    // removed one. Ids are unique among the present rows, not over the life of the list.
    QCOMPARE(
        dump(m.rows()[0]),
        QStringLiteral(
            R"({"id":1751500000.123456,"bankName":"","accountType":"Ahorros Soles","accountNumber":"","cci":""})"));
    QCOMPARE(m.data(m.index(0), BankModel::AccountTypeRole).toString(), QStringLiteral("Ahorros Soles"));
    // The model serves its own roles only, and a row past the end gives an invalid variant instead
    // of reading beyond the list.
    QVERIFY(!m.data(m.index(0), Qt::DisplayRole).isValid());
    QVERIFY(!m.data(m.index(1), BankModel::IdRole).isValid());
}

void TestProposalModels::proposalSignals_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("same text again still notifies") << "same-name" << QStringList{"clientName"};
    // The order counts: the totals are announced before the property that changed them.
    QTest::newRow("tax rate") << "rate" << QStringList{"totals", "taxRate"};
    QTest::newRow("tax switch") << "switch" << QStringList{"totals", "includeTax"};
    QTest::newRow("currency leaves the totals") << "currency" << QStringList{"currencySymbol"};
    // A change of country brings its own symbol, label and rate, so all three signals fire
    // together with the totals.
    QTest::newRow("region ES") << "region" << QStringList{"currencySymbol", "taxLabel", "totals", "taxRate"};
    QTest::newRow("internal cost") << "cost" << QStringList{"totals"};
    // The record holds only clientName, yet each listed field notifies. The totals come last, when
    // both lists are already replaced.
    QTest::newRow("import") << "import" << QStringList{"clientName", "clientEmail", "projectName", "date",
                                                       "validUntil", "description", "notes",       "includeTax",
                                                       "areasReset", "banksReset",  "totals"};
    QTest::newRow("open import dialog") << "open-import" << QStringList{};
}

void TestProposalModels::proposalSignals()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    // The environment is made before the model, because the model reads the stored settings in its
    // constructor.
    TestEnv env;
    auto m = seeded_model();
    bool import_asked = false;
    // This signal is not among those that record() connects, so it needs a flag of its own.
    QObject::connect(m.get(), &ProposalModel::sig_open_import_dialog, [&] { import_asked = true; });
    const QStringList events = record(*m, [&] {
        if (action == "same-name")
            m->setClientName(m->clientName());
        else if (action == "rate")
            m->setTaxRate(21);
        else if (action == "switch")
            m->setIncludeTax(false);
        else if (action == "currency")
            m->setCurrencySymbol(QStringLiteral("€"));
        else if (action == "region")
            AppCountryManager::set_country(QStringLiteral("ES"));
        else if (action == "cost")
            m->sync_internal_cost(2500);
        else if (action == "import")
            m->import_data(Json{{"clientName", "Ana"}});
        else if (action == "open-import")
            m->openImportDialog();
    });
    QCOMPARE(events, expected);
    QCOMPARE(import_asked, action == "open-import");
    // The action changed only the application's country; the model follows it by itself. The
    // values are those of ES: the euro sign, IVA and 21.
    if (action == "region") {
        QCOMPARE(m->currencySymbol(), QStringLiteral("€"));
        QCOMPARE(m->taxLabel(), QStringLiteral("IVA"));
        QCOMPARE(m->taxRate(), 21.0);
        QVERIFY(!QFile::exists(get_config_path())); // the region change stores nothing
    }
    // A text missing from the record keeps its start value, but a missing list empties the model:
    // the seeded area and account are gone, and the total is 0.
    if (action == "import") {
        QCOMPARE(m->clientName(), QStringLiteral("Ana"));
        QCOMPARE(m->projectName(), QStringLiteral("Diseño e Implementación de Cocina Integral"));
        QCOMPARE(m->area_model()->rowCount(), 0);
        QCOMPARE(m->bank_model()->rowCount(), 0);
        QCOMPARE(m->total(), 0.0);
    }
}

void TestProposalModels::investmentReading_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("stored"); // the first area held 10 before
    QTest::newRow("1500") << QVariant(QStringLiteral("1500")) << true << 1500.0;
    QTest::newRow("1500,50") << QVariant(QStringLiteral("1500,50")) << true << 1500.5;
    // Three digits after a single comma make it a thousands mark, giving 1500. In "1500,50" two
    // digits follow, so the comma is the decimal mark and gives 1500.5.
    QTest::newRow("1,500 reads thousands") << QVariant(QStringLiteral("1,500")) << true << 1500.0;
    QTest::newRow("3,200.00 as printed") << QVariant(QStringLiteral("3,200.00")) << true << 3200.0;
    // Where both marks occur, the last one is the decimal mark: "1.500,50" gives 1500.5, and
    // "3,200.00" above gives 3200.
    QTest::newRow("1.500,50") << QVariant(QStringLiteral("1.500,50")) << true << 1500.5;
    QTest::newRow("blanks around") << QVariant(QStringLiteral(" 12.5 ")) << true << 12.5;
    QTest::newRow("a number") << QVariant(99.25) << true << 99.25;
    QTest::newRow("a whole number") << QVariant(7) << true << 7.0;
    QTest::newRow("blanks") << QVariant(QStringLiteral("  ")) << false << 10.0;
    QTest::newRow("empty") << QVariant(QString()) << false << 10.0;
    QTest::newRow("no value") << QVariant() << false << 10.0;
    QTest::newRow("abc") << QVariant(QStringLiteral("abc")) << false << 10.0;
    // Number parsers may accept "nan" and "inf" as numbers. Stored in one area, either would spoil
    // the sum of all areas, so both are refused.
    QTest::newRow("nan") << QVariant(QStringLiteral("nan")) << false << 10.0;
    QTest::newRow("inf") << QVariant(QStringLiteral("inf")) << false << 10.0;
    QTest::newRow("exponent beyond a double") << QVariant(QStringLiteral("1e999")) << false << 10.0;
    // The text is a valid number, 1,000,000,000, but lies above the largest accepted amount. The
    // old value stays; it is not cut to the limit.
    QTest::newRow("above 999,999,999.99") << QVariant(QStringLiteral("1000000000")) << false << 10.0;
}

void TestProposalModels::investmentReading()
{
    QFETCH(QVariant, value);
    QFETCH(bool, taken);
    QFETCH(double, stored);
    AreaModel m;
    m.addArea(QStringLiteral("A"), 10);
    // The second area shows that the sum follows the stored value: "1500,50" gives 1500.5 + 20 =
    // 1520.5, a refused text 10 + 20 = 30.
    m.addArea(QStringLiteral("B"), 20);
    QStringList events;
    RowLog log(&m, &events);
    QCOMPARE(m.updateArea(first_id(m), QStringLiteral("investment"), value), taken);
    // An accepted text is stored as the number it was read as, not as text.
    QVERIFY(m.rows()[0]["investment"].is_number());
    QCOMPARE(m.rows()[0]["investment"].get<double>(), stored);
    QCOMPARE(m.get_total_investment(), stored + 20);
    // A refused value leaves no trace: false is returned, the row is unchanged and no signal
    // fires.
    QCOMPARE(events, taken ? (QStringList{"changed 0-0 []", "investment"}) : QStringList());
}

// Ids never repeat within a list, also within one tick of the clock; the
// first row of a restored pair with one id is the one the slots touch.
void TestProposalModels::duplicateIds()
{
    AreaModel areas;
    for (int i = 0; i < 3; ++i)
        areas.addArea();
    // The clock stands still here, so later ids cannot come from it alone. The expected steps are
    // 0.001 seconds between areas and 0.000001 between the lines of an area.
    QCOMPARE(first_id(areas, 0), kT0s);
    QCOMPARE(first_id(areas, 1), kT0s + 0.001);
    QCOMPARE(first_id(areas, 2), kT0s + 0.002);
    areas.addSpec(kT0s);
    areas.addSpec(kT0s);
    const Json &specs = areas.rows()[0]["specs"];
    QCOMPARE(specs[0]["id"].get<double>(), kT0s);
    QCOMPARE(specs[1]["id"].get<double>(), kT0s + 1e-6);

    BankModel banks;
    banks.addBank();
    banks.addBank();
    // Accounts only have to differ; no step is expected of them here.
    QVERIFY(banks.rows()[0]["id"].get<double>() != banks.rows()[1]["id"].get<double>());

    // A restored list holding one id twice, and a non-number id that matches nothing.
    Json line = {{"id", 5.0}, {"category", "a"}, {"details", ""}};
    Json twin = line;
    // The two lines share id 5.0 and differ only in category, so the category of the line that is
    // left tells which one was removed.
    twin["category"] = "b";
    // reset_rows takes the rows as they come: a repeated id, a missing "specs" and a text id all
    // stay.
    areas.reset_rows(Json::array({Json{{"id", 9.0}, {"name", "uno"}, {"specs", Json::array({line, twin})}},
                                  Json{{"id", 9.0}, {"name", "dos"}}, Json{{"id", "9"}, {"name", "texto"}}}));
    areas.updateArea(9.0, QStringLiteral("name"), QStringLiteral("cambiado"));
    areas.updateSpec(9.0, 5.0, QStringLiteral("details"), QStringLiteral("d"));
    areas.removeSpec(9.0, 5.0);
    // Both line calls hit line "a": it got the details "d" and was then removed. What remains is
    // "b" with empty details. The second area with id 9.0 kept its name, and the text id "9" did
    // not match the number 9.0.
    QCOMPARE(dump(areas.rows()),
             QStringLiteral(R"([{"id":9.0,"name":"cambiado","specs":[{"id":5.0,"category":"b","details":""}]},)"
                            R"({"id":9.0,"name":"dos"},{"id":"9","name":"texto"}])"));
    areas.addSpec(9.0); // an area without "specs" is taken as having none; the first row gets it
    // One line was left after the removal, and the new one makes two.
    QCOMPARE(areas.rows()[0]["specs"].size(), size_t(2));
    QVERIFY(!areas.rows()[1].contains("specs"));
    // Reading a row without "specs" gives an empty list and needs no such key in the row.
    QCOMPARE(areas.data(areas.index(1), AreaModel::SpecsRole).toList().size(), 0);
}

void TestProposalModels::startValues_data()
{
    QTest::addColumn<QString>("settings"); // zq_config.json ("" = none)
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("label");
    QTest::addColumn<double>("rate");
    QTest::addColumn<bool>("tax");
    QTest::addColumn<int>("banks");
    QTest::newRow("no settings") << QString() << "S/"
                                 << "IGV" << 18.0 << true << 0;
    // A stored symbol wins over that of the country, while label and rate still come from PE.
    QTest::newRow("euro stored under PE") << R"({"country": "PE", "currencySymbol": "€"})"
                                          << "€"
                                          << "IGV" << 18.0 << true << 0;
    // The country supplies the values the settings lack: $, IVA and 16. The stored false for the
    // tax is kept.
    QTest::newRow("stored country MX") << R"({"country": "MX", "includeTax": false})"
                                       << "$"
                                       << "IVA" << 16.0 << false << 0;
    // Nothing is converted here: the text "no" is not read as false, so the tax stays on, and the
    // number 5 is no symbol.
    QTest::newRow("wrong kinds count as missing")
        << R"({"currencySymbol": 5, "taxRate": "18", "includeTax": "no", "companyName": null})"
        << "S/"
        << "IGV" << 18.0 << true << 0;
    // Dropping 42 does not disturb its neighbours: B moves up to index 1, which the test checks at
    // its end.
    QTest::newRow("two accounts, a non-map dropped")
        << R"({"banks": [{"id": 1.5, "bankName": "A"}, 42, {"id": 2.5, "bankName": "B"}]})"
        << "S/"
        << "IGV" << 18.0 << true << 2;
    QTest::newRow("banks not a list") << R"({"banks": {"id": 1}})"
                                      << "S/"
                                      << "IGV" << 18.0 << true << 0;
}

void TestProposalModels::startValues()
{
    QFETCH(QString, settings);
    QFETCH(QString, currency);
    QFETCH(QString, label);
    QFETCH(double, rate);
    QFETCH(bool, tax);
    QFETCH(int, banks);
    TestEnv env;
    // The settings must be on disk before the model is built, as the constructor reads them.
    if (!settings.isEmpty())
        QVERIFY(save_local_data(Json::parse(settings.toStdString())));
    // Starts before the model, because the lines about invalid values are logged while it is
    // constructed.
    vdlog::Capture log;
    ProposalModel m;
    QCOMPARE(m.currencySymbol(), currency);
    QCOMPARE(m.taxLabel(), label);
    QCOMPARE(m.taxRate(), rate);
    QCOMPARE(m.includeTax(), tax);
    QCOMPARE(m.bank_model()->rowCount(), banks);
    QCOMPARE(m.companyName(), QStringLiteral("Talleres Velfor"));
    QCOMPARE(m.clientName(), QStringLiteral("Familia Orvanes"));
    // The constructor adds no area; the first one comes from seeding, as in seeded_model.
    QCOMPARE(m.area_model()->rowCount(), 0);
    QCOMPARE(m.total(), 0.0);
    // Whether a log line is expected is derived from the settings text: it holds a 5, a 42 or the
    // map {"id": 1}. A new data row must fit this test too, since any 5 in its text makes a log
    // line expected.
    const bool invalid = settings.contains("5") || settings.contains("42") || settings.contains("{\"id\": 1}");
    QCOMPARE(log.contains(QStringLiteral("Valor no válido en la propuesta: ")), invalid);
    if (banks == 2)
        QCOMPARE(m.bank_model()->rows()[1]["bankName"].get<std::string>(), std::string("B"));
}

// A new proposal: dated today, valid 15 days, numbered one above the last
// number the settings remember.
void TestProposalModels::newProposalDatesAndNumber_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("settings"); // "" = none
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("until");
    QTest::addColumn<QString>("numero");
    QTest::newRow("first proposal") << QDate(2026, 7, 3) << QString() << "2026-07-03"
                                    << "2026-07-18"
                                    << "PRJ-2026-001";
    QTest::newRow("after the 7th") << QDate(2026, 7, 3) << R"({"lastProposalNumber": 7})"
                                   << "2026-07-03"
                                   << "2026-07-18"
                                   << "PRJ-2026-008";
    // The 15 days run over the year's end: 20 December plus 15 is 4 January 2028. The number takes
    // the year of today, 2027, and the count goes on from 41 to 42 instead of starting again.
    QTest::newRow("across the year") << QDate(2027, 12, 20) << R"({"lastProposalNumber": 41})"
                                     << "2027-12-20"
                                     << "2028-01-04"
                                     << "PRJ-2027-042";
    // Three digits are the least width, not a limit: 999 + 1 is printed as 1000.
    QTest::newRow("past 999") << QDate(2026, 2, 1) << R"({"lastProposalNumber": 999})"
                              << "2026-02-01"
                              << "2026-02-16"
                              << "PRJ-2026-1000";
    // The text "7" is not taken as a count, so the numbering starts at 1.
    QTest::newRow("not a whole number") << QDate(2026, 2, 1) << R"({"lastProposalNumber": "7"})"
                                        << "2026-02-01"
                                        << "2026-02-16"
                                        << "PRJ-2026-001";
}

void TestProposalModels::newProposalDatesAndNumber()
{
    QFETCH(QDate, today);
    QFETCH(QString, settings);
    QFETCH(QString, date);
    QFETCH(QString, until);
    QFETCH(QString, numero);
    TestEnv env;
    // Replaces the day set in init(), and must do so before the model is built, as the constructor
    // derives dates and number from it.
    proposal::set_today([today] { return today; });
    if (!settings.isEmpty())
        QVERIFY(save_local_data(Json::parse(settings.toStdString())));
    ProposalModel m;
    QCOMPARE(m.date(), date);
    QCOMPARE(m.validUntil(), until);
    QCOMPARE(m.numero(), numero);
    QCOMPARE(QString::fromStdString(m.export_data()["numero"].get<std::string>()), numero);
}

// The number is issued with its PDF: the next new proposal takes the one
// above, and a lower number typed by hand never takes the count back.
void TestProposalModels::pdfRequestRemembersTheNumber()
{
    TestEnv env;
    {
        ProposalModel m;
        // Building a model only offers a number and stores nothing, so both models here are
        // offered 001.
        QCOMPARE(m.numero(), QStringLiteral("PRJ-2026-001"));
        ProposalModel unsent; // asked for no PDF: issues nothing
        QCOMPARE(unsent.numero(), QStringLiteral("PRJ-2026-001"));
        m.requestPdfGeneration();
    }
    QCOMPARE(load_local_data()["lastProposalNumber"].get<int>(), 1);
    ProposalModel second;
    QCOMPARE(second.numero(), QStringLiteral("PRJ-2026-002"));
    // The number typed by hand is above the count, so asking for its PDF raises the count from 1
    // to 40.
    second.setNumero(QStringLiteral("PRJ-2026-040"));
    second.requestPdfGeneration();
    second.setNumero(QStringLiteral("PRJ-2026-003"));
    second.requestPdfGeneration();
    second.setNumero(QStringLiteral("Presupuesto especial"));
    second.requestPdfGeneration();
    // Neither 003, which is below 40, nor a text without a number in the known form has changed
    // the count. The next model therefore offers 40 + 1 = 041.
    QCOMPARE(load_local_data()["lastProposalNumber"].get<int>(), 40);
    QCOMPARE(ProposalModel().numero(), QStringLiteral("PRJ-2026-041"));
}

// Issuing (a PDF asked for, the project saved) takes the number: an offered
// number another job issued meanwhile is replaced by the next free one; a
// number restored from a project or typed by hand stays and never takes the
// count back.
void TestProposalModels::issuedNumber_data()
{
    QTest::addColumn<QString>("how"); // "offered", "restored" or "typed"
    QTest::addColumn<QString>("number"); // restored or typed
    QTest::addColumn<int>("meanwhile"); // lastProposalNumber written by another job; 0 = none
    QTest::addColumn<QString>("issued");
    QTest::addColumn<int>("last");
    QTest::newRow("offered, free") << "offered" << QString() << 0 << "PRJ-2026-001" << 1;
    // The offer was 001, but the count has moved to 5, so issuing replaces it with 5 + 1 = 006 and
    // stores 6.
    QTest::newRow("offered, taken meanwhile") << "offered" << QString() << 5 << "PRJ-2026-006" << 6;
    // The boundary case: a count equal to the offered number already means that it is taken, so
    // 001 becomes 002.
    QTest::newRow("offered, the same taken meanwhile") << "offered" << QString() << 1 << "PRJ-2026-002" << 2;
    QTest::newRow("restored below the count") << "restored"
                                              << "PRJ-2026-002" << 5 << "PRJ-2026-002" << 5;
    // The number keeps its year 2025. Its last part, 9, is above 5 and raises the count to 9.
    QTest::newRow("restored above the count") << "restored"
                                              << "PRJ-2025-009" << 5 << "PRJ-2025-009" << 9;
    QTest::newRow("typed below the count") << "typed"
                                           << "PRJ-2026-003" << 5 << "PRJ-2026-003" << 5;
    QTest::newRow("typed text of its own") << "typed"
                                           << "Presupuesto especial" << 5 << "Presupuesto especial" << 5;
}

void TestProposalModels::issuedNumber()
{
    QFETCH(QString, how);
    QFETCH(QString, number);
    QFETCH(int, meanwhile);
    QFETCH(QString, issued);
    QFETCH(int, last);
    TestEnv env;
    proposal::set_today([] { return QDate(2026, 3, 10); });
    ProposalModel m;
    QCOMPARE(m.numero(), QStringLiteral("PRJ-2026-001"));
    if (how == u"restored")
        m.import_data(Json{{"numero", number.toStdString()}});
    else if (how == u"typed")
        m.setNumero(number);
    // Written past the model, after it made its offer, so the model can learn of it only when it
    // issues the number.
    if (meanwhile > 0)
        QVERIFY(modify_local_data([&](Json &data) { data["lastProposalNumber"] = meanwhile; }));
    // Connected after the number was restored or typed, so it counts only the changes made by
    // issuing.
    QSignalSpy changed(&m, &ProposalModel::numeroChanged);
    m.issue_number();
    QCOMPARE(m.numero(), issued);
    // The signal fires only where an offered number had to be replaced.
    QCOMPARE(changed.size(), how == u"offered" && meanwhile > 0 ? 1 : 0);
    QCOMPARE(load_local_data()["lastProposalNumber"].get<int>(), last);
    QCOMPARE(QString::fromStdString(m.export_data()["numero"].get<std::string>()), issued);
    // Issued again (a second PDF, a second save): unchanged.
    m.issue_number();
    QCOMPARE(m.numero(), issued);
    QCOMPARE(load_local_data()["lastProposalNumber"].get<int>(), last);
    // The number issued here is not offered again: with a last count of 6, the next model offers
    // PRJ-2026-007.
    QCOMPARE(ProposalModel().numero(), proposal::proposal_number(2026, last + 1));
}

// A stored record keeps its number; one from before the number was kept
// prints the number it always printed.
void TestProposalModels::storedNumber_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("numero");
    QTest::newRow("kept") << R"({"numero": "PRJ-2025-017"})"
                          << "PRJ-2025-017";
    // A record without the key gets this fixed number, not the PRJ-2026-001 that the model had
    // offered before the import.
    QTest::newRow("older record") << R"({"clientName": "X"})"
                                  << "PRJ-2026-084";
    // An empty text counts as a number that was kept, so the number for older records does not
    // replace it.
    QTest::newRow("empty kept") << R"({"numero": ""})"
                                << "";
}

void TestProposalModels::storedNumber()
{
    QFETCH(QString, record);
    QFETCH(QString, numero);
    TestEnv env;
    ProposalModel m;
    QSignalSpy changed(&m, &ProposalModel::numeroChanged);
    m.import_data(Json::parse(record.toStdString()));
    QCOMPARE(m.numero(), numero);
    QCOMPARE(changed.size(), 1);
    // The record for the PDF must carry the same number as the property, also when it is empty.
    QCOMPARE(QString::fromStdString(m.propuesta()["client"]["numero"].get<std::string>()), numero);
}

void TestProposalModels::totals()
{
    TestEnv env;
    ProposalModel m;
    m.area_model()->addArea(QStringLiteral("A"), 1000);
    m.area_model()->addArea(QStringLiteral("B"), 500);
    QCOMPARE(m.baseInvestment(), 1500.0);
    // 1500 * 18 / 100 = 270, and with the base of 1500 the total is 1770.
    QCOMPARE(m.taxAmount(), 270.0);
    QCOMPARE(m.total(), 1770.0);
    m.area_model()->updateArea(first_id(*m.area_model(), 1), QStringLiteral("investment"), 234.5);
    QCOMPARE(m.baseInvestment(), 1234.5);
    QCOMPARE(m.taxAmount(), 222.20999999999998); // 1234.5 * (18 / 100), unrounded
    m.setIncludeTax(false);
    QCOMPARE(m.taxAmount(), 0.0);
    QCOMPARE(m.total(), 1234.5);
    m.setIncludeTax(true);
    QCOMPARE(m.total(), 1234.5 + 222.20999999999998);

    // The internal cost goes into the first area only, each time anew.
    m.sync_internal_cost(2500);
    // The second cost replaces the first: the area holds 2600, not 5100, and the other area is not
    // touched.
    m.sync_internal_cost(2600);
    QCOMPARE(m.area_model()->rows()[0]["investment"].get<double>(), 2600.0);
    QCOMPARE(m.area_model()->rows()[1]["investment"].get<double>(), 234.5);

    // Saved modules: name or "Módulo Importado", cost read as the import dialog reads it.
    m.import_saved_modules(Json::array({Json{{"name", "Cocina"}, {"cost", 1850.5}}, Json::object(),
                                        Json{{"name", nullptr}, {"cost", " 20.5 "}}, Json{{"name", 7}, {"cost", "x"}},
                                        3, Json{{"name", "Grande"}, {"cost", "1e999"}}}));
    const Json &rows = m.area_model()->rows();
    // Of the six entries the bare 3 is no map and is skipped. The other five are added behind the
    // two areas already there, which makes seven.
    QCOMPARE(rows.size(), size_t(7));
    QCOMPARE(dump(rows[2]["name"]) + dump(rows[2]["investment"]), QStringLiteral(R"("Cocina"1850.5)"));
    QCOMPARE(dump(rows[3]["name"]) + dump(rows[3]["investment"]), QStringLiteral(R"("Módulo Importado"0.0)"));
    // A null name gets the default name, and the cost is read from its text with the blanks around
    // it ignored.
    QCOMPARE(dump(rows[4]["name"]) + dump(rows[4]["investment"]), QStringLiteral(R"("Módulo Importado"20.5)"));
    QCOMPARE(dump(rows[5]["name"]) + dump(rows[5]["investment"]), QStringLiteral(R"("Módulo Importado"0.0)"));
    // The exponent is too large for a double, so the cost becomes 0.0 while the module itself is
    // still added.
    QCOMPARE(dump(rows[6]["name"]) + dump(rows[6]["investment"]), QStringLiteral(R"("Grande"0.0)"));
    // The areas sum to 4705.5; with the tax of 846.99 the total is about 5552.49.
    QCOMPARE(m.total(), 2600.0 + 234.5 + 1850.5 + 20.5 + (2600.0 + 234.5 + 1850.5 + 20.5) * 0.18);
}

void TestProposalModels::logoSetter_data()
{
    QTest::addColumn<QString>("value"); // "<dir>" stands for the test folder
    QTest::addColumn<QString>("expected"); // "<b64>" stands for the file's base64
    QTest::addColumn<bool>("logged"); // "Error convirtiendo logo a base64: "
    // The path has to be decoded before the file is opened: "%20" stands for the blank in "mi
    // logo.jpg". The extension decides the image type in the result.
    QTest::newRow("jpeg file URL with an escaped blank") << "file://<dir>/mi%20logo.jpg"
                                                         << "data:image/jpeg;base64,<b64>" << false;
    QTest::newRow("unknown extension") << "file://<dir>/logo.xyz"
                                       << "data:image/png;base64,<b64>" << false;
    // A missing file gives an empty logo without a log line, unlike a path that exists but cannot
    // be read, such as the folder in the next row.
    QTest::newRow("missing file") << "file://<dir>/nada.png"
                                  << "" << false;
    QTest::newRow("a folder, which cannot be read") << "file://<dir>/carpeta.png"
                                                    << "" << true;
    QTest::newRow("empty") << ""
                           << "" << false;
    QTest::newRow("data text kept") << "data:image/png;base64,AAAA"
                                    << "data:image/png;base64,AAAA" << false;
    QTest::newRow("web address kept") << "https://example.org/l.png"
                                      << "https://example.org/l.png" << false;
}

void TestProposalModels::logoSetter()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(bool, logged);
    TestEnv env;
    // The length keeps the zero byte at the end: 15 bytes up to the second blank, then 0xFF and
    // 0x00, make 17. Without it the array would end before the zero.
    const QByteArray bytes("\x89PNG-ish bytes \xff\x00", 17);
    for (const char *name : {"mi logo.jpg", "logo.xyz"}) {
        QFile f(env.file(QString::fromUtf8(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QVERIFY(QDir(env.root()).mkdir(QStringLiteral("carpeta.png")));
    ProposalModel m;
    QSignalSpy spy(&m, &ProposalModel::logoBase64Changed);
    vdlog::Capture log;
    m.setLogoBase64(value.replace(QStringLiteral("<dir>"), env.root()));
    QCOMPARE(m.logoBase64(), expected.replace(QStringLiteral("<b64>"), QString::fromLatin1(bytes.toBase64())));
    // The setter notifies once for each value, also for an empty one or one that could not be
    // read.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(log.lines().filter(QStringLiteral("ERROR - Error convirtiendo logo a base64: ")).size(), logged ? 1 : 0);
}

void TestProposalModels::storedFileUrlLogo()
{
    TestEnv env;
    QVERIFY(save_local_data(Json{{"logoBase64", "file:///home/u/borrado.png"}}));
    ProposalModel m;
    // The file is gone, so there is no image to show, but the stored text stays in the field. It
    // is this text that goes into the PDF record and back into the settings.
    QCOMPARE(m.logoBase64(), QString());
    QCOMPARE(m.logo_field(), QStringLiteral("file:///home/u/borrado.png"));
    QCOMPARE(m.propuesta()["company"]["logo"].get<std::string>(), std::string("file:///home/u/borrado.png"));
    QCOMPARE(ProposalModel::local_path_of_file_url(QStringLiteral("file:///home/u/a%20b.png")),
             QStringLiteral("/home/u/a b.png"));
    // With a drive letter the slash in front of it is dropped; in the path above, the slash is the
    // root and stays.
    QCOMPARE(ProposalModel::local_path_of_file_url(QStringLiteral("file:///C:/Logos/mi%20logo.jpg")),
             QStringLiteral("C:/Logos/mi logo.jpg"));

    // saveConfiguration writes the field back, with the accounts and their ids, and keeps other keys.
    QVERIFY(save_local_data(Json{{"country", "MX"}, {"logoBase64", "file:///home/u/borrado.png"}, {"otra", 1}}));
    ProposalModel again;
    again.bank_model()->addBank();
    again.setCompanyName(QStringLiteral("Muebles Río"));
    again.saveConfiguration();
    const Json stored = load_local_data();
    QCOMPARE(dump(stored["otra"]), QStringLiteral("1"));
    QCOMPARE(dump(stored["country"]), QStringLiteral(R"("MX")"));
    QCOMPARE(dump(stored["companyName"]), QStringLiteral(R"("Muebles Río")"));
    QCOMPARE(dump(stored["logoBase64"]), QStringLiteral(R"("file:///home/u/borrado.png")"));
    QCOMPARE(dump(stored["banks"][0]["id"]), QStringLiteral("1751500000.123456"));
    // The symbol that came from the country is not written along with the company's own data.
    QVERIFY(!stored.contains("currencySymbol"));
}

// A fresh start's record as the project file stores it.
void TestProposalModels::freshStartGolden()
{
    TestEnv env;
    auto m = seeded_model();
    QFile golden(fixture_path(QStringLiteral("proposal/fresh_quotation.json")));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    // The fixed clock and day make the ids, dates and number the same in each run. Only blanks and
    // line ends around the stored text are trimmed; all else must match exactly.
    QCOMPARE(QString::fromUtf8(ProjectFile::json_text(m->export_data()).value()),
             QString::fromUtf8(golden.readAll()).trimmed());
}

void TestProposalModels::roundTrip()
{
    TestEnv env;
    auto m = seeded_model();
    m->area_model()->addArea(QStringLiteral("Baño"), 320.75);
    const double id = first_id(*m->area_model(), 1);
    m->area_model()->addSpec(id);
    // The first line of an area gets the clock itself as its id, so kT0s names the line just
    // added.
    m->area_model()->updateSpec(id, kT0s, QStringLiteral("category"), QStringLiteral("Tablero"));
    m->setNotes(QStringLiteral("uno\ndos"));
    m->setIncludeTax(false);
    // Goes through the text of the project file, so anything lost in writing or parsing shows in
    // the comparison below.
    const Json saved = Json::parse(ProjectFile::json_text(m->export_data()).value().toStdString());

    // Five seconds later, the second model's seeded rows get other ids. The equal dumps below then
    // show that the ids come from the record.
    proposal::set_clock([] { return kT0 + 5000000; });
    auto other = seeded_model();
    other->setTaxRate(16);
    other->import_data(saved);
    QCOMPARE(dump(other->export_data()), dump(saved));
    // The seeded area holds 0 and the tax is off in the record, so the total is just the 320.75 of
    // the second area.
    QCOMPARE(other->total(), 320.75);
    other->setIncludeTax(true);
    // The import left the rate of 16 set before it, so the tax is 320.75 * 0.16, about 51.32.
    QCOMPARE(other->taxAmount(), 320.75 * (16.0 / 100)); // the project's switch, the run's rate
}

void TestProposalModels::outsideShapes_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("areas"); // the area rows after the import
    QTest::addColumn<QString>("banks");
    QTest::addColumn<QStringList>("logged"); // keys named in "Valor no válido" lines
    QTest::newRow("areas a text, banks a map") << R"({"areas": "x", "banks": {"id": 1}})"
                                               << "[]"
                                               << "[]" << QStringList{"areas", "banks"};
    QTest::newRow("non-map entries dropped") << R"({"areas": [1, {"id": 2.0, "name": "A"}], "banks": [null]})"
                                             << R"([{"id":2.0,"name":"A"}])"
                                             << "[]" << QStringList{"areas", "banks"};
    // The wrong "specs" becomes an empty list, but the investment stays the text "15" in the row;
    // it is read as a number when the sum is made.
    QTest::newRow("specs not a list") << R"({"areas": [{"id": 2.0, "specs": "no", "investment": "15"}]})"
                                      << R"([{"id":2.0,"specs":[],"investment":"15"}])"
                                      << "[]" << QStringList{"specs"};
    // The keys are logged in the order in which the model reads them, not in that of the record,
    // where includeTax stands before notes.
    QTest::newRow("wrongly typed scalars kept out") << R"({"clientName": 5, "includeTax": "sí", "notes": ["a"]})"
                                                    << "[]"
                                                    << "[]" << QStringList{"clientName", "notes", "includeTax"};
}

void TestProposalModels::outsideShapes()
{
    QFETCH(QString, input);
    QFETCH(QString, areas);
    QFETCH(QString, banks);
    QFETCH(QStringList, logged);
    TestEnv env;
    auto m = seeded_model();
    // Starts after the seeding, so only the lines of the import are collected.
    vdlog::Capture log;
    QStringList events = record(*m, [&] { m->import_data(Json::parse(input.toStdString())); });
    QCOMPARE(dump(m->area_model()->rows()), areas);
    QCOMPARE(dump(m->bank_model()->rows()), banks);
    QStringList keys;
    for (const QString &line : log.lines()) {
        // The key is what follows the message text. That text is 33 characters long, so the offset
        // below must change with it.
        const qsizetype at = line.indexOf(QStringLiteral("Valor no válido en la propuesta: "));
        if (at >= 0)
            keys << line.mid(at + 33);
    }
    QCOMPARE(keys, logged);
    // Where the record holds a wrong type or no name, the start value stays. The tax switch keeps
    // its value in the same way.
    QCOMPARE(m->clientName(), QStringLiteral("Familia Orvanes"));
    QVERIFY(m->includeTax());
    QCOMPARE(events.count(QStringLiteral("clientName")), 1); // its signal still fires
    QCOMPARE(events.last(), QStringLiteral("totals"));
    if (areas.contains("\"15\""))
        QCOMPARE(m->baseInvestment(), 15.0); // read as an amount
    // The rows survive every slot without a throw.
    m->area_model()->addSpec(2.0);
    // Only two of the data rows leave an area with id 2.0; for the others both calls meet an
    // unknown id and must do nothing.
    m->area_model()->updateArea(2.0, QStringLiteral("investment"), QStringLiteral("3"));
}

void TestProposalModels::pdfRecord()
{
    TestEnv env;
    auto m = seeded_model();
    m->sync_internal_cost(100);
    m->setIncludeTax(false);
    const Json p = m->propuesta();
    // With the tax off the amount is 0.0, but the rate and its label stay in the record.
    QCOMPARE(dump(p["financial"]),
             QStringLiteral(R"({"baseInvestment":100.0,"taxAmount":0.0,"total":100.0,"includeTax":false,)"
                            R"("taxRate":18.0,"taxLabel":"IGV","currencySymbol":"S/"})"));
    // Counts the keys of the client part by their colons. This holds as long as no value contains
    // a colon itself.
    QCOMPARE(QString::fromStdString(p["client"].dump()).count(u':'), 7);
    QCOMPARE(p["client"]["numero"].get<std::string>(), std::string("PRJ-2026-001"));
    QStringList sent;
    QObject::connect(m.get(), &ProposalModel::sig_generate_dossier, [&sent](const Json &r) { sent << dump(r); });
    m->requestPdfGeneration();
    // The request sends one record, equal to the one taken before it: the offered number was still
    // free, so issuing it changed nothing.
    QCOMPARE(sent, QStringList{dump(p)});
    QCOMPARE(m->getCountries().size(), 21);
    // Each country is a pair of its code and the text to show, which holds the name and the
    // currency symbol.
    QCOMPARE(m->getCountries().first().toList(), (QVariantList{QStringLiteral("AR"), QStringLiteral("Argentina ($)")}));
}
