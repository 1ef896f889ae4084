#pragma once
// Records whose key order and number kinds matter use ordered JSON.
#include <QMetaType>

#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

// Records travel through queued signals too.
Q_DECLARE_METATYPE(Json)
