/*
 * Converts a piece between its flat JSON map, its record and its table row. Loading goes through
 * load_from_dict, which fills a fresh record key by key, derives the numeric sizes, the plan flag
 * and the hinge and groove blocks, and replaces the old record in one move at the end. Writing has
 * two paths that must agree: to_dict rounds sizes with format_dim, and to_row rounds the same
 * values straight to text with dim_text. The record keeps l and a as given beside their parsed
 * numbers l_num and a_num; assigning l or a directly does not refresh those numbers.
 */
#include "base/cutlist/pieza.h"

#include "base/core/json_big_integer.h"
#include "base/core/numbers.h"
#include "base/cutlist/cutlist_text.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Python's truth value of a JSON value.
bool truthy(const Json &v)
{
    // Empty text, zero and empty lists or maps count as false. Any non-empty text is true, so a
    // flag stored as the text "false" or "0" switches on.
    switch (v.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return v.get<bool>();
    case Json::value_t::number_integer: return v.get<long long>() != 0;
    case Json::value_t::number_unsigned: return v.get<unsigned long long>() != 0;
    case Json::value_t::number_float: return v.get<double>() != 0.0;
    case Json::value_t::string: return !v.get_ref<const std::string &>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return !v.empty();
    default: return false;
    }
}

QString json_text(const std::string &s)
{
    return QString::fromStdString(s);
}

// A text attribute from a flat map: text as is, none as empty, a number as its
// JSON text. Truth values, lists and maps are refused.
std::optional<QString> text_value(const Json &v)
{
    if (v.is_string())
        return json_text(v.get_ref<const std::string &>());
    if (v.is_null())
        return QString();
    // The JSON text keeps the kind of number: 2 gives "2" and 2.0 gives "2.0".
    if (v.is_number())
        return QString::fromStdString(v.dump());
    return std::nullopt;
}

std::optional<double> number_value(const Json &v)
{
    // Truth values are left out on purpose of the type test, so true never becomes 1.0. Text is
    // not parsed here either; read_dimension does that for lengths and widths.
    if (v.is_number_integer() || v.is_number_unsigned() || v.is_number_float())
        return v.get<double>();
    return std::nullopt;
}

QString key_error(const char *key, const Json &v)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the key or the value
    // is not replaced again.
    return QStringLiteral("valor no válido para '%1': %2").arg(QString::fromLatin1(key), json_message_text(v));
}

std::string to_std(const QString &s)
{
    return s.toStdString();
}

} // namespace

Json Thickness::to_json() const
{
    // Below 9.0e15 a double holds each whole number exactly, and the finite test comes before a
    // cast that would be undefined for an infinity. The cast drops any fraction, so `integer` must
    // be false whenever a fractional value is stored, as the assignment from double ensures.
    if (integer && std::isfinite(value) && std::fabs(value) < 9.0e15)
        return Json(static_cast<long long>(value));
    return Json(value);
}

namespace {

// A value too large for a double ("1e400") reads as an infinity: it counts as
// a text that does not read, so no piece ever holds a number that JSON cannot.
std::optional<double> finite(std::optional<double> v)
{
    return v && std::isfinite(*v) ? v : std::nullopt;
}

} // namespace

std::optional<double> read_dimension(const QString &text)
{
    return finite(numbers::parse_float_comma(text));
}

std::optional<double> read_dimension(const Json &value)
{
    // Text may use a decimal comma, a number is taken as it is, and null, truth values, lists and
    // maps read as nothing.
    if (value.is_string())
        return finite(numbers::parse_float_comma(std::string_view(value.get_ref<const std::string &>())));
    return finite(number_value(value));
}

Json Pieza::default_datos_plano()
{
    Json d = Json::object();
    d["lpx"] = 0;
    d["lpy"] = 0;
    d["lpz"] = 0;
    d["cortes"] = Json::array();
    d["taladros"] = Json::array();
    return d;
}

Pieza::Pieza() = default;

Pieza::Pieza(const Json &data)
{
    // A failed load leaves the record unchanged, so a map with a bad value gives a piece with the
    // plain defaults.
    if (data.is_object() && !data.empty())
        (void)load_from_dict(data);
}

