#pragma once
// The main window's style sheet: the template ":/assets/style.qss" with its
// @ placeholders replaced by the theme values of the density tier in use.
#include <QList>
#include <QPair>
#include <QString>

// The placeholders and their values, in the order they are replaced. Each
// translucent "_TRANS" name comes before the colour name it begins with.
QList<QPair<QString, QString>> style_placeholders();

// Replaces every placeholder, one pass per placeholder in that order.
QString fill_style_template(QString text);

inline constexpr const char *kStyleSheetResource = ":/assets/style.qss";
