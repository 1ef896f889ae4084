/*
 * Keeps the pieces of a cut list in one list, processed_data, and edits, fills, saves and
 * summarises it. Adding, updating or removing a piece and applying a report all end in
 * _reindex_and_sort, so an id is a position in the list and holds only until the next such change.
 * Opening a project takes two steps: parse_project checks and builds everything aside, then
 * apply_project swaps the pieces in, so a refused project leaves the current pieces as they were.
 * Both apply functions hand the pieces they replaced back to the caller.
 */
#include "base/cutlist/despiece_engine.h"

#include "base/core/json_big_integer.h"
#include "base/core/numbers.h"
#include "base/cutlist/cix_limits.h"
#include "base/cutlist/cix_reader.h"
#include "base/cutlist/cutlist_text.h"
#include "base/cutlist/report_reader.h"
#include "base/settings/logger.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/online/usage_reporter.h"

namespace {

// Pads to two digits at least: 3 gives "MEC-03" and 120 gives "MEC-120".
QString machining_id(int counter)
{
    return QStringLiteral("MEC-") + QStringLiteral("%1").arg(counter, 2, 10, QLatin1Char('0'));
}

// Takes JSON numbers only: a text such as "2" or a null gives nothing, unlike catalogue_float,
// which follows Python's float().
std::optional<double> json_number(const Json &v)
{
    if (v.is_number())
        return v.get<double>();
    return std::nullopt;
}

// A thickness value of the catalogue read as Python's float() would; an
// infinity or NaN (the settings store reads them) counts as not reading, so
// it never reaches a piece's cut sizes.
std::optional<double> catalogue_float(const Json &v)
{
    return finite_float(v);
}

QString json_error(const char *what, const Json &v)
{
    return QString::fromUtf8(what) + QStringLiteral(": ") + json_message_text(v);
}

} // namespace

DespieceEngine::DespieceEngine()
{
    usage_reporter = std::make_shared<UsageReporter>();
}

DespieceEngine::~DespieceEngine() = default;

// Drops the list's own references; a piece that someone else still holds lives on.
void DespieceEngine::clear_data()
{
    processed_data.clear();
}

// Trimming serves only to skip blank materials. The text is compared and returned as stored, so
// "Roble" and "Roble " are two entries.
QStringList DespieceEngine::get_unique_materials() const
{
    std::vector<QString> found;
    QSet<QString> seen;
    for (const PiezaPtr &p : processed_data) {
        if (cutlist::strip(QStringView(p->mat)).isEmpty() || seen.contains(p->mat))
            continue;
        seen.insert(p->mat);
        found.push_back(p->mat);
    }
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return cutlist::compare_code_points(a, b) < 0; });
    return QStringList(found.begin(), found.end());
}

// Collects the codes of the four sides of each piece. Unlike the materials, codes are trimmed
// before they are compared and returned, so "B1" and " B1" give one entry.
QStringList DespieceEngine::get_unique_edgebands() const
{
    QSet<QString> seen;
    std::vector<QString> found;
    for (const PiezaPtr &p : processed_data) {
        for (const QString *code : {&p->l1, &p->l2, &p->a1, &p->a2}) {
            const QString t = cutlist::strip(*code);
            if (t.isEmpty() || seen.contains(t))
                continue;
            seen.insert(t);
            found.push_back(t);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const QString &a, const QString &b) { return cutlist::compare_code_points(a, b) < 0; });
    return QStringList(found.begin(), found.end());
}

void DespieceEngine::rename_edgebands(const QHash<QString, QString> &renames)
{
    if (renames.isEmpty())
        return;
    for (const PiezaPtr &p : processed_data) {
        // Each side is looked up once, by its exact stored code, so a map of A to B and B to A
        // swaps the two codes instead of chaining them.
        for (QString *code : {&p->l1, &p->l2, &p->a1, &p->a2}) {
            auto it = renames.constFind(*code);
            if (it != renames.constEnd())
                *code = it.value();
        }
    }
}

