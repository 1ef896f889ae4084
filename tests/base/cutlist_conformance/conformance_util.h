#pragma once
// Helpers of the cut-list conformance tables: every expectation is written as
// JSON text and compared as dumped JSON, so key order and the integer / float
// kind of every number are checked along with the values.
#include "base/core/json.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtTest>

#include <initializer_list>

namespace conf {

inline Json J(const char *text)
{
    return Json::parse(text);
}
inline Json J(const QString &text)
{
    return Json::parse(text.toStdString());
}
inline QString dump(const Json &j)
{
    return QString::fromStdString(j.dump());
}

// Writes `bytes` to `path`, creating the folders on the way.
inline void write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

// One report line from its 14 fields.
inline QByteArray line14(std::initializer_list<const char *> fields)
{
    QByteArray out;
    bool first = true;
    for (const char *f : fields) {
        if (!first)
            out += '~';
        out += f;
        first = false;
    }
    return out;
}

// Replaces the colour of every catalogue entry not in `keep` by "*" after
// checking it is one of the first eight palette entries.
inline bool mask_new_colours(Json &catalogue, const QStringList &keep, QString *why)
{
    static const QStringList first_eight = {"#EF4444", "#F97316", "#F59E0B", "#84CC16",
                                            "#22C55E", "#14B8A6", "#06B6D4", "#3B82F6"};
    if (!catalogue.is_object())
        return true;
    for (auto it = catalogue.begin(); it != catalogue.end(); ++it) {
        const QString code = QString::fromStdString(it.key());
        if (keep.contains(code) || !it.value().is_object() || !it.value().contains("color"))
            continue;
        const Json &c = it.value()["color"];
        const QString colour = c.is_string() ? QString::fromStdString(c.get<std::string>()) : QString();
        if (!first_eight.contains(colour)) {
            *why = "colour of " + code + " is " + QString::fromStdString(c.dump());
            return false;
        }
        it.value()["color"] = "*";
    }
    return true;
}

// CIX text helpers: a parameter line and a macro block.
inline QByteArray P(const char *key, const char *value)
{
    return QByteArray("\tPARAM,NAME=") + key + ",VALUE=" + value + "\n";
}
inline QByteArray macro(const char *name, const QByteArray &params = {})
{
    return QByteArray("BEGIN MACRO\n\tNAME=") + name + "\n" + params + "END MACRO\n\n";
}
inline QByteArray maindata(const char *lpx, const char *lpy)
{
    QByteArray out = "BEGIN ID CID3\n\tREL= 5.0\nEND ID\n\nBEGIN MAINDATA\n";
    if (lpx)
        out += QByteArray("\tLPX=") + lpx + "\n";
    if (lpy)
        out += QByteArray("\tLPY=") + lpy + "\n";
    out += "\tLPZ=18\nEND MAINDATA\n\n";
    return out;
}

} // namespace conf
