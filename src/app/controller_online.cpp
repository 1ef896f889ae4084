// Start-up housekeeping with the maker's service: the update check (at most
// every 15 days) and the announcement (fetched at most every 7 days after one
// arrived), their question and dialog, which take turns through _showing_popup.
#include "app/app_controller.h"

#include "app/online_workers.h"
#include "base/online/send_threads.h"
#include "base/online/service_records.h"
#include "base/settings/logger.h"
#include "base/settings/service_settings.h"
#include "base/settings/settings_store.h"
#include "gui/announcement_dialog.h"
#include "gui/drawer/secure_link.h"
#include "gui/mainwindow/main_window.h"
#include "gui/mainwindow/prompts.h"

#include <QTimer>

namespace {

// Clears the pop-up flag however the pop-up ends.
struct PopupScope
{
    explicit PopupScope(bool &flag) : flag(flag) { flag = true; }
    ~PopupScope() { flag = false; }
    bool &flag;
};

Json stored_value(const Json &store, const char *key)
{
    const auto it = store.find(key);
    return it != store.end() ? *it : Json("");
}

} // namespace

QDate AppController::today() const
{
    return m_options.today ? m_options.today() : QDate::currentDate();
}

void AppController::arm_periodic_tasks()
{
    if (m_options.periodic_delay_ms < 0 || m_periodic_armed)
        return;
    m_periodic_armed = true;
    QTimer::singleShot(m_options.periodic_delay_ms, this, &AppController::_run_periodic_tasks);
}

void AppController::_run_periodic_tasks()
{
    // Without a service address nothing is asked, so nothing counts as checked.
    if (usable_service_url(load_service_settings().service_base_url).isEmpty())
        return;
    const QDate now = today();
    bool update_due = false;
    bool announcement_due = false;
    // The update check counts as done from the moment it starts: its date is
    // stored here, before any reply can be handled on this thread.
    modify_local_data_if([&](Json &data) {
        update_due = online::check_is_due(stored_value(data, "last_update_check"), now, 15);
        announcement_due = online::check_is_due(stored_value(data, "last_announcement_check"), now, 7);
        if (update_due)
            data["last_update_check"] = online::store_date(now);
        return update_due;
    });
    if (update_due)
        _check_updates_silently();
    if (announcement_due) {
        auto *worker = new WorkerAnnouncements;
        connect(worker->worker_signals.get(), &GenericSignals::update_data, &m_signals,
                [this](const QVariant &value) { emit m_signals.announcement_available(take_result<Json>(value)); });
        start_service_fetch(worker, worker->token);
    }
}

void AppController::_check_updates_silently()
{
    auto *worker = new WorkerUpdateCheck;
    connect(worker->worker_signals.get(), &GenericSignals::update_data, &m_signals,
            [this](const QVariant &value) { emit m_signals.update_available(take_result<Json>(value)); });
    start_service_fetch(worker, worker->token);
}

void AppController::start_service_fetch(QRunnable *worker, const std::shared_ptr<online::SendToken> &token)
{
    m_fetch_tokens.push_back(token);
    m_threadpool.start(worker);
}

void AppController::cancel_service_fetches()
{
    for (const auto &token : m_fetch_tokens)
        token->cancel();
}

void AppController::_show_update_prompt_from_signal(const Json &data)
{
    if (_showing_popup) {
        QTimer::singleShot(m_options.popup_retry_ms, this, [this, data] { _show_update_prompt_from_signal(data); });
        return;
    }
    const Result<online::VersionRecord> record = online::read_version_record(data);
    if (!record) {
        vdlog::warning(QStringLiteral("Fallo al buscar actualizaciones en segundo plano: ") + record.error());
        return;
    }
    PopupScope popup(_showing_popup);
    const QString text = QStringLiteral("¡Nueva actualización (") + record->version + QStringLiteral(")!\n\n")
        + record->changelog + QStringLiteral("\n\n¿Descargar?");
    const int answer =
        m_prompts->question(m_ui.get(), QStringLiteral("Actualización"), text, QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes)
        abrir_url_segura(record->url_descarga, m_ui.get(), *m_prompts, *m_options.desktop);
}

void AppController::_handle_announcement(const Json &data)
{
    if (_showing_popup) {
        QTimer::singleShot(m_options.popup_retry_ms, this, [this, data] { _handle_announcement(data); });
        return;
    }
    if (!online::announcement_id_present(data))
        return;
    const Json &id = data["id"];
    const QDate now = today();
    // Compared as JSON values: the number 7 and the text "7" are different ids.
    const bool is_new = id != stored_value(load_local_data(), "last_read_announcement_id");
    if (is_new) {
        PopupScope popup(_showing_popup);
        AnnouncementDialog dialog(data, m_ui.get(), m_options.desktop);
        if (m_options.run_announcement)
            m_options.run_announcement(dialog);
        else
            dialog.exec();
    }
    // Written once the dialog has closed, into a fresh copy of the store.
    modify_local_data([&](Json &store) {
        store["last_announcement_check"] = online::store_date(now);
        if (is_new)
            store["last_read_announcement_id"] = id;
    });
}
