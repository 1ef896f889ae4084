/*
 * Shows one announcement record as a frameless modal-style card with a coloured banner, a message
 * and a row of buttons. The constructor stores the record and the desktop service, then init_ui()
 * reads the texts and builds every widget once, using the METRICS values of that moment. Whether
 * the record carries a link decides the button row: a skip and an action button, or a single
 * acknowledging one. The action button leads to abrir_enlace(), which checks the scheme, opens the
 * link and accepts the dialog, while the other buttons reject it. With no system title bar, the
 * mouse handlers let the user drag the window by its top strip.
 */
#include "gui/announcement_dialog.h"

#include "base/online/service_records.h"
#include "base/settings/logger.h"
#include "gui/mainwindow/theme_access.h"
#include "platform/desktop.h"

#include <QColor>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Gives palette constants as QString, so they can share one multi-argument arg() call with the
// font sizes.
QString t(QLatin1String value)
{
    return theme_text(value);
}

// The radius is half the side of the square button that init_ui() makes, which turns it into a
// circle: an icon size of 24 gives 12px. Changing the button's size there means changing the
// radius here.
QString close_header_sheet()
{
    return QStringLiteral("QPushButton { background-color: rgba(255, 255, 255, 0.1); color: white; border: none; "
                          "border-radius: %1px; font-size: %2; font-weight: bold; padding-bottom: 2px; }"
                          "QPushButton:hover { background-color: rgba(255, 255, 255, 0.2); }"
                          "QPushButton:pressed { background-color: rgba(255, 255, 255, 0.05); }")
        .arg(QString::number(METRICS.ICON_SIZE_BASE / 2), METRICS.FONT_SIZE_H2);
}

QString skip_sheet()
{
    return QStringLiteral("QPushButton { background-color: #F8FAFC; color: %1; border: 1px solid #E2E8F0; "
                          "border-radius: 10px; padding: 0 20px; font-weight: 600; font-size: %2; }"
                          "QPushButton:hover { background-color: #F1F5F9; border-color: #CBD5E1; }"
                          "QPushButton:pressed { background-color: #E2E8F0; }")
        .arg(t(C_GRIS_OSCURO), METRICS.FONT_SIZE_TITLE);
}

// The hover and pressed shades are literals, not derived from C_DORADO, so a new palette colour
// needs new shades here too.
QString action_sheet()
{
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 10px; "
                          "padding: 0 20px; font-weight: bold; font-size: %3; }"
                          "QPushButton:hover { background-color: #B8852B; }"
                          "QPushButton:pressed { background-color: #94691E; }")
        .arg(t(C_DORADO), t(C_BLANCO), METRICS.FONT_SIZE_TITLE);
}

QString understood_sheet()
{
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; border-radius: 10px; "
                          "padding: 0 24px; font-weight: bold; font-size: %3; }"
                          "QPushButton:hover { background-color: #123C24; }"
                          "QPushButton:pressed { background-color: #0A2214; }")
        .arg(t(C_VERDE_OSCURO), t(C_BLANCO), METRICS.FONT_SIZE_TITLE);
}

} // namespace

// A null `desktop` selects the system one. The pointer is used again when the link is clicked, so
// a desktop passed in must outlive the dialog.
AnnouncementDialog::AnnouncementDialog(const Json &announcement_data, QWidget *parent, platform::Desktop *desktop)
    : QDialog(parent), data(announcement_data), m_desktop(desktop ? desktop : &platform::system_desktop())
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    // Without a translucent window, the area outside the card's rounded corners would be painted
    // as an opaque rectangle.
    setAttribute(Qt::WA_TranslucentBackground);
    // The width range scales with the density tier: 800 gives 416 to 520 pixels, 600 gives 312 to
    // 390.
    setMinimumWidth(int(METRICS.MODAL_WIDTH_LARGE * 0.52));
    setMaximumWidth(int(METRICS.MODAL_WIDTH_LARGE * 0.65));
    // Must come after `data` and `m_desktop` are set, since the texts and the button row are built
    // from the record.
    init_ui();
}

