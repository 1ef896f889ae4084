/*
 * Converts the cost estimate to JSON and back. Sections are matched by their position in the
 * array, not by the "seccion" text, and index 2 is the labour section, whose lines carry days
 * instead of a unit. Writing leaves out empty optional fields, and reading fills gaps with
 * defaults. Reading gives up on the whole record only when its outer structure is wrong; a bad
 * line costs just that line.
 */
#include "base/pricing/cost_record.h"

#include <cmath>

namespace {

constexpr const char *kSectionNames[3] = {"materiales", "servicios", "mano_obra"};

std::string text(const QString &s)
{
    return s.toStdString();
}

QString text_of(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only a JSON number is accepted: the text "12" or a value of -5 gives the fallback, while 0 is
// kept.
double number_of(const Json &map, const char *key, double fallback)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return fallback;
    const double v = it->get<double>();
    return std::isfinite(v) && v >= 0.0 ? v : fallback;
}

Json line_json(const CostLine &line, bool labour)
{
    Json j = Json::object();
    j["tipo"] = line.free_name ? "libre" : "catalogo";
    j["item"] = text(line.item);
    j["cantidad"] = line.cant;
    // Days and unit exclude each other, so read_line must be given the same labour flag that the
    // line was written with.
    if (labour)
        j["dias"] = line.days;
    else
        j["unidad"] = text(line.und);
    j["precio_unitario"] = line.p_unit;
    if (!line.filter_type.isEmpty())
        j["filtro"] = text(line.filter_type);
    // An omitted metadata key reads back as the empty object a new CostLine starts with, so the
    // line still compares equal after a round trip.
    if (line.metadata.is_object() && !line.metadata.empty())
        j["metadata"] = line.metadata;
    if (!line.fill_item.isEmpty())
        j["origen"] = text(line.fill_item);
    return j;
}

// The item text is the one required field, and it may be empty. A missing or unknown "tipo" reads
// as a catalogue line.
std::optional<CostLine> read_line(const Json &j, bool labour)
{
    if (!j.is_object())
        return std::nullopt;
    const auto item = j.find("item");
    if (item == j.end() || !item->is_string())
        return std::nullopt;
    CostLine line;
    line.free_name = text_of(j, "tipo") == QLatin1String("libre");
    line.item = QString::fromStdString(item->get<std::string>());
    line.cant = number_of(j, "cantidad", 0.0);
    // Days multiply the labour amount, so the default is 1; a default of 0 would wipe out the
    // line's cost.
    if (labour)
        line.days = number_of(j, "dias", 1.0);
    else
        line.und = text_of(j, "unidad");
    line.p_unit = number_of(j, "precio_unitario", 0.0);
    line.filter_type = text_of(j, "filtro");
    if (const auto m = j.find("metadata"); m != j.end() && m->is_object())
        line.metadata = *m;
    line.fill_item = text_of(j, "origen");
    return line;
}

} // namespace

Json fill_results_json(const BoardMap &tableros, const BandMap &enchapes, const HardwareMap &herrajes)
{
    Json boards = Json::object();
    for (const auto &[mat, r] : tableros)
        boards[text(mat)] = Json{{"planchas_enteras", r.planchas_enteras},
                                 {"medias_planchas", r.medias_planchas},
                                 {"m2_teorico", r.m2_teorico}};
    Json bands = Json::object();
    for (const auto &[code, metres] : enchapes)
        bands[text(code)] = metres;
    Json hardware = Json::object();
    for (const auto &[name, count] : herrajes)
        hardware[text(name)] = count;
    return Json{{"tableros", std::move(boards)}, {"enchapes", std::move(bands)}, {"herrajes", std::move(hardware)}};
}

Json cost_record_json(const CostRecord &record)
{
    Json sections = Json::array();
    for (size_t i = 0; i < record.sections.size(); ++i) {
        const CostSectionRecord &s = record.sections[i];
        Json lines = Json::array();
        for (const CostLine &line : s.lines)
            lines.push_back(line_json(line, i == 2));
        sections.push_back(
            Json{{"seccion", kSectionNames[i]}, {"imprevistos", s.contingency}, {"lineas", std::move(lines)}});
    }
    // Results that are not an object are written as an empty one, the same value the reader leaves
    // when the key is missing.
    return Json{{"formato", 1},
                {"secciones", std::move(sections)},
                {"utilidad", record.margin},
                {"resultados", record.results.is_object() ? record.results : Json::object()}};
}

std::optional<CostRecord> read_cost_record(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto sections = value.find("secciones");
    // The count must be exactly three, since the loop below indexes the array without further
    // checks.
    if (sections == value.end() || !sections->is_array() || sections->size() != 3)
        return std::nullopt;
    CostRecord record;
    for (size_t i = 0; i < 3; ++i) {
        const Json &s = (*sections)[i];
        if (!s.is_object())
            return std::nullopt;
        record.sections[i].contingency = number_of(s, "imprevistos", 0.0);
        // A section without a list of lines keeps its contingency and stays empty; the rest of the
        // record is still read.
        const auto lines = s.find("lineas");
        if (lines == s.end() || !lines->is_array())
            continue;
        // Lines that read_line refuses are skipped, and the others keep their order.
        for (const Json &j : *lines)
            if (std::optional<CostLine> line = read_line(j, i == 2))
                record.sections[i].lines.push_back(std::move(*line));
    }
    record.margin = number_of(value, "utilidad", 0.0);
    if (const auto r = value.find("resultados"); r != value.end() && r->is_object())
        record.results = *r;
    return record;
}
