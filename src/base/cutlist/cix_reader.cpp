/*
 * Turns the reading of one CIX file into the fields and plan JSON of a piece. Enriching parses the
 * bytes first, then checks the thickness named in the piece's material, and only then writes to
 * the piece, so each failure path returns before the piece is touched. The write half can also be
 * called alone with one reading for several pieces; it adds to the bore and cut lists already
 * there, so it must run once per fresh piece. The JSON helpers build small objects and lists in
 * place to spare key searches and copies.
 */
#include "base/cutlist/cix_reader.h"

#include "base/cutlist/cix_machining.h"
#include "base/core/thread_scratch.h"
#include "base/settings/logger.h"

#include <QChar>
#include <QFileInfo>
#include <QList>

#include <charconv>
#include <string>

namespace {

constexpr double kDefaultThickness = 18.0;

// Adds members to a fresh object without the duplicate-key search of operator[].
class ObjectBuilder
{
public:
    // The keys added must differ: nothing checks them, so a repeated key would be stored twice.
    // `size` only reserves room and is no limit.
    explicit ObjectBuilder(size_t size) : m_json(Json::value_t::object) { members().reserve(size); }
    ObjectBuilder &add(const char *key, Json value)
    {
        members().emplace_back(key, std::move(value));
        return *this;
    }
    // Moves the object out, so the builder is finished after this call.
    Json take() { return std::move(m_json); }

private:
    using Members = std::vector<std::pair<const std::string, Json>>;
    // The cast compiles only while Json's object type is built on a vector of pairs. That is also
    // why members keep the order in which they are added.
    Members &members() { return static_cast<Members &>(*m_json.get_ptr<Json::object_t *>()); }
    Json m_json;
};

// Start and line elements carry only their point; the centre and direction go out for arcs alone.
Json path_element_json(const cix::PathElement &e)
{
    switch (e.type) {
    case cix::PathElement::Start: return ObjectBuilder(3).add("type", "start").add("x", e.x).add("y", e.y).take();
    case cix::PathElement::Line: return ObjectBuilder(3).add("type", "line").add("x", e.x).add("y", e.y).take();
    case cix::PathElement::Arc: break;
    }
    return ObjectBuilder(6)
        .add("type", "arc")
        .add("x", e.x)
        .add("y", e.y)
        .add("xc", e.xc)
        .add("yc", e.yc)
        .add("dir", e.clockwise ? "dirCW" : "dirCCW")
        .take();
}

Json routes_json(const cix::Machining &m)
{
    Json rutas = Json::array();
    auto &list = *rutas.get_ptr<Json::array_t *>();
    list.reserve(m.routes.size());
    for (const cix::Route &r : m.routes) {
        Json paths = Json::array();
        auto &elements = *paths.get_ptr<Json::array_t *>();
        elements.reserve(r.count);
        // Routes share one element array, so each takes its own slice: first 3 and count 2 give
        // elements 3 and 4.
        for (uint32_t i = r.first; i < r.first + r.count; ++i)
            elements.push_back(path_element_json(m.elements[i]));
        ObjectBuilder route(3);
        route.add("dp", r.dp);
        if (r.saw_cut)
            route.add("az", r.az);
        list.push_back(route.add("paths", std::move(paths)).take());
    }
    return rutas;
}

// The list under `key`, made a list when the piece holds something else there.
Json::array_t &list_member(Json &map, const char *key)
{
    // A missing key is inserted as null here and so becomes an empty list too. A list already
    // present is kept with its entries.
    Json &value = map[key];
    if (!value.is_array())
        value = Json::array();
    return *value.get_ptr<Json::array_t *>();
}

// White space as a Unicode regular expression's \s sees it.
bool is_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Reads the decimal digits u[from, to) (any script's digits, with an ASCII point).
double read_digits(const QList<uint> &u, qsizetype from, qsizetype to)
{
    // Digits of other scripts become ASCII first, because from_chars reads nothing else. It also
    // ignores the locale, so the point is the decimal sign everywhere.
    std::string ascii;
    for (qsizetype i = from; i < to; ++i)
        ascii += u[i] == '.' ? '.' : char('0' + QChar::digitValue(char32_t(u[i])));
    double value = 0.0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}

} // namespace

double panel_thickness_from_material(const QString &mat)
{
    // Whole code points, so that a digit outside the 16-bit range is one element and not two
    // surrogates.
    const QList<uint> u = mat.toUcs4();
    const qsizetype n = u.size();
    auto digit = [&](qsizetype i) { return i < n && QChar::isDigit(char32_t(u[i])); };
    for (qsizetype i = 0; i < n; ++i) {
        // A number is tried only from the first digit of a run; otherwise "118 mm" could be
        // entered halfway. In "12.5 x 16mm" the 12.5 fails at the "x", the 5 after the point is
        // tried and fails too, and 16 is returned.
        if (!digit(i) || (i > 0 && digit(i - 1)))
            continue;
        qsizetype end = i;
        while (digit(end))
            ++end;
        // The point belongs to the number only when a digit follows it, so "16. mm" stops at the
        // point and does not match.
        if (end < n && u[end] == '.' && digit(end + 1)) {
            ++end;
            while (digit(end))
                ++end;
        }
        qsizetype j = end;
        while (j < n && is_space(char32_t(u[j])))
            ++j;
        if (j + 1 < n && u[j] == 'm' && u[j + 1] == 'm')
            return read_digits(u, i, end);
    }
    return kDefaultThickness;
}

void apply_cix_machining(Pieza &pieza, const cix::Machining &m)
{
    Json &plano = pieza.datos_plano;
    if (!plano.is_object())
        plano = Pieza::default_datos_plano();
    // Size, thickness and routes replace what the plan held, unlike the bores and cuts further
    // down, which are appended.
    plano["lpx"] = m.lpx;
    plano["lpy"] = m.lpy;
    plano["lpz"] = panel_thickness_from_material(pieza.mat);
    plano["rutas"] = routes_json(m);

    if (m.hinge_count > 0) {
        pieza.bisagra =
            ObjectBuilder(2).add("lado", m.hinge_side.toStdString()).add("cant", std::to_string(m.hinge_count)).take();
    }
    if (m.special_cut()) {
        pieza.corte = m.special_cut_text();
        pieza.requiere_plano = true;
        plano["es_corte_especial"] = true;
        plano["corte"] = pieza.corte.toStdString();
    }

    // This reference must be finished with before another key is added to the plan: the object is
    // a vector, and its growth can move the values.
    auto &taladros = list_member(plano, "taladros");
    taladros.reserve(taladros.size() + m.bores.size());
    for (const cix::Bore &b : m.bores)
        taladros.push_back(ObjectBuilder(4).add("x", b.x).add("y", b.y).add("dp", b.dp).add("dia", b.dia).take());

    // Runs after the special cut on purpose or not, the order matters: with several grooves the
    // warning replaces the special-cut text in the piece, while the plan's "corte" keeps it.
    if (m.groove == cix::Machining::Groove::Several) {
        pieza.ranura = ObjectBuilder(4).add("lado", "MULTI").add("dist", "*").add("prof", "*").add("esp", "*").take();
        pieza.corte = QStringLiteral("ATENCIÓN: Pieza con múltiples ranuras");
        pieza.requiere_plano = true;
    } else if (m.groove == cix::Machining::Groove::One) {
        pieza.ranura = ObjectBuilder(4)
                           .add("lado", m.groove_side.toStdString())
                           .add("dist", m.groove_dist.toStdString())
                           .add("prof", m.groove_prof.toStdString())
                           .add("esp", m.groove_esp.toStdString())
                           .take();
    }
    auto &cortes = list_member(plano, "cortes");
    for (const cix::GrooveRect &r : m.groove_rects)
        cortes.push_back(
            ObjectBuilder(5).add("x", r.x).add("y", r.y).add("w", r.w).add("h", r.h).add("dp", r.dp).take());

    // What the page cannot show, so that it says so: kind -> count.
    Json left_out = Json::object();
    // A count of 0 marks a kind that is not counted, so it stays out of this map: "BH" with 4 and
    // a panel size with 0 give {"BH": 4}.
    for (const cix::Skipped &k : m.skipped)
        if (k.count > 0)
            left_out[k.what.toStdString()] = k.count;
    if (!left_out.empty())
        plano[kLeftOutKey] = std::move(left_out);

    // Set either way: a file with only routes and bores leaves this false.
    pieza.enriquecida_con_cix = m.changes_piece();
}

bool enrich_pieza_from_cix(Pieza &pieza, const QByteArray &content, const QString &file_name, const Json &ranura_config,
                           QString *user_reason, QString *left_out)
{
    Q_UNUSED(ranura_config); // accepted for the groove settings; the reader does not need them
    cix::ScanResult &scratch = thread_scratch<cix::ScanResult>();
    const Result<cix::Machining> machining = cix::read_cix_machining(content, scratch, user_reason);
    if (scratch.blocks.capacity() > 65536)
        scratch.blocks = {}; // an unusually large file: do not keep its buffer for the thread's life
    if (!machining) {
        vdlog::warning(QStringLiteral("Error extrayendo mecanizados de ") + file_name + QStringLiteral(": ")
                       + machining.error());
        return false;
    }
    const double thickness = panel_thickness_from_material(pieza.mat);
    // Checked before anything is written, since applying the reading has no way to fail. The
    // negated comparison would refuse NaN as well.
    if (!(thickness <= cix::kMachineReach)) {
        const QString shown = QString::number(thickness, 'g', 6);
        vdlog::warning(QStringLiteral("Error extrayendo mecanizados de ") + file_name
                       + QStringLiteral(": espesor fuera de rango: ") + shown);
        if (user_reason)
            *user_reason = QStringLiteral("el espesor del material (%1 mm) pasa de 100 m").arg(shown);
        return false;
    }
    apply_cix_machining(pieza, machining.value());
    if (left_out)
        *left_out = machining.value().skipped_text();
    return true;
}

// The order picks the most specific reason: a missing file is not readable either, so existence is
// asked first, and a folder may well be readable. The last text covers a file that passes these
// checks but still failed to open or read.
QString cix_file_error_reason(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("el archivo ya no existe");
    if (info.isDir())
        return QStringLiteral("es una carpeta, no un archivo");
    if (!info.isReadable())
        return QStringLiteral("no hay permiso para leer el archivo");
    return QStringLiteral("no se pudo leer el archivo (puede estar abierto en otro programa o dañado)");
}