Result<Pieza> Pieza::from_dict(const Json &data)
{
    Pieza p;
    // Null and the empty map skip the load, so the piece keeps its member defaults, among them
    // cant "1". A non-empty map without "cant" goes through the load and gets empty text there
    // instead.
    if (data.is_object() && !data.empty()) {
        VoidResult r = p.load_from_dict(data);
        if (!r)
            return Result<Pieza>::failure(r.error());
    } else if (!data.is_null() && !data.is_object()) {
        return Result<Pieza>::failure(QStringLiteral("la pieza no es un mapa: %1").arg(json_message_text(data)));
    }
    return p;
}

VoidResult Pieza::load_from_dict(const Json &d)
{
    if (!d.is_object())
        return VoidResult::failure(QStringLiteral("la pieza no es un mapa"));
    // A stored integer beyond 64 bits reads as its nearest number, in every field.
    if (holds_big_integer(d))
        return load_from_dict(big_integers_as_numbers(d));
    // Work on a copy so that an error leaves this record as it was.
    Pieza n;
    // `n` starts from the defaults, so whatever must survive a partial map is carried over by hand
    // before the keys are read. A new field with the same behaviour needs its own line here.
    n.requiere_plano = requiere_plano;
    n.enriquecida_con_cix = enriquecida_con_cix;
    n.datos_plano = datos_plano;

    // A null pointer means the key is missing, which is different from a key stored as JSON null:
    // a missing "l" becomes empty text, a null one is an error.
    auto get = [&d](const char *key) -> const Json * {
        auto it = d.find(key);
        return it == d.end() ? nullptr : &*it;
    };
    // False comes back only for a key that is present with a refused type. The callers rely on
    // this when they dereference get(key) to build the error.
    auto text = [&](const char *key, QString &out) -> bool {
        const Json *v = get(key);
        if (!v) {
            out.clear();
            return true;
        }
        auto t = text_value(*v);
        if (!t)
            return false;
        out = *t;
        return true;
    };

    // An id that is not a number is ignored rather than refused and leaves 0; a fraction is cut
    // off, so 7.9 gives 7.
    if (const Json *v = get("id")) {
        if (auto num = number_value(*v); num && std::isfinite(*num))
            n.id = static_cast<int>(*num);
    }
    for (auto [key, field] : {std::pair{"mueble", &n.mueble}, std::pair{"mat", &n.mat}}) {
        if (!text(key, *field))
            return VoidResult::failure(key_error(key, *get(key)));
    }
    // Dimension values stay as given: text or number (the quantity may also be none).
    const Json *cant = get("cant");
    n.cant = cant ? *cant : Json("");
    if (!(n.cant.is_string() || n.cant.is_number() || n.cant.is_null()))
        return VoidResult::failure(key_error("cant", n.cant));
    for (auto [key, field] : {std::pair{"l", &n.l}, std::pair{"a", &n.a}}) {
        const Json *v = get(key);
        *field = v ? *v : Json("");
        if (!(field->is_string() || field->is_number()))
            return VoidResult::failure(key_error(key, *field));
    }
    // The given value stays in l and a, and the number goes beside it: "600,5" keeps its text and
    // sets l_num to 600.5. Text that does not read gives 0.0 without an error.
    n.l_num = read_dimension(n.l).value_or(0.0);
    n.a_num = read_dimension(n.a).value_or(0.0);

    for (auto [key, field] :
         {std::pair{"v", &n.v}, std::pair{"l1", &n.l1}, std::pair{"l2", &n.l2}, std::pair{"a1", &n.a1},
          std::pair{"a2", &n.a2}, std::pair{"etiq", &n.etiq}, std::pair{"id_mecanizado", &n.id_mecanizado}}) {
        if (!text(key, *field))
            return VoidResult::failure(key_error(key, *get(key)));
    }
    // Stricter than the other texts: a number is not turned into text. Null, false, 0 and empty
    // lists or maps leave the cut empty, while 45 or true fails the load.
    if (const Json *v = get("corte")) {
        if (v->is_string())
            n.corte = json_text(v->get_ref<const std::string &>());
        else if (truthy(*v))
            return VoidResult::failure(key_error("corte", *v));
    }
    if (const Json *v = get("requiere_plano"))
        n.requiere_plano = truthy(*v);
    if (const Json *v = get("enriquecida_con_cix"))
        n.enriquecida_con_cix = truthy(*v);
    if (const Json *v = get("datos_plano")) {
        if (!v->is_object())
            return VoidResult::failure(key_error("datos_plano", *v));
        n.datos_plano = *v;
    }
    // This runs after the stored flag is read because the cut text overrules it. An empty cut
    // clears the flag even if the map says true, a cut naming "bisagra" in any letter case sets
    // it, and any other text leaves the stored or carried-over value.
    if (n.corte.isEmpty())
        n.requiere_plano = false;
    else if (n.corte.toLower().contains(QStringLiteral("bisagra")))
        n.requiere_plano = true;
    // The geometry holds its own copy of the cut text. It is written after "datos_plano" has been
    // taken from the map, so it replaces a differing stored copy.
    n.datos_plano["corte"] = to_std(n.corte);

    for (auto [key, field] : {std::pair{"l1_esp", &n.l1_esp}, std::pair{"l2_esp", &n.l2_esp},
                              std::pair{"a1_esp", &n.a1_esp}, std::pair{"a2_esp", &n.a2_esp}}) {
        const Json *v = get(key);
        if (!v)
            continue;
        // A missing thickness stays at 0.0, but a key present with null or text fails the whole
        // load.
        auto num = number_value(*v);
        if (!num)
            return VoidResult::failure(key_error(key, *v));
        // The members are set one by one because assigning a double to the Thickness would clear
        // the flag. A stored 2 is thus written back as 2, and 2.0 as 2.0.
        field->value = *num;
        field->integer = !v->is_number_float();
    }
    // Without a stored cut size the full size is used, with no edge-band thickness taken off: l
    // "600,5" gives l_corte 600.5. A stored value of any type is kept unchecked; l_corte_num and
    // a_corte_num cope with that when reading.
    const Json *lc = get("l_corte");
    n.l_corte = lc ? *lc : Json(n.l_num);
    const Json *ac = get("a_corte");
    n.a_corte = ac ? *ac : Json(n.a_num);

    // The side decides whether the block exists. A count without a side is dropped and bisagra
    // stays null; this matches to_dict, which writes an empty side for a piece without the block.
    const Json *bl = get("bl");
    if (bl && truthy(*bl)) {
        const Json *bc = get("bc");
        n.bisagra = Json::object();
        n.bisagra["lado"] = *bl;
        n.bisagra["cant"] = bc ? *bc : Json("");
    }
    const Json *rl = get("rl");
    if (rl && truthy(*rl)) {
        n.ranura = Json::object();
        n.ranura["lado"] = *rl;
        for (const char *key : {"dist", "prof", "esp"}) {
            // The first letter picks the flat key: "dist" reads "rd", "prof" reads "rp" and "esp"
            // reads "re".
            const char *src = key[0] == 'd' ? "rd" : key[0] == 'p' ? "rp" : "re";
            const Json *v = get(src);
            n.ranura[key] = v ? *v : Json("");
        }
    }
    *this = std::move(n);
    return success();
}

