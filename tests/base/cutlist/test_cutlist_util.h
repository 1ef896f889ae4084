/*
 * Gives the cut list tests their common ground: printing of JSON values, the expected key order of
 * a flattened piece, file writing, report lines and string lists. The functions are inline because
 * more than one test source includes the header.
 */
#pragma once
#include "base/core/json.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <array>
#include <initializer_list>

#include "support/test_env.h"

namespace QTest {
template <>
inline char *toString(const Json &value)
{
    // The dump is a temporary that dies with this statement, so its text must be copied. qstrdup
    // allocates with new[], which matches the delete[] Qt Test uses on the result.
    return qstrdup(value.dump().c_str());
}
} // namespace QTest

// Order matters here: the test of the flat form compares its keys with this list position by
// position. A new key needs its right place and a larger array size.
inline const std::array<const char *, 29> &piece_dict_keys()
{
    static const std::array<const char *, 29> keys = {"id",
                                                      "mueble",
                                                      "mat",
                                                      "cant",
                                                      "l",
                                                      "a",
                                                      "v",
                                                      "l1",
                                                      "l2",
                                                      "a1",
                                                      "a2",
                                                      "l1_esp",
                                                      "l2_esp",
                                                      "a1_esp",
                                                      "a2_esp",
                                                      "l_corte",
                                                      "a_corte",
                                                      "bl",
                                                      "bc",
                                                      "rl",
                                                      "rd",
                                                      "rp",
                                                      "re",
                                                      "corte",
                                                      "etiq",
                                                      "id_mecanizado",
                                                      "requiere_plano",
                                                      "enriquecida_con_cix",
                                                      "datos_plano"};
    return keys;
}

// Keys come out in the map's own iteration order, without sorting, so an order check sees what the
// map really yields.
inline QStringList keys_of(const Json &map)
{
    QStringList keys;
    for (auto it = map.begin(); it != map.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

inline bool write_bytes(const QString &path, const QByteArray &bytes)
{
    // QFile does not create folders, so the parent must exist before the open.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // write returns -1 on an error, which never equals the size, so a failure and a short write
    // both give false.
    return f.write(bytes) == bytes.size();
}

// One report line from its 14 fields.
inline QByteArray report_line(const QStringList &fields)
{
    return fields.join(QLatin1Char('~')).toUtf8() + '\n';
}

// Items are read as UTF-8, so accented labels compare correctly.
inline QStringList sl(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *s : items)
        out << QString::fromUtf8(s);
    return out;
}

// Compares two JSON values by their text, so 600 and 600.0 differ.
#define JCOMPARE(actual, expected)                                                                                     \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))
