/*
 * Shows the saved quotations as a list of check boxes and hands the ticked ones to the caller. The
 * constructor loads the records into modules_data, and refresh_list turns them into rows, each
 * with a delete button bound to the record's index in that array. Deleting writes the shortened
 * array to the store first and only then replaces modules_data and rebuilds the rows, which keeps
 * those indexes valid. Accepting collects the ticked records in selected_modules and closes the
 * dialog only if there is at least one.
 */
#include "gui/quotation/import_module_dialog.h"

#include "base/core/json_big_integer.h"
#include "base/core/numbers.h"
#include "base/proposal/proposal_values.h"
#include "base/settings/saved_modules_store.h"
#include "base/theme/theme.h"
#include "gui/mainwindow/prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Strings come out without JSON quotes, and null becomes an empty text, so a null name gets the
// same fallback caption as a missing one.
QString plain_text(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return QString();
    return json_message_text(value);
}

} // namespace

// A null `prompts` selects the shared default. The dialog keeps only a pointer, so an object
// passed in must outlive it.
ImportModuleDialog::ImportModuleDialog(QWidget *parent, Prompts *prompts)
    : QDialog(parent), m_prompts(prompts ? prompts : &default_prompts())
{
    setWindowTitle(QStringLiteral("Importar Insumos"));
    setMinimumWidth(500);
    modules_data = load_saved_modules();
    // The other methods index and count modules_data as an array, so anything else that was loaded
    // is treated as an empty list.
    if (!modules_data.is_array())
        modules_data = Json::array();
    init_ui();
}

// A missing cost and one that cannot be read as an amount both count as 0.0, so a damaged record
// still gets its row.
double ImportModuleDialog::cost_of(const Json &module)
{
    const auto it = module.find("cost");
    return it == module.end() ? 0.0 : proposal::read_amount(*it).value_or(0.0);
}

void ImportModuleDialog::init_ui()
{
    main_layout = new QVBoxLayout(this);
    main_layout->setSpacing(METRICS.SPACING_BASE);

    auto *lbl_title = new QLabel(QStringLiteral("Seleccione las cotizaciones a importar:"), this);
    lbl_title->setStyleSheet(QStringLiteral("font-size: %1; font-weight: bold; color: %2;")
                                 .arg(METRICS.FONT_SIZE_TITLE, QString(C_GRIS_OSCURO)));
    main_layout->addWidget(lbl_title);

    scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setObjectName(QStringLiteral("ModulesScroll"));
    scroll->setStyleSheet(QStringLiteral("QScrollArea#ModulesScroll { border: 1px solid #E5E7EB; border-radius: 6px; "
                                         "background: #F9FAFB; }"));
    container = new QWidget;
    container_layout = new QVBoxLayout(container);
    container_layout->setAlignment(Qt::AlignTop);
    // The layout is already installed at this point, as QScrollArea needs for the content to show.
    // setWidget also takes ownership of the container, which was created without a parent.
    scroll->setWidget(container);
    main_layout->addWidget(scroll);
    refresh_list();

    auto *bottom_lay = new QHBoxLayout;
    bottom_lay->addStretch();
    btn_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    btn_import = new QPushButton(QStringLiteral("Importar Seleccionados"), this);
    btn_import->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    btn_import->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; font-weight: bold; "
                                             "padding: 0px 12px; border-radius: 4px; }")
                                  .arg(QString(C_VERDE_OSCURO), QString(C_BLANCO)));
    // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of them. The
    // delete buttons switch it off for the same reason.
    for (QPushButton *b : {btn_cancel, btn_import}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    bottom_lay->addWidget(btn_cancel);
    bottom_lay->addWidget(btn_import);
    main_layout->addLayout(bottom_lay);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_import, &QPushButton::clicked, this, &ImportModuleDialog::accept_selection);
}