namespace {

// A rounded value as a JSON integer; beyond the 64-bit range, as a float of the
// same whole value (never the text it came from).
Json whole_number_json(double r)
{
    // 2^63 is exact as a double but one too many for a signed 64-bit integer, hence the strict
    // upper bound; -2^63 does fit. So 9223372036854775808.0 passes on to the unsigned case, whose
    // limit is 2^64.
    constexpr double kTwo63 = 9223372036854775808.0;
    if (r >= -kTwo63 && r < kTwo63)
        return Json(static_cast<long long>(r));
    if (r >= 0 && r < 2 * kTwo63)
        return Json(static_cast<unsigned long long>(r));
    return Json(r);
}

} // namespace

Json Pieza::format_dim(const Json &value)
{
    // Text goes through parse_float here, not the parse_float_comma of read_dimension, so do not
    // assume that both accept the same texts.
    std::optional<double> num;
    if (value.is_string())
        num = numbers::parse_float(std::string_view(value.get_ref<const std::string &>()));
    else
        num = number_value(value);
    if (!num || !std::isfinite(*num))
        return value;
    // Ties go to the even neighbour: 600.5 becomes 600 and 601.5 becomes 602.
    return whole_number_json(numbers::round_half_even(*num));
}

double Pieza::l_corte_num() const
{
    // Text is not parsed, so a cut length stored as "600" counts as 0.0, unlike l, whose text is
    // read into l_num.
    return number_value(l_corte).value_or(0.0);
}
double Pieza::a_corte_num() const
{
    return number_value(a_corte).value_or(0.0);
}

