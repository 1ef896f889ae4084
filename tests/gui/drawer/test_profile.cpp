/*
 * Checks the profile page against the three places where its values live: the entries, the config
 * map the drawer points to, and the stored data. Opening the section fills the entries from the
 * map, and save_profile_data carries them to the map and the store, so the tests read back more
 * than one side. The country goes its own way: a choice in the combo box announces itself through
 * region_changed and lasts for the session, while a save leaves the stored country alone.
 */
#include "drawer_fixture.h"
#include "test_drawer.h"

#include "base/region/app_country.h"
#include "base/settings/settings_store.h"
#include "gui/drawer/profile_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Takes the map by reference because its address is handed on: what a save changes shows up in the
// caller's config.
void open_profile(UnifiedLeftDrawer &d, Json &config)
{
    d.open_section(QStringLiteral("profile"), &config);
}

} // namespace

void TestProfilePage::init()
{
    // The session country is not tied to a drawer, so a choice made in one test would otherwise be
    // preselected in the next.
    region_testing::reset_session_country();
}

void TestProfilePage::emptyStore()
{
    DrawerFixture f(false);
    Json config = Json::object();
    open_profile(*f.drawer, config);
    DrawerProfilePage *p = f.drawer->page_profile;
    const QList<QPair<QLineEdit *, QString>> entries = {{p->e_name, QStringLiteral("Nombre")},
                                                        {p->e_phone, QStringLiteral("Teléfono")},
                                                        {p->e_address, QStringLiteral("Ciudad/Estado")}};
    for (const auto &[entry, placeholder] : entries) {
        QCOMPARE(entry->text(), QString());
        QCOMPARE(entry->placeholderText(), placeholder);
    }
    QCOMPARE(p->combo_country->count(), 21);
    // Peru is preselected when nothing is stored. It is not the first entry, as the check of entry
    // 0 shows, so a combo box merely left at its start would fail here.
    QCOMPARE(p->combo_country->currentData().toString(), QStringLiteral("PE"));
    QCOMPARE(p->combo_country->currentText(), QStringLiteral("Perú (S/)"));
    QCOMPARE(p->combo_country->itemData(0).toString(), QStringLiteral("AR"));
}

void TestProfilePage::storedCountryPreselected()
{
    TestEnv env;
    // The store is written before the drawer exists, because the country is already preselected
    // when the constructor returns.
    QVERIFY(save_local_data(Json{{"country", "MX"}}));
    QSignalSpy changed(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed);
    UnifiedLeftDrawer drawer;
    QCOMPARE(drawer.page_profile->combo_country->currentData().toString(), QStringLiteral("MX"));
    QCOMPARE(changed.count(), 0); // neither the filling nor the preselection is a choice
}

void TestProfilePage::countryChoiceHoldsForTheRun()
{
    TestEnv env;
    QVERIFY(save_local_data(Json{{"country", "MX"}}));
    ScriptedPrompts prompts;
    // Held by pointer so that it can be replaced further down, which stands for a new start of the
    // program.
    auto drawer = std::make_unique<UnifiedLeftDrawer>();
    drawer->set_prompts(&prompts);
    QComboBox *combo = drawer->page_profile->combo_country;
    QSignalSpy changed(&AppCountryManager::region_signals(), &GlobalRegionSignals::region_changed);
    // An index set from code counts as a choice just like one made by hand; it sends one
    // region_changed with the country code.
    combo->setCurrentIndex(combo->findData(QStringLiteral("CO")));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), QStringLiteral("CO"));
    QCOMPARE(AppCountryManager::get_current_country(), QStringLiteral("CO"));
    // Setting the index that is already current is no change, so no second signal follows.
    combo->setCurrentIndex(combo->currentIndex());
    QCOMPARE(changed.count(), 1);

    Json config = load_local_data();
    open_profile(*drawer, config);
    drawer->page_profile->save_profile_data();
    Json stored = load_local_data();
    // The choice of CO holds for the session only: the save writes the profile and leaves MX in
    // the store.
    QCOMPARE_JSON(stored["country"], Json("MX"));
    QVERIFY(!stored.contains("currencySymbol"));

    // The next start begins with the stored country again.
    region_testing::reset_session_country();
    // The old drawer is deleted by this assignment and combo with it, so the check goes through
    // the new drawer.
    drawer = std::make_unique<UnifiedLeftDrawer>();
    QCOMPARE(drawer->page_profile->combo_country->currentData().toString(), QStringLiteral("MX"));
}

