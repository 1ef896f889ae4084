#pragma once
// Soft check: logs the broken assumption and lets the caller recover,
// where Q_ASSERT would abort in debug and vanish in release.
void vd_soft_check_failed(const char *condition, const char *file, int line);

#define VD_CHECK(cond) ((cond) ? true : (vd_soft_check_failed(#cond, __FILE__, __LINE__), false))
