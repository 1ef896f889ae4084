#pragma once
// The Windows types Qt's own headers name without defining: Qt streams the
// message record MSG to QDebug there, and the meta type's check of a type
// against QDebug needs MSG whole. Include this where a meta type is declared
// of a type that has no QDebug operator of its own. Nothing on Linux.
#include <QtGlobal>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif
