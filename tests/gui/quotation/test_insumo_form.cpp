/*
 * Tests the supply form on its own, against a small price store built in memory for each test.
 * Typing a name that exactly matches a stored item pulls its category, price and format into the
 * form, and get_data() then reports only the fields of the category on display. The tests follow
 * that path from both ends, through typed names and through load_data_to_edit(), and compare the
 * result as JSON text. They also cover the category selector, the name completer, number entry
 * under a comma locale and the initial keyboard focus. The test environment must exist before a
 * price manager is created, so init() builds it and cleanup() drops it.
 */
#include "test_quotation.h"

#include "base/pricing/price_manager.h"
#include "gui/quotation/decimal_spin_box.h"
#include "gui/quotation/insumo_form_dialog.h"
#include "support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

// Texts of the tables (the build refuses implicit conversions from char *).
inline QString S(const char *text)
{
    return QString::fromUtf8(text);
}
inline QStringList L(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

// Owned here and replaced for every test and data row, so no test sees what another one stored.
std::unique_ptr<TestEnv> g_env;

// Compares the dumped text, which makes the check strict: 3 and 3.0 differ, and so does another
// order of the keys, since this JSON type keeps insertion order.
#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(QString::fromStdString((actual).dump()), QString::fromStdString((expected).dump()))

// A small catalogue covering every autofill path.
void fill_catalogue(PriceManager &pm)
{
    // Stores the price under the bare name and the category under "_type_" plus the name; a null
    // tipo leaves the item without a category.
    auto item = [&pm](const std::string &name, Json price, const char *tipo) {
        pm.set(name, std::move(price));
        if (tipo)
            pm.set("_type_" + name, tipo);
    };
    // The price is text with a decimal comma on purpose; autofill has to read it as 12.5.
    item("Melamina Blanca", "12,50", "Tablero");
    pm.set("_format_l_Melamina Blanca", 2.75);
    pm.set("_format_a_Melamina Blanca", 1.83);
    item("Canto PVC", 3, "Enchape");
    // The same two format keys serve both kinds: for a board they fill length and width, for a
    // band its width and thickness.
    pm.set("_format_l_Canto PVC", 22);
    pm.set("_format_a_Canto PVC", 0.4);
    item("Tirador", 5.5, "Accesorio");
    // By length, but with no length stored, so the form must show its length row with 0.
    pm.set("_format_sub_Tirador", "largo");
    item("Perfil", 8.0, "Accesorio");
    pm.set("_format_sub_Perfil", "metro");
    // A length is stored although the subtype is per metre; the result must leave it out.
    pm.set("_format_largo_Perfil", 3000.0);
    item("Sin tipo", 7.0, nullptr);
    // Price and length lie above the form's limits and the width lies below zero, to show that
    // stored values are clamped.
    item("Caro", 2e9, "Tablero");
    pm.set("_format_l_Caro", 12.5);
    pm.set("_format_a_Caro", -1.0);
    item("Texto", "abc", "Servicio/Otro");
    // Has a category like a normal item, but its leading underscore keeps autofill from using it.
    item("_oculto", 9.0, "Tablero");
    pm.set("_global_margen", 30);
    // "Otro" isn't one of the form's categories: the completer skips this item, while autofill
    // still takes its price.
    item("Raro", 1.0, "Otro");
}

} // namespace

void TestInsumoForm::init()
{
    g_env = std::make_unique<TestEnv>();
}

void TestInsumoForm::cleanup()
{
    g_env.reset();
}

// The page number belongs to the category, not to its place in the selector: "Servicio/Otro" opens
// page 3 even when it is the sole entry, and a list that starts with the band opens page 1.
void TestInsumoForm::allowedCategories_data()
{
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("page");
    const QStringList four = L({"Tablero", "Enchape", "Accesorio", "Servicio/Otro"});
    // An empty list means no restriction, not an empty selector.
    QTest::newRow("none: the four") << QStringList() << four << 0;
    QTest::newRow("materials") << L({"Tablero", "Enchape", "Accesorio"}) << L({"Tablero", "Enchape", "Accesorio"}) << 0;
    QTest::newRow("services alone") << L({"Servicio/Otro"}) << L({"Servicio/Otro"}) << 3;
    QTest::newRow("band first") << L({"Enchape", "Tablero"}) << L({"Enchape", "Tablero"}) << 1;
}

