// The configuration installer's request: the record from the window's and the
// settings' values, the worker behind its busy dialog, and the outcome box.
#include "app/app_controller.h"

#include "base/online/usage_reporter.h"
#include "base/settings/logger.h"
#include "base/settings/service_settings.h"
#include "base/settings/settings_store.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"

#include <QProgressDialog>

namespace {

QString text_value(const Json &map, const char *key)
{
    if (!map.is_object())
        return QString();
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        return QString();
    return QString::fromStdString(it->get<std::string>());
}

QString download_endpoint()
{
    QString base = load_service_settings().service_base_url;
    while (base.endsWith(u'/'))
        base.chop(1);
    return base + QStringLiteral("/api/descargar.php");
}

} // namespace

void AppController::handle_install(const QString &categoria, const QString &recurso_name, const QString &target_version)
{
    if (!m_options.HAS_INSTALLER) {
        m_prompts->warning(m_ui.get(), QStringLiteral("Módulo no encontrado"),
                           QStringLiteral("El instalador no está empaquetado en esta versión."));
        return;
    }
    // The busy dialog can be hidden with Escape; the running installation keeps
    // its worker and dialog until its outcome box has been shown. Its thread ends
    // before the queued result arrives, so the thread alone does not tell.
    if (m_install.kind == Job::Install) {
        m_prompts->warning(m_ui.get(), QStringLiteral("Instalación en curso"),
                           QStringLiteral("Ya hay una instalación en curso. Espere a que termine."));
        return;
    }

    const InstallationConfig config{
        .api_url = download_endpoint(),
        .email = text_value(m_ui->project_config, "email"),
        .hwid = UsageReporter::device_id(),
        .categoria = categoria,
        .recurso_name = recurso_name,
        .export_folder_path = polyboard_folder,
        .target_version = target_version,
        .session_token = text_value(load_local_data(), "session_token"),
    };
    auto *worker = new InstallationWorker(config, m_options.installer_seams);
    m_install_worker = worker;
    m_install.begin(Job::Install);

    m_install.close_dialog();
    auto *dlg = new QProgressDialog(QStringLiteral("Iniciando configuración para PolyBoard ") + target_version
                                        + QStringLiteral("..."),
                                    QString(), 0, 0, m_ui.get());
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setCancelButton(nullptr);
    dlg->setWindowTitle(QStringLiteral("Instalador VA Dovada"));
    dlg->setWindowModality(Qt::ApplicationModal);
    dlg->setMinimumDuration(0);
    dlg->setAutoClose(false);
    dlg->setAutoReset(false);
    dlg->show(); // a progress dialog would otherwise wait 4 s before it shows
    m_install.dialog = dlg;

    connect(worker, &InstallationWorker::sig_progress, dlg, &QProgressDialog::setLabelText);
    connect(worker, &InstallationWorker::sig_finished, this,
            [this](bool success, const QString &msg) { _finish_install(success, msg); });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void AppController::_finish_install(bool success, const QString &msg)
{
    // No request is taken until this box has been shown, so the dialog of the
    // latest request is the finishing worker's own.
    m_install.close_dialog();
    // While closing, the aborted download's result is dropped: no box.
    if (m_shut_down)
        return;
    if (success)
        m_prompts->information(m_ui.get(), QStringLiteral("Éxito"), msg);
    else
        m_prompts->critical(m_ui.get(), QStringLiteral("Error"), msg);
    m_install.end();
}

void AppController::_stop_install()
{
    InstallationWorker *worker = m_install_worker;
    if (!worker)
        return;
    worker->abort_download();
    if (!worker->wait(qMax(m_options.shutdown_wait_ms, 2000))) {
        // Past the bound it is let go rather than destroyed while it runs.
        vdlog::warning(QStringLiteral("La instalación en curso no terminó al cerrar."));
        m_install_worker = nullptr;
        return;
    }
    delete worker;
}
