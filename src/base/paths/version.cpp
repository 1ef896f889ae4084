/*
 * Splits both version texts into whole numbers, pads the shorter list with zeros and lets the
 * first differing part decide.
 */
#include "base/paths/version.h"

#include "base/core/numbers.h"

#include <QStringList>

#include <vector>

namespace {

Result<std::vector<long long>> version_parts(const QString &version)
{
    std::vector<long long> parts;
    // split keeps empty pieces, so "2..4" and an empty text reach parse_int with an empty piece
    // and fail.
    for (const QString &piece : version.split(u'.')) {
        const auto value = numbers::parse_int(piece);
        if (!value)
            return Result<std::vector<long long>>::failure(QStringLiteral("Versión no válida: \"") + version
                                                           + QStringLiteral("\""));
        parts.push_back(*value);
    }
    return parts;
}

} // namespace

Result<int> compare_versions(const QString &first, const QString &second)
{
    auto a = version_parts(first);
    if (!a)
        return Result<int>::failure(a.error());
    // When both texts are invalid, the error names the first one.
    auto b = version_parts(second);
    if (!b)
        return Result<int>::failure(b.error());
    std::vector<long long> &p1 = a.value();
    std::vector<long long> &p2 = b.value();
    const size_t max_len = std::max(p1.size(), p2.size());
    p1.resize(max_len, 0);
    p2.resize(max_len, 0);
    // For 2.10.0 against 2.9.9 the first parts tie, then 10 > 9 returns 1 and the last parts are
    // not looked at.
    for (size_t i = 0; i < max_len; ++i) {
        if (p1[i] > p2[i])
            return 1;
        if (p1[i] < p2[i])
            return -1;
    }
    return 0;
}