void TestInsumoForm::allowedCategories()
{
    QFETCH(QStringList, allowed);
    QFETCH(QStringList, items);
    QFETCH(int, page);
    InsumoFormDialog form(QStringLiteral("S/."), nullptr, nullptr, allowed);
    QStringList shown;
    for (int i = 0; i < form.combo_categoria->count(); ++i)
        shown << form.combo_categoria->itemText(i);
    QCOMPARE(shown, items);
    QCOMPARE(form.stack->currentIndex(), page);
    QCOMPARE(form.windowTitle(), QStringLiteral("Registrar/Buscar Material"));
    QCOMPARE(form.minimumWidth(), 400);
}

// The completer offers items whose stored category is among the allowed ones, so the item without
// a category and the one marked "Otro" never appear, whereas "_oculto" does because it has a
// category.
void TestInsumoForm::completerNamesInStoreOrder()
{
    PriceManager pm;
    fill_catalogue(pm);
    InsumoFormDialog all(QStringLiteral("S/."), nullptr, &pm);
    QCOMPARE(all.completion_names(),
             (L({"Melamina Blanca", "Canto PVC", "Tirador", "Perfil", "Caro", "Texto", "_oculto"})));
    InsumoFormDialog materials(QStringLiteral("S/."), nullptr, &pm, L({"Tablero", "Enchape", "Accesorio"}));
    QCOMPARE(materials.completion_names(),
             (L({"Melamina Blanca", "Canto PVC", "Tirador", "Perfil", "Caro", "_oculto"})));
    InsumoFormDialog services(QStringLiteral("S/."), nullptr, &pm, L({"Servicio/Otro"}));
    QCOMPARE(services.completion_names(), L({"Texto"}));

    // Case-insensitive, anywhere in the name, in store order.
    QCompleter *completer = materials.txt_desc->completer();
    QVERIFY(completer);
    QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
    QCOMPARE(completer->filterMode(), Qt::MatchContains);
    QCOMPARE(completer->completionMode(), QCompleter::PopupCompletion);
    // "AN" occurs inside "Blanca" and "Canto", never at the start of a name, so this one prefix
    // tests both the letter case and the match anywhere.
    completer->setCompletionPrefix(QStringLiteral("AN"));
    QStringList proposed;
    // setCurrentRow() returns false past the last match, which ends the loop.
    for (int i = 0; completer->setCurrentRow(i); ++i)
        proposed << completer->currentCompletion();
    QCOMPARE(proposed, (L({"Melamina Blanca", "Canto PVC"})));
}

// Separates two cases: without a catalogue there is no completer and no autofill, while an empty
// catalogue still gets a completer that has nothing to propose.
void TestInsumoForm::noMapNoCompleter()
{
    PriceManager pm;
    fill_catalogue(pm);
    InsumoFormDialog plain(QStringLiteral("S/."));
    QVERIFY(!plain.txt_desc->completer());
    // This name exists in the manager above, but the form was never given that manager, so its
    // fields stay at 0.
    plain.txt_desc->setText(QStringLiteral("Melamina Blanca"));
    QCOMPARE(plain.spin_precio->value(), 0.0);
    QCOMPARE(plain.spin_largo_t->value(), 0.0);

    PriceManager empty(QStringLiteral("vacio.json"));
    InsumoFormDialog with_empty(QStringLiteral("S/."), nullptr, &empty);
    QVERIFY(with_empty.txt_desc->completer());
    QVERIFY(with_empty.completion_names().isEmpty());
}

