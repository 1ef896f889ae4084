#pragma once
// Records whose key order and number kinds matter use ordered JSON.
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;