// Keeps only the entries whose new name is a text and hands them to the overload above; a value
// that is no map changes nothing.
void DespieceEngine::rename_edgebands(const Json &renames)
{
    if (!renames.is_object())
        return;
    QHash<QString, QString> map;
    for (auto it = renames.begin(); it != renames.end(); ++it) {
        if (it.value().is_string())
            map.insert(QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()));
    }
    rename_edgebands(map);
}

// Reads the catalogue once into rules by code, then applies them to the four sides of each piece.
// The cut sizes are recomputed for every piece, also when no rule matched or the catalogue is no
// map.
void DespieceEngine::update_edgeband_thicknesses(const Json &edgeband_dict)
{
    // What a catalogue code gives a side: a thickness, or "the current one as a number".
    struct Rule
    {
        bool keep_current;
        double value;
    };
    QHash<QString, Rule> rules;
    if (edgeband_dict.is_object()) {
        rules.reserve(static_cast<qsizetype>(edgeband_dict.size()));
        for (auto it = edgeband_dict.begin(); it != edgeband_dict.end(); ++it) {
            const Json &entry = it.value();
            // Stays empty also when a map entry has no "espesor_real"; such an entry acts like an
            // unreadable thickness, and the side keeps its number.
            std::optional<double> t;
            if (entry.is_object()) {
                auto er = entry.find("espesor_real");
                if (er != entry.end())
                    t = catalogue_float(*er);
            } else {
                t = catalogue_float(entry);
            }
            // A thickness that does not read as a number keeps the side's own.
            rules.insert(QString::fromStdString(it.key()), Rule{!t.has_value(), t.value_or(0.0)});
        }
    }
    auto get_esp = [&rules](const QString &code, Thickness &esp) {
        if (code.isEmpty())
            return;
        // The code must match the catalogue key exactly; a side whose code is not in the catalogue
        // is left untouched.
        auto it = rules.constFind(code);
        if (it == rules.constEnd())
            return;
        if (it->keep_current)
            esp = esp.value;
        else
            esp = it->value;
    };
    for (const PiezaPtr &p : processed_data) {
        get_esp(p->l1, p->l1_esp);
        get_esp(p->l2, p->l2_esp);
        get_esp(p->a1, p->a1_esp);
        get_esp(p->a2, p->a2_esp);
        // The edges on the a sides shorten the length and those on the l sides the width, hence
        // the crossed names. With l_num 600, a1_esp 2 and a2_esp 1, l_corte is 597.
        p->l_corte = p->l_num - (p->a1_esp.value + p->a2_esp.value);
        p->a_corte = p->a_num - (p->l1_esp.value + p->l2_esp.value);
    }
}

// The piece is built before the list is touched, so a failure changes nothing. On success the
// piece lands where the sort puts it, and the ids of the pieces after it move up by one in a list
// already in order.
VoidResult DespieceEngine::add_pieza(const Json &data)
{
    Result<Pieza> p = Pieza::from_dict(data);
    if (!p)
        return VoidResult::failure(p.error());
    processed_data.push_back(std::make_shared<Pieza>(std::move(p).value()));
    _reindex_and_sort();
    return success();
}

// Edits the piece in place, so everyone holding the same pointer sees the change. An id that is
// not in the list changes no piece's data and still returns success.
VoidResult DespieceEngine::update_pieza(int pieza_id, const Json &data)
{
    auto it = std::find_if(processed_data.begin(), processed_data.end(),
                           [pieza_id](const PiezaPtr &p) { return p->id == pieza_id; });
    if (it != processed_data.end()) {
        Pieza &p = **it;
        // Copied before the load, because load_from_dict works on this same piece and the old
        // module could not be recovered afterwards.
        const QString mueble = p.mueble;
        VoidResult r = p.load_from_dict(data);
        if (!r) {
            // The list is put in order after a failed load too, so it stays sorted by whatever the
            // piece's fields now hold.
            _reindex_and_sort();
            return r;
        }
        // The piece editor never sends the module: an edit keeps it.
        if (!data.contains("mueble"))
            p.mueble = mueble;
    }
    _reindex_and_sort();
    return success();
}