// Each row gives the typed text, the full result and whether the accessory's length row shows.
// Where nothing matches, the form keeps its first category, "Tablero", with zeros.
void TestInsumoForm::autofill_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // get_data as JSON
    QTest::addColumn<bool>("length_row");
    QTest::newRow("exact board, comma price")
        << S("Melamina Blanca")
        << S(R"({"tipo":"Tablero","nombre":"Melamina Blanca","precio":12.5,"largo":2.75,"ancho":1.83})") << false;
    QTest::newRow("other letter case: nothing")
        << S("melamina blanca")
        << S(R"({"tipo":"Tablero","nombre":"melamina blanca","precio":0.0,"largo":0.0,"ancho":0.0})") << false;
    // The lookup uses the text as typed, blank included, so it finds nothing; the reported name is
    // trimmed all the same.
    QTest::newRow("trailing blank: nothing")
        << S("Melamina Blanca ")
        << S(R"({"tipo":"Tablero","nombre":"Melamina Blanca","precio":0.0,"largo":0.0,"ancho":0.0})") << false;
    QTest::newRow("band") << S("Canto PVC")
                          << S(R"({"tipo":"Enchape","nombre":"Canto PVC","precio":3.0,"ancho_e":22.0,"espesor":0.4})")
                          << false;
    QTest::newRow("by length without a length")
        << S("Tirador")
        << S(R"({"tipo":"Accesorio","nombre":"Tirador","precio":5.5,"subtipo":"largo","largo_acc":0.0})") << true;
    QTest::newRow("per metre") << S("Perfil")
                               << S(R"({"tipo":"Accesorio","nombre":"Perfil","precio":8.0,"subtipo":"metro"})")
                               << false;
    // The price 7.0 is in the store, but without a category the item isn't applied at all.
    QTest::newRow("no stored category: nothing, not even the price")
        << S("Sin tipo") << S(R"({"tipo":"Tablero","nombre":"Sin tipo","precio":0.0,"largo":0.0,"ancho":0.0})")
        << false;
    QTest::newRow("key with underscore: nothing")
        << S("_oculto") << S(R"({"tipo":"Tablero","nombre":"_oculto","precio":0.0,"largo":0.0,"ancho":0.0})") << false;
    // 2e9 is held at 1e9, the length of 12.5 at 10 and the width of -1 at 0.
    QTest::newRow("held within the ranges")
        << S("Caro") << S(R"({"tipo":"Tablero","nombre":"Caro","precio":1000000000.0,"largo":10.0,"ancho":0.0})")
        << false;
    QTest::newRow("text price reads 0") << S("Texto") << S(R"({"tipo":"Servicio/Otro","nombre":"Texto","precio":0.0})")
                                        << false;
    // Here the price of 1.0 does arrive; the category can't be selected, so the selector stays on
    // "Tablero".
    QTest::newRow("unknown category: price only")
        << S("Raro") << S(R"({"tipo":"Tablero","nombre":"Raro","precio":1.0,"largo":0.0,"ancho":0.0})") << false;
}

void TestInsumoForm::autofill()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(bool, length_row);
    // Declared before the form, which receives its address, so the manager is destroyed after the
    // form.
    PriceManager pm;
    fill_catalogue(pm);
    InsumoFormDialog form(QStringLiteral("S/."), nullptr, &pm);
    // Setting the text is enough to start the autofill; the completer's popup plays no part.
    form.txt_desc->setText(typed);
    QCOMPARE_JSON(form.get_data(), Json::parse(expected.toStdString()));
    // The form is never shown, so isVisible() would be false for every child; isHidden() tells
    // whether the row itself was switched off.
    QCOMPARE(!form.frame_largo_acc->isHidden(), length_row);
}

