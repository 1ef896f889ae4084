#pragma once
// The application's version text and the comparison of dotted version texts.
#include "base/core/result.h"

#include <QLatin1String>
#include <QString>

// "2.4.0": shown in the window title, carried by usage events, compared with
// the maker's announced version. Comes from the project version of the build.
inline constexpr QLatin1String APP_VERSION(VD_APP_VERSION);

// 1 when `first` is newer than `second`, -1 when older, 0 when both name the
// same version. Parts are decimal whole numbers compared as numbers (2.10.0 is
// newer than 2.9.9); a missing trailing part counts as 0 (2.4 equals 2.4.0);
// white space around a part and a leading sign are accepted. A part that is
// not a whole number (empty, "0-beta", "v2") is an error naming the version.
Result<int> compare_versions(const QString &first, const QString &second);