void AnnouncementDialog::init_ui()
{
    const QString titulo = online::record_text(data, "titulo", QStringLiteral("Nuevo Comunicado"));
    const QString mensaje = online::record_text(data, "mensaje");
    // Trimming makes a link of blanks count as no link, and keeps a leading space from failing the
    // prefix test in abrir_enlace().
    const QString url_accion = online::record_text(data, "url_accion").trimmed();
    const QString texto_boton = online::record_text(data, "texto_boton", QStringLiteral("Ver más"));
    const int base = METRICS.MARGIN_BASE;
    const int spacing = METRICS.SPACING_BASE;
    const int icon = METRICS.ICON_SIZE_BASE;

    auto *main_layout = new QVBoxLayout(this);
    // This margin is the transparent strip around the card in which its shadow can show.
    main_layout->setContentsMargins(base, base, base, base);

    auto *card = new QFrame(this);
    // The QFrame selector also matches frames and labels inside the card, QLabel being a QFrame.
    // The body gets its white from here, while the banner and the spacer must set their own
    // background.
    card->setStyleSheet(QStringLiteral("QFrame { background-color: %1; border-radius: 16px; }").arg(t(C_BLANCO)));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(15);
    shadow->setColor(QColor(0, 0, 0, 45));
    shadow->setOffset(0, 4);
    card->setGraphicsEffect(shadow);
    auto *card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(0, 0, 0, 0);
    card_layout->setSpacing(0);

    auto *banner = new QFrame(card);
    banner->setStyleSheet(QStringLiteral("QFrame { background-color: %1; border-top-left-radius: 16px; "
                                         "border-top-right-radius: 16px; }")
                              .arg(t(C_VERDE_OSCURO)));
    card_layout->addWidget(banner);
    auto *banner_layout = new QHBoxLayout(banner);
    banner_layout->setContentsMargins(base, 10, base, 10);
    banner_layout->setSpacing(spacing);

    // An invisible twin of the close button: equal widths on both sides keep the title centred in
    // the banner.
    auto *spacer_izq = new QFrame(banner);
    spacer_izq->setFixedSize(icon, icon);
    spacer_izq->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    banner_layout->addWidget(spacer_izq);

    lbl_titulo = new QLabel(titulo, banner);
    lbl_titulo->setWordWrap(true);
    lbl_titulo->setAlignment(Qt::AlignCenter);
    lbl_titulo->setStyleSheet(QStringLiteral("color: %1; font-size: %2; font-weight: 600; line-height: 1.3;")
                                  .arg(t(C_BLANCO), METRICS.FONT_SIZE_H2));
    // Stretch 1 gives the title all the spare width, pushing the spacer and the close button to
    // the edges.
    banner_layout->addWidget(lbl_titulo, 1);

    btn_close_header = new QPushButton(QStringLiteral("×"), banner);
    btn_close_header->setCursor(Qt::PointingHandCursor);
    btn_close_header->setFixedSize(icon, icon);
    btn_close_header->setStyleSheet(close_header_sheet());
    connect(btn_close_header, &QPushButton::clicked, this, &QDialog::reject);
    banner_layout->addWidget(btn_close_header);

    auto *body = new QFrame(card);
    card_layout->addWidget(body);
    auto *body_layout = new QVBoxLayout(body);
    // Truncated like the theme's derived sizes: a base of 15 gives 22.
    const int body_margin = int(base * 1.5);
    body_layout->setContentsMargins(body_margin, body_margin, body_margin, body_margin);
    body_layout->setSpacing(int(spacing * 1.5));

    lbl_mensaje = new QLabel(mensaje, body);
    lbl_mensaje->setWordWrap(true);
    lbl_mensaje->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lbl_mensaje->setStyleSheet(
        QStringLiteral("color: %1; font-size: %2; line-height: 1.5;").arg(t(C_GRIS_OSCURO), METRICS.FONT_SIZE_BODY));
    body_layout->addWidget(lbl_mensaje);

    auto *linea_separadora = new QFrame(body);
    linea_separadora->setFrameShape(QFrame::HLine);
    linea_separadora->setFrameShadow(QFrame::Plain);
    linea_separadora->setStyleSheet(
        QStringLiteral("color: #E2E8F0; height: 1px; border: none; background-color: #E2E8F0;"));
    body_layout->addWidget(linea_separadora);

    // Created without a parent; addLayout() below hands it to the body's layout. The buttons
    // belong to `body`, and this layout only arranges them.
    auto *btn_layout = new QHBoxLayout();
    btn_layout->setContentsMargins(0, 5, 0, 0);
    btn_layout->setSpacing(spacing);

    btn_cerrar = new QPushButton(QStringLiteral("Omitir"), body);
    btn_cerrar->setCursor(Qt::PointingHandCursor);
    btn_cerrar->setMinimumHeight(METRICS.BUTTON_HEIGHT);
    btn_cerrar->setStyleSheet(skip_sheet());
    connect(btn_cerrar, &QPushButton::clicked, this, &QDialog::reject);

    // Only this branch creates btn_accion, so code using that member must allow for announcements
    // without a link.
    if (!url_accion.isEmpty()) {
        btn_accion = new QPushButton(texto_boton, body);
        btn_accion->setCursor(Qt::PointingHandCursor);
        btn_accion->setMinimumHeight(METRICS.BUTTON_HEIGHT);
        btn_accion->setStyleSheet(action_sheet());
        // The link is captured by value because the click arrives after init_ui() has returned and
        // its locals are gone.
        connect(btn_accion, &QPushButton::clicked, this, [this, url_accion] { abrir_enlace(url_accion); });
        btn_layout->addWidget(btn_cerrar);
        btn_layout->addStretch();
        btn_layout->addWidget(btn_accion);
    } else {
        // With nothing to open, the skip button is relabelled, restyled and centred between two
        // stretches. Its connection stays, so acknowledging still ends the dialog with reject().
        btn_cerrar->setText(QStringLiteral("Entendido"));
        btn_cerrar->setStyleSheet(understood_sheet());
        btn_layout->addStretch();
        btn_layout->addWidget(btn_cerrar);
        btn_layout->addStretch();
    }
    body_layout->addLayout(btn_layout);

    main_layout->addWidget(card);
}