Json Pieza::to_dict(bool include_geometry) const
{
    // A missing block or key gives empty text, which load_from_dict takes as no block when it
    // stands for the side. Sides are passed through unrounded, since rounding would change a side
    // that reads as a number.
    auto block_value = [](const Json &block, const char *key, bool rounded) -> Json {
        if (!block.is_object())
            return "";
        auto it = block.find(key);
        if (it == block.end())
            return "";
        return rounded ? format_dim(*it) : *it;
    };
    Json d = Json::object();
    // Keys are unique and appended in order, so the linear lookup of operator[] is
    // skipped; the members are reserved up front because a stored pair cannot move.
    auto &members = d.get_ref<Json::object_t &>();
    members.reserve(29);
    // Nothing here checks for a key already present: a repeated put would leave two entries of the
    // same name in the map.
    auto put = [&members](const char *key, Json value) { members.emplace_back(key, std::move(value)); };
    put("id", id);
    put("mueble", to_std(mueble));
    put("mat", to_std(mat));
    // Quantities and sizes are rounded in the flat form while thicknesses are not, so a piece with
    // l 600.5 reads back as 600 with l_num 600.0.
    put("cant", format_dim(cant));
    put("l", format_dim(l));
    put("a", format_dim(a));
    put("v", to_std(v));
    put("l1", to_std(l1));
    put("l2", to_std(l2));
    put("a1", to_std(a1));
    put("a2", to_std(a2));
    put("l1_esp", l1_esp.to_json());
    put("l2_esp", l2_esp.to_json());
    put("a1_esp", a1_esp.to_json());
    put("a2_esp", a2_esp.to_json());
    put("l_corte", format_dim(l_corte));
    put("a_corte", format_dim(a_corte));
    put("bl", block_value(bisagra, "lado", false));
    put("bc", block_value(bisagra, "cant", true));
    put("rl", block_value(ranura, "lado", false));
    put("rd", block_value(ranura, "dist", true));
    put("rp", block_value(ranura, "prof", true));
    put("re", block_value(ranura, "esp", true));
    put("corte", to_std(corte));
    put("etiq", to_std(etiq));
    put("id_mecanizado", to_std(id_mecanizado));
    put("requiere_plano", requiere_plano);
    put("enriquecida_con_cix", enriquecida_con_cix);
    if (include_geometry)
        put("datos_plano", datos_plano);
    return d;
}

