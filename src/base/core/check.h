#pragma once
// Soft check: logs the broken assumption and lets the caller recover,
// where Q_ASSERT would abort in debug and vanish in release.
class QString;

void vd_soft_check_failed(const char *condition, const char *file, int line);

#define VD_CHECK(cond) ((cond) ? true : (vd_soft_check_failed(#cond, __FILE__, __LINE__), false))

// Where a failed check's line ("Comprobación fallida: <condition> (<file>:<line>)")
// goes. The logger (base/settings/logger.cpp) puts itself here when the
// program is loaded, so this folder stands on nothing above it; without a
// reporter the line goes to Qt's warning output.
using CheckReporter = void (*)(const QString &line);
void set_check_reporter(CheckReporter reporter);