// The ids close up after a removal: taking 2 out of a sorted 1, 2, 3 turns the old 3 into 2, so an
// id noted earlier may now name another piece.
void DespieceEngine::remove_pieza(int pieza_id)
{
    std::erase_if(processed_data, [pieza_id](const PiezaPtr &p) { return p->id == pieza_id; });
    _reindex_and_sort();
}

void DespieceEngine::_reindex_and_sort()
{
    // Orders by material, then by larger l_num, then by larger a_num. The stable sort keeps equal
    // pieces in their previous order, so repeated calls do not shuffle them.
    std::stable_sort(processed_data.begin(), processed_data.end(), [](const PiezaPtr &x, const PiezaPtr &y) {
        const int c = cutlist::compare_code_points(x->mat, y->mat);
        if (c != 0)
            return c < 0;
        if (x->l_num != y->l_num)
            return x->l_num > y->l_num;
        return x->a_num > y->a_num;
    });
    // Two separate counts: every piece takes a position, but only those with requiere_plano take a
    // machining code. If the first and third of three need a plan, the ids are 1, 2, 3 and the
    // codes MEC-01, none, MEC-02. Clearing removes the code of a piece that no longer needs one.
    int counter = 1;
    int position = 1;
    for (const PiezaPtr &p : processed_data) {
        p->id = position++;
        if (p->requiere_plano)
            p->id_mecanizado = machining_id(counter++);
        else
            p->id_mecanizado.clear();
    }
}

bool DespieceEngine::load_zq_report(const QString &filepath, const Json &ranura_config, Json *enchapes_config,
                                    bool append)
{
    // An empty list of replaced pieces is still a value, so the result is false only when the
    // report did not read. The replaced pieces themselves are let go here.
    return apply_zq_report(read_zq_report(filepath, ranura_config, enchapes_config), enchapes_config, append)
        .has_value();
}

// Consumes the pieces of a report already read. A failed read returns nothing and leaves both the
// list and the catalogue alone; when appending, the returned list is empty.
std::optional<PiezaList> DespieceEngine::apply_zq_report(ZqReportRead &&read, Json *enchapes_config, bool append)
{
    if (!read.ok)
        return std::nullopt;
    if (enchapes_config) {
        // The merge gets a map to add to; a null or any other kind of value is discarded first.
        if (!enchapes_config->is_object())
            *enchapes_config = Json::object();
        merge_added_edgebands(*enchapes_config, read.added_edgebands);
    }
    PiezaList replaced;
    // Swapping moves the old pointers out without copying a piece, and leaves the list empty for
    // the new ones.
    if (!append)
        replaced.swap(processed_data);
    processed_data.reserve(processed_data.size() + read.pieces.size());
    for (PiezaPtr &p : read.pieces)
        processed_data.push_back(std::move(p));
    // The loop left null pointers behind, so the list is emptied to keep anyone from following
    // them.
    read.pieces.clear();
    _reindex_and_sort();
    return replaced;
}

std::optional<QString> DespieceEngine::_find_cix_file(const QString &folder_path, const QString &cix_name)
{
    // The folder index is built for this single lookup and dropped with it.
    CixFolderIndex index(folder_path);
    return index.find(cix_name);
}

void DespieceEngine::_parse_and_inject_cix_data(Pieza &pieza, const QString &cix_path, const Json &ranura_config)
{
    const QString file_name = QFileInfo(cix_path).fileName();
    QFile file(cix_path);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();
    // Covers a file that did not open and one whose reading failed partway. Either way the piece
    // stays as it was, since partial content is never passed on, and the caller learns of it only
    // through the log.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        vdlog::warning(QStringLiteral("Error extrayendo mecanizados de ") + file_name + QStringLiteral(": ")
                       + file.errorString());
        return;
    }
    (void)enrich_pieza_from_cix(pieza, content, file_name, ranura_config);
}