void TestProfilePage::unsavedTextReplacedOnReopening()
{
    DrawerFixture f(false);
    Json config = Json{{"name", "Ana"}, {"phone", "555"}};
    open_profile(*f.drawer, config);
    DrawerProfilePage *p = f.drawer->page_profile;
    p->e_name->setText(QStringLiteral("Otra"));
    p->e_address->setText(QStringLiteral("Lima"));
    // Closing neither saves the typed texts nor asks about them.
    f.drawer->close_drawer();
    open_profile(*f.drawer, config);
    QCOMPARE(p->e_name->text(), QStringLiteral("Ana"));
    QCOMPARE(p->e_phone->text(), QStringLiteral("555"));
    // The map has no address, so the entry is emptied; "Lima" must not linger from the earlier
    // opening.
    QCOMPARE(p->e_address->text(), QString());
    // Refilling is read-only for the map: it gains no empty address key either.
    QCOMPARE_JSON(config, (Json{{"name", "Ana"}, {"phone", "555"}}));
}

void TestProfilePage::saves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("address");
    QTest::newRow("typed") << "Ana Pérez"
                           << "+51 999 888 777"
                           << "Arequipa";
    // Nothing is trimmed or dropped: a phone of one blank is stored as one blank.
    QTest::newRow("blanks kept as typed") << "  Ana  "
                                          << " "
                                          << "Cusco ";
    // Empty entries are saved as well and overwrite the old values, so a user can clear a field.
    QTest::newRow("all empty") << ""
                               << ""
                               << "";
}

void TestProfilePage::saves()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, address);
    DrawerFixture f(false);
    // The three fields start with other values, so a save that did nothing would show. email has
    // no entry on the page and must pass through unchanged.
    Json config = Json{{"name", "Vieja"}, {"phone", "1"}, {"address", "x"}, {"email", "a@b.c"}};
    open_profile(*f.drawer, config);
    DrawerProfilePage *p = f.drawer->page_profile;
    p->e_name->setText(name);
    p->e_phone->setText(phone);
    p->e_address->setText(address);
    p->btn_save->click();
    // box_texts joins title and text of a box with a bar; a single element means that one box was
    // shown.
    QCOMPARE(f.prompts.box_texts(),
             QStringList{QStringLiteral("Perfil Guardado|Tus datos personales se han actualizado correctamente.")});
    Json stored = load_local_data();
    QCOMPARE_JSON(stored["name"], Json(name.toStdString()));
    QCOMPARE_JSON(stored["phone"], Json(phone.toStdString()));
    QCOMPARE_JSON(stored["address"], Json(address.toStdString()));
    QCOMPARE_JSON(stored["email"], Json("a@b.c")); // the window's other keys go too
    QCOMPARE_JSON(config["name"], Json(name.toStdString()));
}

void TestProfilePage::saveKeepsOtherWritersKeys()
{
    DrawerFixture f(false);
    QVERIFY(save_local_data(Json{{"last_update_check", "2024-01-01"}, {"telemetry_queue", Json::array({1})}}));
    Json config = load_local_data(); // the window's copy, loaded at start
    // Meanwhile the start-up checks and the usage reporter write the store.
    QVERIFY(modify_local_data([](Json &d) {
        d["last_update_check"] = "2024-03-10";
        d["last_read_announcement_id"] = 7;
        d["telemetry_queue"] = Json::array();
    }));
    open_profile(*f.drawer, config);
    f.drawer->page_profile->e_name->setText(QStringLiteral("Ana"));
    f.drawer->page_profile->save_profile_data();
    Json stored = load_local_data();
    QCOMPARE_JSON(stored["name"], Json("Ana"));
    // config still holds 2024-01-01 and the queue [1] from before the other writers. The save must
    // not put these stale values back over the newer ones.
    QCOMPARE_JSON(stored["last_update_check"], Json("2024-03-10"));
    QCOMPARE_JSON(stored["last_read_announcement_id"], Json(7));
    QCOMPARE_JSON(stored["telemetry_queue"], Json::array());
}

void TestProfilePage::failedSaveSaysSo()
{
    DrawerFixture f(false);
    Json config = Json::object();
    open_profile(*f.drawer, config);
    f.drawer->page_profile->e_name->setText(QStringLiteral("Ana"));
    // Makes writing the store fail without touching the disk. The reason given here does not
    // appear in the expected box text.
    settings_testing::set_writer(
        [](const QString &, const QByteArray &) { return VoidResult::failure(QStringLiteral("disco lleno")); });
    f.drawer->page_profile->save_profile_data();
    // Taken out before the checks: a failing QCOMPARE returns at once and would leave this writer
    // in place for later tests.
    settings_testing::set_writer({});
    QCOMPARE(f.prompts.boxes.size(), 1);
    QCOMPARE(f.prompts.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(f.prompts.last_box(),
             QStringLiteral("Error al Guardar|No se pudieron guardar tus datos personales. "
                            "Los cambios se mantienen solo en esta sesión."));
    // After a failed write the map has the new name and the store does not, which is what the box
    // tells the user about this session.
    QCOMPARE_JSON(config["name"], Json("Ana"));
    QVERIFY(!load_local_data().contains("name"));
}
