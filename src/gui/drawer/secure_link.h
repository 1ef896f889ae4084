#pragma once
// The side drawer's link opener for download pages: only HTTPS links on the
// maker's allowed hosts ("service/allowed_link_hosts") are opened; anything
// else gets the critical "⚠️ Alerta de Seguridad Crítica" box over
// `parent_widget`. Nothing is logged or passed on. GUI thread.
#include <QString>

class Prompts;
class QWidget;
namespace platform {
class Desktop;
}

void abrir_url_segura(const QString &url, QWidget *parent_widget, Prompts &prompts, platform::Desktop &desktop);