// A second match moves the form to the new item's category and page, but doesn't clear the pages
// left behind.
void TestInsumoForm::lastMatchWinsCategory()
{
    PriceManager pm;
    fill_catalogue(pm);
    InsumoFormDialog form(QStringLiteral("S/."), nullptr, &pm);
    form.txt_desc->setText(QStringLiteral("Melamina Blanca"));
    form.txt_desc->setText(QStringLiteral("Canto PVC"));
    QCOMPARE(form.combo_categoria->currentText(), QStringLiteral("Enchape"));
    QCOMPARE(form.stack->currentIndex(), 1);
    QCOMPARE_JSON(form.get_data(),
                  Json::parse(R"({"tipo":"Enchape","nombre":"Canto PVC","precio":3.0,"ancho_e":22.0,"espesor":0.4})"));
    // The leftover length is harmless to the result because get_data() reads just the current
    // category's page.
    QCOMPARE(form.spin_largo_t->value(), 2.75); // the board page keeps what it got
}

// Lists the keys in the order they are expected; "subtipo=" also pins the value of that key.
void TestInsumoForm::resultKeysPerCategory_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("mode"); // radio to select, or empty
    QTest::addColumn<QString>("keys");
    QTest::newRow("board") << S("Tablero") << QString() << S("tipo nombre precio largo ancho");
    QTest::newRow("band") << S("Enchape") << QString() << S("tipo nombre precio ancho_e espesor");
    QTest::newRow("accessory per unit") << S("Accesorio") << S("unidad") << S("tipo nombre precio subtipo=unidad");
    QTest::newRow("accessory by length") << S("Accesorio") << S("largo")
                                         << S("tipo nombre precio subtipo=largo largo_acc");
    QTest::newRow("accessory per metre") << S("Accesorio") << S("metro") << S("tipo nombre precio subtipo=metro");
    QTest::newRow("service") << S("Servicio/Otro") << QString() << S("tipo nombre precio");
}

void TestInsumoForm::resultKeysPerCategory()
{
    QFETCH(QString, tipo);
    QFETCH(QString, mode);
    QFETCH(QString, keys);
    InsumoFormDialog form;
    // Every field holds a value, so only the category decides what is reported.
    for (DecimalSpinBox *spin : {form.spin_largo_t, form.spin_ancho_t, form.spin_ancho_e, form.spin_espesor_e,
                                 form.spin_largo_acc, form.spin_precio})
        spin->setValue(1.5);
    // By length is chosen first, so the per-unit and per-metre rows make a real switch, and the
    // "largo" rows need no branch of their own below.
    form.radio_largo->setChecked(true);
    form.combo_categoria->setCurrentText(tipo);
    if (mode == QLatin1String("unidad"))
        form.radio_unidad->setChecked(true);
    else if (mode == QLatin1String("metro"))
        form.radio_metro->setChecked(true);
    // Only the accessory rows name a mode; for the other categories the length row isn't checked.
    if (!mode.isEmpty())
        QCOMPARE(!form.frame_largo_acc->isHidden(), mode == QLatin1String("largo"));
    QStringList got;
    const Json data = form.get_data();
    // Items come out in insertion order, so the joined text checks the order of the keys as well
    // as their presence.
    for (const auto &[k, v] : data.items())
        got << (k == "subtipo" ? QString::fromStdString(k + "=" + v.get<std::string>()) : QString::fromStdString(k));
    QCOMPARE(got.join(u' '), keys);
}

// Loading an item for editing and reading it back must not lose digits: a thickness of 0.45 stays
// 0.45, while blanks around the name go.
void TestInsumoForm::editKeepsPreciseValues()
{
    InsumoFormDialog form;
    form.load_data_to_edit(Json::parse(
        R"({"tipo":"Enchape","nombre":"  Canto 0.45  ","precio":250000.0,"format_data":{"ancho_e":22.0,"espesor":0.45}})"));
    QCOMPARE_JSON(
        form.get_data(),
        Json::parse(R"({"tipo":"Enchape","nombre":"Canto 0.45","precio":250000.0,"ancho_e":22.0,"espesor":0.45})"));

    InsumoFormDialog board;
    // Numbers may arrive as text: "2.44" is read as 2.44, and "1234567890.5" is read and then held
    // at the limit of 1e9.
    board.load_data_to_edit(Json::parse(
        R"({"tipo":"Tablero","nombre":"MDF","precio":"1234567890.5","format_data":{"largo":"2.44","ancho":2.14}})"));
    QCOMPARE_JSON(board.get_data(),
                  Json::parse(R"({"tipo":"Tablero","nombre":"MDF","precio":1000000000.0,"largo":2.44,"ancho":2.14})"));

    InsumoFormDialog accessory;
    accessory.load_data_to_edit(Json::parse(
        R"({"tipo":"Accesorio","nombre":"Tirador","precio":3,"format_data":{"subtipo":"largo","largo_acc":600.25}})"));
    QCOMPARE_JSON(
        accessory.get_data(),
        Json::parse(R"({"tipo":"Accesorio","nombre":"Tirador","precio":3.0,"subtipo":"largo","largo_acc":600.25})"));
}