Result<Json> DespieceEngine::save_project(const Json &client_data, const Json &ranura_config,
                                          const Json &enchapes_config) const
{
    // An exception thrown while the maps are built becomes a logged failure instead of reaching
    // the caller.
    try {
        Json pieces = Json::array();
        // Reserves in the array underneath, so that adding the pieces does not reallocate it.
        pieces.get_ref<Json::array_t &>().reserve(processed_data.size());
        for (const PiezaPtr &p : processed_data)
            pieces.push_back(p->to_dict());
        Json package = Json::object();
        package["version"] = "1.0";
        package["client_data"] = client_data;
        package["ranura_config"] = ranura_config;
        package["enchapes_config"] = enchapes_config;
        package["pieces"] = std::move(pieces);
        return package;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        vdlog::error(QStringLiteral("Error empaquetando proyecto en core: ") + text);
        return Result<Json>::failure(text);
    }
}

namespace {

// The stored piece map must hold values of the kinds the record and the later
// passes can use.
QString check_piece_entry(const Json &entry)
{
    // An absent key is fine, but one that is present must hold a number, so a null is refused as
    // well. The message names the first bad key; an empty text means that all passed.
    for (const char *key : {"l1_esp", "l2_esp", "a1_esp", "a2_esp"}) {
        auto it = entry.find(key);
        if (it != entry.end() && !json_number(*it))
            return json_error(key, *it);
    }
    return {};
}

// With an empty key the integer sits under no map key, and the message then leaves the place out.
struct HugeInteger
{
    std::string key; // the key of the map that holds it
    std::size_t digits = 0; // how many digits it has
};

// The first integer of `value` that no double reaches, found under `key`
// when `value` is that integer or a list holding it.
std::optional<HugeInteger> find_huge_integer(const Json &value, const std::string &key)
{
    if (const auto digits = big_integer_digits(value)) {
        // Being beyond 64 bits is not enough: a 1 with 30 zeros fits a double and passes, while
        // one with 400 zeros is reported. A conversion that gives nothing counts as zero and
        // passes too.
        if (std::isfinite(big_integer_as_double(value).value_or(0.0)))
            return std::nullopt;
        // The minus sign is not counted as a digit.
        return HugeInteger{key, digits->size() - (digits->starts_with('-') ? 1 : 0)};
    }
    if (value.is_object()) {
        // The search goes depth first, and each member replaces the key, so the innermost one is
        // reported: in {"a": {"b": [1, huge]}} that is "b".
        for (const auto &[member_key, member] : value.get_ref<const Json::object_t &>())
            if (auto found = find_huge_integer(member, member_key))
                return found;
    } else if (value.is_array()) {
        for (const Json &element : value.get_ref<const Json::array_t &>())
            if (auto found = find_huge_integer(element, key))
                return found;
    }
    return std::nullopt;
}

// A number no field can hold is refused by its place and size: hundreds of
// digits help nobody in a message or in the log.
QString huge_integer_error(const Json &value, const std::string &key)
{
    // Spares the full search in the usual case. An empty text means there is nothing to refuse.
    if (!holds_big_integer(value))
        return {};
    const std::optional<HugeInteger> found = find_huge_integer(value, key);
    if (!found)
        return {};
    // Under the key "x", an integer of 400 digits reads "valor demasiado grande para 'x' (400
    // cifras)".
    const QString place = found->key.empty()
        ? QString()
        : QStringLiteral(" para '") + QString::fromStdString(found->key) + QLatin1Char('\'');
    return QStringLiteral("valor demasiado grande") + place + QStringLiteral(" (%1 cifras)").arg(found->digits);
}

// A piece as a message names it: "MEC-03 (Cocina - Puerta)", "pieza 4".
QString machining_piece_name(const Pieza &p)
{
    // Without a machining code the name falls back on the id, so the id must be set before this is
    // called.
    const QString code = p.id_mecanizado.isEmpty() ? QStringLiteral("pieza %1").arg(p.id) : p.id_mecanizado;
    return p.etiq.isEmpty() ? code : code + QStringLiteral(" (") + p.etiq + QLatin1Char(')');
}

// An absent key gives an empty map and a stored null is passed on as null, so callers must expect
// both. Any other kind is a failure.
Result<Json> stored_map(const Json &package, const char *key)
{
    auto it = package.find(key);
    if (it == package.end())
        return Json(Json::object());
    if (!it->is_object() && !it->is_null())
        return Result<Json>::failure(json_error(key, *it));
    return *it;
}

} // namespace