void AnnouncementDialog::abrir_enlace(const QString &url_str)
{
    const QString lower = url_str.toLower();
    if (!lower.startsWith(QLatin1String("http://")) && !lower.startsWith(QLatin1String("https://"))) {
        vdlog::warning(QStringLiteral("Bloqueo de seguridad: Intento de abrir URL no permitida (") + url_str
                       + QStringLiteral(")"));
        return;
    }
    m_desktop->open_url(QUrl(url_str));
    accept();
}

void AnnouncementDialog::mousePressEvent(QMouseEvent *event)
{
    // The height is measured from the top of the dialog, so the 60 pixels include the transparent
    // margin above the banner. Presses on the title arrive here because a plain label passes them
    // to its parent, while the close button keeps its own.
    if (event->button() == Qt::LeftButton && event->position().y() < 60) {
        _drag_active = true;
        // Remembers where inside the window it was grabbed: a press at (500, 300) with the window
        // at (400, 250) stores (100, 50). Moving to (520, 310) then puts the window at (420, 260),
        // without a jump to the cursor.
        _drag_position = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
    }
}

void AnnouncementDialog::mouseMoveEvent(QMouseEvent *event)
{
    // `buttons()` holds every button now down, so the equality pauses the drag while a second one
    // is also pressed.
    if (_drag_active && event->buttons() == Qt::LeftButton) {
        move(event->globalPosition().toPoint() - _drag_position);
        event->accept();
    }
}

void AnnouncementDialog::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing whichever button ends the drag; another left press in the top strip is needed to
    // resume.
    _drag_active = false;
    event->accept();
}
