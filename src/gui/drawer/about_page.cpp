/*
 * Builds the page once in the constructor, then runs an update check on demand. A click on the
 * button starts an UpdateWorker; its finished_signal brings the answer to _handle_update_response,
 * which restores the button and shows the result, while the thread's own finished signal clears
 * updater_thread and frees the worker. Apart from building the widgets, the methods share two
 * things: the button's state and updater_thread. The class has no destructor of its own, so
 * whoever tears the drawer down calls stop_update_check first if a check may be running.
 */
#include "gui/drawer/about_page.h"

#include "base/online/service_records.h"
#include "base/settings/service_settings.h"
#include "gui/drawer/drawer_page.h"
#include "gui/drawer/secure_link.h"
#include "gui/drawer/unified_left_drawer.h"
#include "gui/drawer/update_worker.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/theme/widget_functions.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Joins the declarations in a fixed order: font, size, `extra`, colour. `extra` has to bring its
// own leading space and closing semicolon, as " font-weight: bold;" does. The result ends in a
// semicolon, so a caller can append more declarations, as the description label does with its top
// margin.
QString label_sheet(const QString &size, const QString &color, const QString &extra = QString())
{
    return QStringLiteral("font-family: ") + theme_text(APP_FONT_PRIMARY) + QStringLiteral("; font-size: ") + size
        + QStringLiteral(";") + extra + QStringLiteral(" color: ") + color + QStringLiteral(";");
}

} // namespace

// The drawer is the Qt parent and also the source of the prompts and the desktop used when an
// answer arrives, so it must be a live object.
DrawerAboutPage::DrawerAboutPage(UnifiedLeftDrawer *drawer) : QWidget(drawer), m_drawer(drawer)
{
    _setup_about_ui();
}

void DrawerAboutPage::_setup_about_ui()
{
    QVBoxLayout *w_layout = make_drawer_page_shell(this);
    QVBoxLayout *card_layout = nullptr;
    QFrame *card = make_drawer_card(card_layout);
    w_layout->addWidget(card);
    w_layout->addStretch();

    const QString grey = theme_text(C_GRIS_OSCURO);
    card_layout->addWidget(
        create_image_label(QStringLiteral(":/assets/isologo.png"), QStringLiteral("[ ISOLOGO ]"), 80, 80), 0,
        Qt::AlignCenter);
    auto *title = new QLabel(QStringLiteral("DA Vazuvi Vedezuzar"));
    title->setObjectName(QStringLiteral("DrawerTitle"));
    card_layout->addWidget(title, 0, Qt::AlignCenter);

    auto *version = new QLabel(QStringLiteral("Versión ") + QString(APP_VERSION));
    version->setStyleSheet(label_sheet(METRICS.FONT_SIZE_BODY, grey, QStringLiteral(" font-weight: bold;")));
    card_layout->addWidget(version, 0, Qt::AlignCenter);

    auto *desc = new QLabel(QStringLiteral("Herramienta profesional para la optimización\n"
                                           "y gestión de despieces de melamina."));
    desc->setAlignment(Qt::AlignCenter);
    desc->setStyleSheet(label_sheet(METRICS.FONT_SIZE_SMALL, grey) + QStringLiteral(" margin-top: 10px;"));
    card_layout->addWidget(desc);
    card_layout->addWidget(create_h_line());

    auto *lbl_soporte = new QLabel(QStringLiteral("Soporte y Contacto:"));
    lbl_soporte->setStyleSheet(label_sheet(METRICS.FONT_SIZE_TITLE, grey, QStringLiteral(" font-weight: bold;")));
    card_layout->addWidget(lbl_soporte, 0, Qt::AlignCenter);

    lbl_email = new QLabel(load_service_settings().support_email);
    // The address comes from the settings, so the label is fixed to plain text; QLabel's automatic
    // detection would otherwise render markup found in it.
    lbl_email->setTextFormat(Qt::PlainText);
    lbl_email->setStyleSheet(label_sheet(METRICS.FONT_SIZE_BODY, theme_text(C_DORADO)));
    card_layout->addWidget(lbl_email, 0, Qt::AlignCenter);

    card_layout->addSpacing(20);
    btn_update = UnifiedLeftDrawer::_create_main_btn(QStringLiteral("Buscar Actualizaciones"),
                                                     QStringLiteral("DrawerBtnPrimary"));
    btn_update->setMinimumWidth(220);
    btn_update->setMaximumWidth(280);
    card_layout->addWidget(btn_update, 0, Qt::AlignCenter);
    connect(btn_update, &QPushButton::clicked, this, &DrawerAboutPage::_check_updates);
}

void DrawerAboutPage::_check_updates()
{
    btn_update->setEnabled(false);
    btn_update->setText(QStringLiteral("Buscando..."));
    // A check already under way keeps its worker. The button stays disabled with "Buscando..."
    // until that worker's answer restores it.
    if (updater_thread && updater_thread->isRunning())
        return;
    auto *worker = new UpdateWorker(m_drawer);
    updater_thread = worker;
    connect(worker, &UpdateWorker::finished_signal, this, &DrawerAboutPage::_handle_update_response);
    // The comparison matters because isRunning() can turn false before this queued call is
    // delivered. If a new check has started in between, updater_thread already points to the newer
    // worker and must not be cleared.
    connect(worker, &QThread::finished, this, [this, worker] {
        if (updater_thread == worker)
            updater_thread = nullptr;
    });
    // Connected after the lambda above, so the pointer is cleared before the worker is scheduled
    // for deletion and does not dangle.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void DrawerAboutPage::_handle_update_response(const Json &data, bool success, const QString &)
{
    // Comes before the branches so that success and failure alike give the button back.
    btn_update->setEnabled(true);
    btn_update->setText(QStringLiteral("Buscar Actualizaciones"));
    Prompts &prompts = m_drawer->prompts();
    // A failed request becomes a failed record, so no answer and an unreadable answer both end in
    // the same connection warning.
    const Result<online::VersionRecord> record = success
        ? online::read_version_record(data)
        : Result<online::VersionRecord>::failure(QStringLiteral("sin respuesta"));
    if (!record) {
        prompts.warning(m_drawer, QStringLiteral("Error"), QStringLiteral("No se pudo conectar con el servidor."));
        return;
    }
    // Only a positive comparison offers the download; zero or a negative value falls through to
    // the message that the version is current.
    if (record->comparison > 0) {
        const int answer = prompts.question(m_drawer, QStringLiteral("Actualización"),
                                            QStringLiteral("¡Nueva actualización disponible (") + record->version
                                                + QStringLiteral(")!\n\n") + record->changelog
                                                + QStringLiteral("\n\n¿Deseas descargarla ahora?"),
                                            QMessageBox::Yes | QMessageBox::No);
        if (answer == QMessageBox::Yes)
            abrir_url_segura(record->url_descarga, m_drawer, prompts, m_drawer->desktop());
        return;
    }
    prompts.information(m_drawer, QStringLiteral("Actualizador"),
                        QStringLiteral("Estás en la versión más reciente (") + QString(APP_VERSION)
                            + QStringLiteral(")."));
}

void DrawerAboutPage::stop_update_check(int wait_ms)
{
    UpdateWorker *worker = updater_thread;
    // Returns at once when no check was started or the last one has ended, so it can be called at
    // any time.
    if (!worker || !worker->isRunning())
        return;
    worker->cancel();
    // A QThread must not be destroyed while it runs. Taking the worker away from the drawer keeps
    // the drawer's destruction from deleting it, and the deleteLater connected at the start frees
    // it once it ends.
    if (!worker->wait(wait_ms))
        worker->setParent(nullptr);
}
