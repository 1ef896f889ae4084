#pragma once
// Json as a Qt meta type, for signals that carry records across threads.
// Include this (never a second Q_DECLARE_METATYPE) wherever Json crosses a signal.
#include "base/core/json.h"

#include "platform/qt_windows_types.h"

#include <QMetaType>

Q_DECLARE_METATYPE(Json)
