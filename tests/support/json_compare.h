#pragma once
// QCOMPARE cannot take Json itself: compare two values by their JSON text, so
// key order and number kinds count (7 differs from 7.0 and from "7").
#include "base/core/json.h"

#include <QString>
#include <QTest>

#define QCOMPARE_JSON(actual, expected)                                                                                \
    QCOMPARE(QString::fromStdString(Json(actual).dump()), QString::fromStdString(Json(expected).dump()))
