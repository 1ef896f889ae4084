#pragma once
// Deeply nested JSON built in code (texts and values), for the nesting-limit tests.
#include "base/core/json.h"

#include <QByteArray>

// `levels` arrays inside each other around a 1: "[[1]]" for 2.
inline QByteArray nested_arrays_text(int levels)
{
    return QByteArray(levels, '[') + '1' + QByteArray(levels, ']');
}

// `levels` objects inside each other: {"a":{"a":1}} for 2.
inline QByteArray nested_objects_text(int levels)
{
    QByteArray text;
    for (int i = 0; i < levels; ++i)
        text += "{\"a\":";
    return text + '1' + QByteArray(levels, '}');
}

// A value of `levels` levels, arrays and objects taking turns, built without recursion.
inline Json nested_value(int levels)
{
    Json v = 1;
    for (int i = 0; i < levels; ++i) {
        Json outer = (i % 2) ? Json::object() : Json::array();
        if (outer.is_object())
            outer["k"] = std::move(v);
        else
            outer.push_back(std::move(v));
        v = std::move(outer);
    }
    return v;
}
