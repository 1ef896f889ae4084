#pragma once
// Small widgets in the application's style. GUI thread only.
#include <QLabel>
#include <QString>

class QFrame;
class QWidget;

// A new `Label` (a QLabel or one of its kinds) showing `text`, with the
// object name its style sheet selects it by.
template <class Label = QLabel>
Label *named_label(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new Label(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// A label showing the picture at `image_path` (file or ":/" resource) scaled
// once to fit `width` x `height` keeping its aspect ratio, centred; when the
// picture cannot be loaded, `fallback_text` in bold dark green at the current
// METRICS.FONT_SIZE_H2. Its size is left to the layout.
QLabel *create_image_label(const QString &image_path, const QString &fallback_text, int width, int height,
                           QWidget *parent = nullptr);

// A 1-pixel horizontal separator (#E5E7EB, sunken, no border), without parent.
QFrame *create_h_line();
