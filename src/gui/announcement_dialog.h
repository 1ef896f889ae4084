#pragma once
// One announcement of the maker's service: a white rounded card on a
// frameless, translucent window with a green banner (title and a round close
// button), the message, and either "Omitir" plus a gold action button that
// opens the announcement's web link, or a single centred "Entendido". The top
// 60 pixels drag the window. Built complete in the constructor; GUI thread.
#include "base/core/json.h"

#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;
class QPushButton;
namespace platform {
class Desktop;
}

class AnnouncementDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnnouncementDialog)

public:
    // `announcement_data`: the record of comunicados.json ("titulo", "mensaje",
    // "url_accion", "texto_boton"; a missing key or one that is not a text takes
    // its default). Links open through `desktop` (the system's when null).
    explicit AnnouncementDialog(const Json &announcement_data, QWidget *parent = nullptr,
                                platform::Desktop *desktop = nullptr);

    // Opens `url_str` when it begins with "http://" or "https://" (any case) and
    // accepts the dialog; otherwise logs the refusal and stays open.
    void abrir_enlace(const QString &url_str);

    const Json data;
    bool _drag_active = false;
    QPoint _drag_position;

    // Widgets, for tests and the style checks.
    QLabel *lbl_titulo = nullptr;
    QLabel *lbl_mensaje = nullptr;
    QPushButton *btn_close_header = nullptr;
    QPushButton *btn_cerrar = nullptr;
    QPushButton *btn_accion = nullptr; // null without a link

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void init_ui();

    platform::Desktop *m_desktop = nullptr;
};
