/*
 * Builds small ready-styled widgets: a picture label that falls back to text, and a separator
 * line.
 */
#include "gui/theme/widget_functions.h"

#include "base/theme/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

QLabel *create_image_label(const QString &image_path, const QString &fallback_text, int width, int height,
                           QWidget *parent)
{
    auto *label = new QLabel(parent);
    const QPixmap pixmap(image_path);
    // A missing file and one that cannot be decoded both give a null pixmap, and so the text.
    if (!pixmap.isNull()) {
        // A picture of 400 by 200 asked to fit 100 by 100 becomes 100 by 50.
        label->setPixmap(pixmap.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    } else {
        label->setText(fallback_text);
        label->setStyleSheet(QStringLiteral("font-size: ") + METRICS.FONT_SIZE_H2
                             + QStringLiteral("; font-weight: bold; color: ") + C_VERDE_OSCURO + QStringLiteral(";"));
        label->setAlignment(Qt::AlignCenter);
    }
    return label;
}

QFrame *create_h_line()
{
    // The caller owns the line until a parent or a layout takes it over.
    auto *line = new QFrame();
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setStyleSheet(QStringLiteral("background-color: #E5E7EB; border: none; max-height: 1px;"));
    return line;
}