namespace {

// Whole numbers as text; the common millimetre values share one string each, so
// a table rebuild does not allocate a text per cell.
QString integer_text(long long n)
{
    constexpr int kShared = 10000;
    // Built once, on the first call, for 0 to 9999; C++ makes that initialisation thread-safe.
    // Returning an entry shares its character data, while negative and larger numbers get a new
    // string.
    static const std::vector<QString> shared = [] {
        std::vector<QString> v;
        v.reserve(kShared);
        for (int i = 0; i < kShared; ++i)
            v.push_back(QString::number(i));
        return v;
    }();
    if (n >= 0 && n < kShared)
        return shared[size_t(n)];
    return QString::number(n);
}

// Display text of a flat-form value.
QString value_text(const Json &v)
{
    switch (v.type()) {
    case Json::value_t::string: return QString::fromStdString(v.get_ref<const std::string &>());
    case Json::value_t::number_integer: return integer_text(v.get<long long>());
    // Kept apart from the signed case because an unsigned value may exceed what long long holds.
    case Json::value_t::number_unsigned: return QString::number(v.get<unsigned long long>());
    case Json::value_t::number_float: return numbers::python_float_str(v.get<double>());
    case Json::value_t::boolean: return v.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
    case Json::value_t::null: return QString();
    default: return json_message_text(v);
    }
}

// format_dim straight to text, without building a JSON value.
QString dim_text(const Json &v)
{
    // Must follow format_dim step by step, with the same parser, finite test and rounding, or the
    // table would show other values than the map. A value that does not read as a number is shown
    // as it is.
    std::optional<double> num;
    if (v.is_string())
        num = numbers::parse_float(std::string_view(v.get_ref<const std::string &>()));
    else if (v.is_number())
        num = v.get<double>();
    if (num && std::isfinite(*num))
        return value_text(whole_number_json(numbers::round_half_even(*num)));
    return value_text(v);
}

QString block_text(const Json &block, const char *key, bool rounded)
{
    if (!block.is_object())
        return QString();
    auto it = block.find(key);
    if (it == block.end())
        return QString();
    return rounded ? dim_text(*it) : value_text(*it);
}

} // namespace

PieceRow Pieza::to_row() const
{
    // The order is that of PieceRow. All entries are QString, so swapping two compiles, and
    // leaving one out shifts the rest and ends the row with an empty text.
    return PieceRow{mat,
                    dim_text(cant),
                    dim_text(l),
                    dim_text(a),
                    dim_text(l_corte),
                    dim_text(a_corte),
                    v,
                    l1,
                    l2,
                    a1,
                    a2,
                    block_text(bisagra, "lado", false),
                    block_text(bisagra, "cant", true),
                    block_text(ranura, "lado", false),
                    block_text(ranura, "dist", true),
                    block_text(ranura, "prof", true),
                    block_text(ranura, "esp", true),
                    special_cut_text(),
                    etiq};
}

QString Pieza::special_cut_text() const
{
    if (id_mecanizado.isEmpty())
        return corte;
    // With an empty cut the joined text is "[MEC-01] "; stripping takes off the last space, and
    // the comparison with the bare "[MEC-01]" then detects that there was nothing to show.
    QString text = cutlist::strip(QLatin1Char('[') + id_mecanizado + QStringLiteral("] ") + corte);
    if (text == QLatin1Char('[') + id_mecanizado + QLatin1Char(']'))
        return QLatin1Char('[') + id_mecanizado + QStringLiteral("] Ver Plano");
    return text;
}

bool Pieza::operator==(const Pieza &o) const
{
    // JSON values compare by kind as well as content, so l "600" differs from l 600 even with
    // equal l_num. JSON numbers 2 and 2.0 do compare equal, which is why the `integer` flags of
    // the thicknesses are compared separately. The id counts too, so renumbering makes a piece
    // unequal to its earlier copy. A new field has to be added here by hand.
    return id == o.id && mat == o.mat && cant == o.cant && l == o.l && a == o.a && l_num == o.l_num && a_num == o.a_num
        && v == o.v && l1 == o.l1 && l2 == o.l2 && a1 == o.a1 && a2 == o.a2 && etiq == o.etiq && corte == o.corte
        && id_mecanizado == o.id_mecanizado && requiere_plano == o.requiere_plano && datos_plano == o.datos_plano
        && l1_esp.value == o.l1_esp.value && l2_esp.value == o.l2_esp.value && a1_esp.value == o.a1_esp.value
        && a2_esp.value == o.a2_esp.value && l1_esp.integer == o.l1_esp.integer && l2_esp.integer == o.l2_esp.integer
        && a1_esp.integer == o.a1_esp.integer && a2_esp.integer == o.a2_esp.integer && l_corte == o.l_corte
        && a_corte == o.a_corte && bisagra == o.bisagra && ranura == o.ranura
        && enriquecida_con_cix == o.enriquecida_con_cix && mueble == o.mueble;
}
