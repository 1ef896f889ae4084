#pragma once
// Json as a Qt meta type, for signals that carry records across threads.
// Include this (never a second Q_DECLARE_METATYPE) wherever Json crosses a signal.
#include "base/core/json.h"

#include <QMetaType>
#ifdef Q_OS_WIN
// Qt streams MSG to QDebug there; the meta type's check of Json against that
// operator needs MSG whole.
#include <qt_windows.h>
#endif

Q_DECLARE_METATYPE(Json)