void ImportModuleDialog::refresh_list()
{
    // takeAt hands over the layout item, which must be deleted here, but not its widget. The
    // widgets go through deleteLater because this can run inside the click of a delete button in
    // one of these rows. Hiding them first takes the old rows off the screen at once.
    while (QLayoutItem *item = container_layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These entries point at check boxes that are about to be destroyed. The rebuilt boxes start
    // unticked, so deleting a quotation also drops the current ticks.
    checkboxes.clear();
    if (modules_data.empty()) {
        auto *lbl_empty = new QLabel(QStringLiteral("No hay cotizaciones guardadas."), container);
        lbl_empty->setStyleSheet(QStringLiteral("color: #6B7280; font-style: italic; margin: 10px;"));
        container_layout->addWidget(lbl_empty);
        return;
    }
    const int margin = int(METRICS.MARGIN_BASE * 0.4);
    for (size_t i = 0; i < modules_data.size(); ++i) {
        const Json &module = modules_data[i];
        if (!module.is_object())
            continue;
        auto *row_w = new QWidget(container);
        auto *row_lay = new QHBoxLayout(row_w);
        row_lay->setContentsMargins(margin, margin, margin, margin);

        const auto name_it = module.find("name");
        QString name = name_it == module.end() ? QString() : plain_text(*name_it);
        if (name.isEmpty())
            name = QStringLiteral("Sin Nombre");
        const auto date_it = module.find("date");
        const QString date = date_it == module.end() ? QString() : plain_text(*date_it);
        auto *chk = new QCheckBox(name + QStringLiteral(" - ") + date, row_w);
        chk->setStyleSheet(QStringLiteral("font-size: %1; color: #374151;").arg(METRICS.FONT_SIZE_BODY));
        checkboxes.emplace_back(chk, module);

        auto *lbl_cost = new QLabel(
            QStringLiteral("Costo: ") + QString::fromStdString(numbers::fixed_decimals(cost_of(module), 2)), row_w);
        lbl_cost->setStyleSheet(
            QStringLiteral("font-size: %1; font-weight: bold; color: #111827;").arg(METRICS.FONT_SIZE_BODY));

        auto *btn_del = new QPushButton(QStringLiteral("X"), row_w);
        btn_del->setFixedSize(METRICS.ICON_SIZE_BASE, METRICS.ICON_SIZE_BASE);
        btn_del->setCursor(Qt::PointingHandCursor);
        btn_del->setAutoDefault(false);
        btn_del->setStyleSheet(QStringLiteral(
            "QPushButton { background-color: #FEE2E2; color: #EF4444; border: 1px solid #FCA5A5; border-radius: 4px; "
            "font-weight: bold; padding: 0px; } QPushButton:hover { background-color: #FECACA; }"));
        // This is the position in modules_data, not the visible row. With an object, a number and
        // an object, the number is skipped and the second visible row still carries index 2.
        const int idx = int(i);
        connect(btn_del, &QPushButton::clicked, this, [this, idx] { delete_module(idx); });

        row_lay->addWidget(chk);
        row_lay->addStretch();
        row_lay->addWidget(lbl_cost);
        row_lay->addSpacing(10);
        row_lay->addWidget(btn_del);
        container_layout->addWidget(row_w);
    }
}

void ImportModuleDialog::delete_module(int idx)
{
    if (idx < 0 || size_t(idx) >= modules_data.size())
        return;
    // No is the default button, so pressing Enter keeps the quotation.
    const int answer = m_prompts->question(this, QStringLiteral("Eliminar"),
                                           QStringLiteral("¿Estás seguro de eliminar esta cotización?"),
                                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // The removal is made on a copy, so a failed save leaves modules_data and the rows as they
    // were. Index 1 of A, B, C sends A, C to the store.
    Json remaining = modules_data;
    remaining.erase(remaining.begin() + idx);
    if (!save_saved_modules(remaining)) {
        // The store still holds it: so does the list.
        m_prompts->critical(this, QStringLiteral("Error"),
                            QStringLiteral("No se pudo eliminar la cotización. Revise el registro vadovada_app.log."));
        return;
    }
    modules_data = std::move(remaining);
    // Needed for more than display: once B is removed from A, B, C, the button of C still holds
    // index 2, while C now sits at 1.
    refresh_list();
}

void ImportModuleDialog::accept_selection()
{
    // Started afresh on each attempt, so ticks from an earlier refused attempt do not linger. The
    // records keep the order of the list.
    selected_modules = Json::array();
    for (const auto &[chk, record] : checkboxes) {
        if (chk->isChecked())
            selected_modules.push_back(record);
    }
    if (selected_modules.empty()) {
        m_prompts->warning(this, QStringLiteral("Acción Inválida"),
                           QStringLiteral("Por favor, seleccione al menos una cotización para importar."));
        // The dialog stays open for another try, so an accepted dialog has at least one selected
        // record.
        return;
    }
    accept();
}
