/*
 * Checks a link against the allowed hosts and either opens it or shows why it was refused. The
 * hosts are read from the settings at each call, so a changed list applies to the next link.
 */
#include "gui/drawer/secure_link.h"

#include "base/online/link_policy.h"
#include "base/settings/service_settings.h"
#include "gui/mainwindow/prompts.h"
#include "platform/desktop.h"

void abrir_url_segura(const QString &url, QWidget *parent_widget, Prompts &prompts, platform::Desktop &desktop)
{
    const Result<QUrl> checked = online::check_download_link(url, load_service_settings().allowed_link_hosts);
    if (checked) {
        // The checked QUrl is opened, not the raw text, so what was tested is what the desktop
        // receives.
        desktop.open_url(checked.value());
        return;
    }
    prompts.critical(parent_widget, QStringLiteral("⚠️ Alerta de Seguridad Crítica"),
                     QStringLiteral("El servidor intentó redirigirte a un enlace peligroso no reconocido por "
                                    "Tornaly.\nLa descarga ha sido bloqueada para proteger tu PC.\n\nDetalle: ")
                         + checked.error());
}
