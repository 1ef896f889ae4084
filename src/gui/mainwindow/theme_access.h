#pragma once
// The theme values of base/theme as the widgets use them: colours and font
// sizes as QString or QColor, whatever text type the theme module keeps them in.
#include "base/theme/theme.h"

#include <QColor>
#include <QLatin1String>
#include <QString>

#include <string>
#include <string_view>

inline QString theme_text(const QString &value)
{
    return value;
}
inline QString theme_text(QLatin1String value)
{
    return QString(value);
}
inline QString theme_text(const char *value)
{
    return QString::fromUtf8(value);
}
inline QString theme_text(std::string_view value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}
inline QString theme_text(const std::string &value)
{
    return QString::fromStdString(value);
}

template <typename T>
QColor theme_color(const T &value)
{
    return QColor(theme_text(value));
}