// Stops at the first thing it refuses and returns only the message. A package without "pieces" is
// accepted as a project with none.
Result<ParsedProject> DespieceEngine::parse_project(const Json &data_package)
{
    using R = Result<ParsedProject>;
    if (!data_package.is_object())
        return R::failure(QStringLiteral("el paquete del proyecto no es un mapa"));
    ParsedProject out;
    auto pieces_it = data_package.find("pieces");
    if (pieces_it != data_package.end()) {
        if (!pieces_it->is_array())
            return R::failure(json_error("pieces", *pieces_it));
        out.pieces.reserve(pieces_it->size());
        int id = 1;
        for (const Json &stored : *pieces_it) {
            // Must run before the conversion below, after which the integer's digits could no
            // longer be counted for the message.
            if (const QString huge = huge_integer_error(stored, std::string()); !huge.isEmpty())
                return R::failure(QStringLiteral("pieza %1: %2").arg(id).arg(huge));
            // A piece's integers beyond 64 bits read as their nearest numbers.
            const Json plain = holds_big_integer(stored) ? big_integers_as_numbers(stored) : Json();
            // A null copy means there was nothing to convert, so the stored entry is used without
            // copying it. A stored null also arrives here as null and goes on to from_dict.
            const Json &entry = plain.is_null() ? stored : plain;
            if (!entry.is_object() && !entry.is_null())
                return R::failure(QStringLiteral("pieza %1 no es un mapa: %2").arg(id).arg(json_message_text(entry)));
            if (entry.is_object()) {
                const QString bad = check_piece_entry(entry);
                if (!bad.isEmpty())
                    return R::failure(QStringLiteral("pieza %1: %2").arg(id).arg(bad));
            }
            Result<Pieza> p = Pieza::from_dict(entry);
            if (!p)
                return R::failure(QStringLiteral("pieza %1: %2").arg(id).arg(p.error()));
            auto piece = std::make_shared<Pieza>(std::move(p).value());
            // The position in the package replaces whatever id was stored. The count advances only
            // once the piece has been read, so an error in the third piece says "pieza 3".
            piece->id = id++;
            // Machining a CIX reading would have refused never reaches a page.
            if (const QString dropped = cix::check_machining_limits(piece->datos_plano); !dropped.isEmpty()) {
                // Dropped machining does not refuse the project: the piece stays, and the note
                // goes to the log and to the caller in machining_notes.
                const QString line = machining_piece_name(*piece) + QStringLiteral(": ") + dropped;
                vdlog::warning(QStringLiteral("Mecanizados quitados al abrir el proyecto: ") + line);
                out.machining_notes << line;
            }
            out.pieces.push_back(std::move(piece));
        }
    }
    // The groove settings and the catalogue compute with their numbers; the
    // client's fields are texts, where a number of any size reads as its digits.
    // A catalogue entry is refused by its code.
    if (const auto it = data_package.find("ranura_config"); it != data_package.end()) {
        if (const QString huge = huge_integer_error(*it, "ranura_config"); !huge.isEmpty())
            return R::failure(QStringLiteral("ranura_config: ") + huge);
    }
    if (const auto it = data_package.find("enchapes_config"); it != data_package.end()) {
        if (it->is_object()) {
            for (const auto &[code, entry] : it->get_ref<const Json::object_t &>()) {
                // The key is empty because the message already names the catalogue code; a key
                // found deeper inside the entry is still shown.
                if (const QString huge = huge_integer_error(entry, std::string()); !huge.isEmpty())
                    return R::failure(QStringLiteral("enchapes_config '") + QString::fromStdString(code)
                                      + QStringLiteral("': ") + huge);
            }
        } else if (const QString huge = huge_integer_error(*it, "enchapes_config"); !huge.isEmpty()) {
            // A catalogue that is no map is refused here by the size of its number, before
            // stored_map would refuse it for its kind.
            return R::failure(QStringLiteral("enchapes_config: ") + huge);
        }
    }
    Result<Json> client = stored_map(data_package, "client_data");
    if (!client)
        return R::failure(client.error());
    Result<Json> ranura = stored_map(data_package, "ranura_config");
    if (!ranura)
        return R::failure(ranura.error());
    Result<Json> enchapes = stored_map(data_package, "enchapes_config");
    if (!enchapes)
        return R::failure(enchapes.error());
    // A thickness beyond 64 bits reads as its nearest number, as in a piece.
    if (holds_big_integer(enchapes.value()))
        enchapes = big_integers_as_numbers(enchapes.value());
    // Each entry must be a map or a plain number, and the message shows only the offending pair. A
    // null catalogue skips the check, and what a map entry holds as its thickness is not examined
    // here.
    if (enchapes.value().is_object()) {
        for (auto it = enchapes.value().begin(); it != enchapes.value().end(); ++it) {
            if (!it.value().is_object() && !it.value().is_number())
                return R::failure(json_error("enchapes_config", Json{{it.key(), it.value()}}));
        }
    }
    out.client_data = std::move(client).value();
    out.ranura_config = std::move(ranura).value();
    out.enchapes_config = std::move(enchapes).value();
    return out;
}