// Missing keys have defined results: no category means "Servicio/Otro", no name an empty one and
// no price 0.
void TestInsumoForm::emptyEditInput()
{
    InsumoFormDialog form;
    // A price other than 0 beforehand, so the 0.0 below proves that the load resets it.
    form.spin_precio->setValue(4.0);
    form.load_data_to_edit(Json::object());
    QCOMPARE(form.combo_categoria->currentText(), QStringLiteral("Servicio/Otro"));
    QCOMPARE(form.stack->currentIndex(), 3);
    QCOMPARE_JSON(form.get_data(), Json::parse(R"({"tipo":"Servicio/Otro","nombre":"","precio":0.0})"));

    // A category the selector lacks leaves it where it was.
    InsumoFormDialog services(QStringLiteral("S/."), nullptr, nullptr, L({"Servicio/Otro"}));
    services.load_data_to_edit(Json::parse(R"({"tipo":"Tablero","nombre":"x","format_data":{"largo":2.0}})"));
    QCOMPARE(services.combo_categoria->currentText(), QStringLiteral("Servicio/Otro"));
    // The format follows the item's own category, so the board length is filled in even though the
    // selector can't show "Tablero".
    QCOMPARE(services.spin_largo_t->value(), 2.0);
}

// Under a German locale the comma is the decimal sign and the point groups thousands; the price
// box must take either one as the decimal sign.
void TestInsumoForm::typedCommaOrPointWhateverLocale()
{
    const QLocale before;
    // Set before the form is built, because widgets pick up the default locale when they are
    // created.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        InsumoFormDialog form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const std::pair<const char *, double> typed[] = {{"12,5", 12.5}, {"7.25", 7.25}, {"0,45", 0.45}};
        for (const auto &[text, value] : typed) {
            form.spin_precio->setFocus();
            // Selecting the whole text makes the typed keys replace the old value instead of being
            // inserted into it.
            form.spin_precio->selectAll();
            QTest::keyClicks(form.spin_precio, QString::fromLatin1(text));
            QCOMPARE(form.spin_precio->value(), value);
        }
        form.spin_precio->setValue(1234567.5);
        // The shown text keeps a point and has no group separators, whatever the default locale.
        QCOMPARE(form.spin_precio->text(), QStringLiteral("1234567.50"));
        QStringList labels;
        for (const QLabel *label : form.findChildren<QLabel *>())
            labels << label->text();
        QVERIFY(labels.contains(QStringLiteral("Precio Unitario (S/.):")));
    }
    QLocale::setDefault(before);
}

// The form opens with the keyboard in the name field, over a catalogue or not.
void TestInsumoForm::opensWithKeyboardInName()
{
    PriceManager pm;
    // The null pointer needs its type spelled out: the braced list must hold elements of one type
    // for the loop to deduce it.
    for (PriceManager *catalogue : {static_cast<PriceManager *>(nullptr), &pm}) {
        InsumoFormDialog form(QStringLiteral("S/"), nullptr, catalogue, L({"Tablero", "Enchape", "Accesorio"}));
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(form.txt_desc));
        // Sent to the focused widget, not to the name field directly, so the text arrives there
        // only if the form really opened with the focus in place.
        QTest::keyClicks(QApplication::focusWidget(), S("Melamina"));
        QCOMPARE(form.txt_desc->text(), S("Melamina"));
        form.reject();
    }
}
