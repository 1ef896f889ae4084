/*
 * Builds a form for the country and three text fields, fills the fields from the drawer's
 * `project_config` and writes them back on request. The constructor creates the widgets once;
 * `_refresh_profile_data` loads the stored texts afterwards, so the entries stay blank until it
 * runs. Saving goes through the same shared map and then to the settings store. The country takes
 * another path: a change in the combo box goes straight to AppCountryManager and needs no press of
 * the save button.
 */
#include "gui/drawer/profile_page.h"

#include "base/region/app_country.h"
#include "base/settings/settings_store.h"
#include "gui/drawer/drawer_page.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A missing key or a value that is not a string, such as a number or null, gives an empty text;
// calling `get<std::string>` on such a value would throw.
QString config_text(const Json &config, const char *key)
{
    const auto it = config.find(key);
    return it != config.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

DrawerProfilePage::DrawerProfilePage(UnifiedLeftDrawer *drawer) : QWidget(drawer), m_drawer(drawer)
{
    _setup_profile_ui();
}

void DrawerProfilePage::_setup_profile_ui()
{
    QVBoxLayout *column = make_drawer_page_shell(this);
    // `make_drawer_card` fills this pointer through its parameter, so it may be used only after
    // that call.
    QVBoxLayout *card_layout = nullptr;
    QFrame *card = make_drawer_card(card_layout);
    column->addWidget(card);
    column->addStretch();

    card_layout->addWidget(make_drawer_title(QStringLiteral("Mis Datos Personales")));
    auto *form = new QFormLayout();
    form->setVerticalSpacing(10);
    // Each label sits on a line above its field, which leaves the field the full width of the
    // narrow drawer.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);

    combo_country = new QComboBox();
    combo_country->setMinimumHeight(METRICS.INPUT_HEIGHT);
    combo_country->setStyleSheet(
        QStringLiteral(
            "QComboBox { font-family: %1; background-color: %2; border: 1px solid %3; "
            "border-radius: 6px; padding: 0px 15px; color: %4; font-size: %5; } "
            "QComboBox::drop-down { border: none; } "
            "QComboBox::down-arrow { image: url(:/assets/icon_chevron_down.svg); width: 14px; height: 14px; }")
            .arg(theme_text(APP_FONT_PRIMARY), theme_text(C_BLANCO), theme_text(C_BORDER_DARK),
                 theme_text(C_GRIS_OSCURO), METRICS.FONT_SIZE_BODY));
    // The label is what the user sees; the code travels as item data and is what `findData` and
    // `_on_country_selected` work with.
    for (const auto &[code, label] : AppCountryManager::get_all_countries_list())
        combo_country->addItem(label, code);
    const int current = combo_country->findData(AppCountryManager::get_current_country());
    // `findData` gives -1 for a code that is not in the list, and setting that index would blank
    // the box.
    if (current >= 0)
        combo_country->setCurrentIndex(current);
    // Connected only now, so neither the filling nor the preselection changes the country.
    connect(combo_country, &QComboBox::currentIndexChanged, this, &DrawerProfilePage::_on_country_selected);

    // The entries are made without a parent; adding the form to the card's layout hands them to
    // the card.
    e_name = UnifiedLeftDrawer::_create_entry(QStringLiteral("Nombre"));
    e_phone = UnifiedLeftDrawer::_create_entry(QStringLiteral("Teléfono"));
    e_address = UnifiedLeftDrawer::_create_entry(QStringLiteral("Ciudad/Estado"));
    form->addRow(QStringLiteral("País:"), combo_country);
    form->addRow(QStringLiteral("Nombre:"), e_name);
    form->addRow(QStringLiteral("Teléfono:"), e_phone);
    form->addRow(QStringLiteral("Ciudad/Estado:"), e_address);
    card_layout->addLayout(form);

    btn_save =
        UnifiedLeftDrawer::_create_main_btn(QStringLiteral("Guardar Perfil"), QStringLiteral("DrawerBtnDarkGreen"));
    btn_save->setMinimumWidth(220);
    btn_save->setMaximumWidth(280);
    card_layout->addWidget(btn_save, 0, Qt::AlignCenter);
    connect(btn_save, &QPushButton::clicked, this, &DrawerProfilePage::save_profile_data);
}

void DrawerProfilePage::_refresh_profile_data()
{
    // The pointer is followed at each call because `open_section` may have put another map behind
    // it. Text typed but not saved is overwritten here.
    const Json &config = *m_drawer->project_config;
    e_name->setText(config_text(config, "name"));
    e_phone->setText(config_text(config, "phone"));
    e_address->setText(config_text(config, "address"));
}

void DrawerProfilePage::_on_country_selected()
{
    // With no current item the data is invalid and turns into an empty text, which is not passed
    // on as a country.
    const QString code = combo_country->currentData().toString();
    if (!code.isEmpty())
        AppCountryManager::set_country(code, false);
}

void DrawerProfilePage::save_profile_data()
{
    // This is a reference to the shared map, not a copy: the new values are in it before the save
    // is tried, so they hold for the session even if writing fails. Missing keys are created, and
    // an emptied entry is stored as an empty string.
    Json &config = *m_drawer->project_config;
    config["name"] = e_name->text().toStdString();
    config["phone"] = e_phone->text().toStdString();
    config["address"] = e_address->text().toStdString();
    Prompts &prompts = m_drawer->prompts();
    // Only the window's own keys go back, into a fresh copy of the store, so
    // the start-up dates, the announcement id and the usage queue stay as stored.
    if (!save_project_config(config)) {
        prompts.critical(m_drawer, QStringLiteral("Error al Guardar"),
                         QStringLiteral("No se pudieron guardar tus datos personales. Los cambios se mantienen "
                                        "solo en esta sesión."));
        return;
    }
    prompts.information(m_drawer, QStringLiteral("Perfil Guardado"),
                        QStringLiteral("Tus datos personales se han actualizado correctamente."));
}