// Keeps the stored order and does not call _reindex_and_sort, so the ids given by parse_project
// and the stored machining codes stay as they are. The project's own list is left with null
// pointers.
PiezaList DespieceEngine::apply_project(ParsedProject &&project)
{
    PiezaList replaced;
    replaced.swap(processed_data);
    processed_data.reserve(project.pieces.size());
    for (PiezaPtr &p : project.pieces)
        processed_data.push_back(std::move(p));
    return replaced;
}

// A failure returns a result with success unset; the reason goes only to the log, and the current
// pieces stay.
LoadProjectResult DespieceEngine::load_project(const Json &data_package)
{
    Result<ParsedProject> parsed = parse_project(data_package);
    LoadProjectResult result;
    if (!parsed) {
        vdlog::error(QStringLiteral("Error cargando proyecto: ") + parsed.error());
        return result;
    }
    ParsedProject project = std::move(parsed).value();
    result.success = true;
    // The three maps are moved out first, as apply_project takes only the pieces. The pieces it
    // replaces are dropped here.
    result.client_data = std::move(project.client_data);
    result.ranura_config = std::move(project.ranura_config);
    result.enchapes_config = std::move(project.enchapes_config);
    apply_project(std::move(project));
    return result;
}

Json DespieceEngine::get_summary() const
{
    long long enriched = 0;
    for (const PiezaPtr &p : processed_data)
        enriched += p->enriquecida_con_cix ? 1 : 0;
    Json s = Json::object();
    s["total_piezas"] = static_cast<long long>(processed_data.size());
    s["enriquecidas"] = enriched;
    return s;
}

// Makes new Pieza objects instead of sharing the pointers, so a later update_pieza or renumbering
// does not write to the copied records.
PiezaList DespieceEngine::copy_pieces() const
{
    PiezaList copy;
    copy.reserve(processed_data.size());
    for (const PiezaPtr &p : processed_data)
        copy.push_back(std::make_shared<Pieza>(*p));
    return copy;
}
