#include "base/pricing/quotation_engine.h"

#include "base/core/numbers.h"

#include <QStringView>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

constexpr double kTolerance = 1e-9; // m²: float noise, not a remainder
constexpr double kMaxWholeSheets = 9e15; // beyond this a double holds no exact whole number
constexpr long long kMaxCount = 1000000;
constexpr double kMinSlide = 250.0; // mm
constexpr double kSlideStep = 50.0; // mm

// Accumulates per-name totals in order of first appearance. The names are
// views into the pieces, which outlive the call.
// (QHash would hash every key with its seeded hash, several times slower here.)
template <typename T>
class Totals
{
public:
    T &operator[](QStringView name)
    {
        const std::u16string_view key(name.utf16(), size_t(name.size()));
        const auto [it, added] = m_index.try_emplace(key, m_entries.size());
        if (added)
            m_entries.emplace_back(name, T{});
        return m_entries[it->second].second;
    }
    const std::vector<std::pair<QStringView, T>> &entries() const { return m_entries; }

private:
    // char_traits<char16_t> compares one character at a time; bytes compare faster.
    struct Same
    {
        bool operator()(std::u16string_view a, std::u16string_view b) const
        {
            return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
        }
    };
    std::unordered_map<std::u16string_view, size_t, std::hash<std::u16string_view>, Same> m_index;
    std::vector<std::pair<QStringView, T>> m_entries;
};

// QStringView::trimmed is out of line; most names have nothing to trim.
QStringView trimmed(QStringView s)
{
    if (s.isEmpty() || (!s.front().isSpace() && !s.back().isSpace()))
        return s;
    return s.trimmed();
}

// Python's float floor division a // b for positive b.
double floor_div(double a, double b)
{
    const double mod = std::fmod(a, b);
    double div = (a - mod) / b;
    if (mod != 0.0 && ((b < 0) != (mod < 0)))
        div -= 1.0;
    double floored = std::floor(div);
    if (div - floored > 0.5)
        floored += 1.0;
    return floored;
}

// Whether `text` lower-cased holds `word` (lower-case ASCII). Only ASCII letters
// lower-case to ASCII letters here, so a non-ASCII character never matches.
bool contains_lower(QStringView text, std::string_view word)
{
    const qsizetype n = text.size();
    const qsizetype m = qsizetype(word.size());
    for (qsizetype i = 0; i + m <= n; ++i) {
        qsizetype j = 0;
        for (; j < m; ++j) {
            char16_t c = text[i + j].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
            if (c != char16_t(word[size_t(j)]))
                break;
        }
        if (j == m)
            return true;
    }
    return false;
}

bool description_has(const Pieza &p, std::string_view word)
{
    return contains_lower(p.mueble, word) || contains_lower(p.etiq, word);
}

std::string key_for(std::string_view prefix, QStringView item)
{
    std::string key(prefix);
    key += item.toUtf8().toStdString();
    return key;
}

} // namespace

double sheet_area(double largo_m, double ancho_m)
{
    const double area = largo_m * ancho_m;
    if (!(largo_m > 0.0) || !(ancho_m > 0.0) || !std::isfinite(largo_m) || !std::isfinite(ancho_m) || !(area > 0.0)
        || !std::isfinite(area))
        return FALLBACK_SHEET_AREA;
    return area;
}

BoardRequirement sheet_requirement(double m2_with_waste, double largo_m, double ancho_m)
{
    BoardRequirement result;
    result.m2_teorico = numbers::round_half_even(m2_with_waste, 2);
    if (!(m2_with_waste > 0.0) || !std::isfinite(m2_with_waste))
        return result;
    const double area = sheet_area(largo_m, ancho_m);
    double whole = std::floor(m2_with_waste / area);
    const double remainder = m2_with_waste - whole * area;
    if (remainder > kTolerance) {
        if (remainder <= area * 0.5 + kTolerance)
            result.medias_planchas = 1;
        else
            whole += 1.0;
    }
    result.planchas_enteras = static_cast<long long>(std::min(whole, kMaxWholeSheets));
    return result;
}

std::optional<long long> whole_count(const Json &value)
{
    // Plain digits, the usual form, read directly; the rest as the cut list shows it.
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        if (!text.empty() && text.size() <= 6
            && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            long long n = 0;
            for (char c : text)
                n = n * 10 + (c - '0');
            return n;
        }
    } else if (value.is_number_unsigned()) {
        // Read as unsigned: beyond 2^63 a signed read would wrap to a small negative count.
        const auto n = value.get<unsigned long long>();
        if (n > static_cast<unsigned long long>(kMaxCount))
            return std::nullopt;
        return static_cast<long long>(n);
    } else if (value.is_number_integer()) {
        const long long n = value.get<long long>();
        if (n > kMaxCount || n < -kMaxCount)
            return std::nullopt;
        return n;
    }
    const Json shown = Pieza::format_dim(value);
    if (!shown.is_number_integer())
        return std::nullopt;
    const long long n = shown.get<long long>();
    if (n > kMaxCount || n < -kMaxCount)
        return std::nullopt;
    return n;
}

long long piece_quantity(const Json &cant)
{
    return std::max(whole_count(cant).value_or(1), 0LL);
}

QString hinge_item_name()
{
    return QStringLiteral("Bisagra Estándar");
}

QString slide_item_name(double largo_mm)
{
    return QStringLiteral("Corredera Telescópica ") + QString::number(largo_mm, 'f', 0) + QStringLiteral("mm (Par)");
}

QuotationEngine::QuotationEngine() = default;

BoardMap QuotationEngine::calcular_tableros(const PiezaList &piezas) const
{
    Totals<double> areas;
    for (const PiezaPtr &p : piezas) {
        if (!p)
            continue;
        const QStringView mat = trimmed(p->mat);
        if (mat.isEmpty())
            continue;
        const double qty = double(piece_quantity(p->cant));
        areas[mat] += p->l_num * p->a_num * qty / 1000000.0;
    }
    BoardMap result;
    for (const auto &[mat, area] : areas.entries()) {
        // NaN and infinity come only from absurd sizes; such a material is left
        // out like one without area.
        const double with_waste = area * WASTE_FACTOR;
        if (!(area > 0.0) || !std::isfinite(with_waste))
            continue;
        const double largo = price_manager.get_price(key_for(PREFIX_FORMAT_L, mat), DEFAULT_SHEET_LARGO);
        const double ancho = price_manager.get_price(key_for(PREFIX_FORMAT_A, mat), DEFAULT_SHEET_ANCHO);
        result.emplace_back(mat.toString(), sheet_requirement(with_waste, largo, ancho));
    }
    return result;
}

BandMap QuotationEngine::calcular_enchapes(const PiezaList &piezas) const
{
    Totals<double> metres;
    for (const PiezaPtr &p : piezas) {
        if (!p)
            continue;
        const double qty = double(piece_quantity(p->cant));
        const double largo = p->l_num / 1000.0;
        const double ancho = p->a_num / 1000.0;
        const std::pair<const QString *, double> sides[] = {
            {&p->l1, largo}, {&p->l2, largo}, {&p->a1, ancho}, {&p->a2, ancho}};
        for (const auto &[code, measure] : sides) {
            const QStringView band = trimmed(*code);
            if (!band.isEmpty())
                metres[band] += measure * qty * WASTE_FACTOR;
        }
    }
    BandMap result;
    result.reserve(metres.entries().size());
    for (const auto &[code, total] : metres.entries())
        result.emplace_back(code.toString(), numbers::round_half_even(total, 2));
    return result;
}

HardwareMap QuotationEngine::calcular_herrajes(const PiezaList &piezas) const
{
    // One ordered list of entries; hinges count whole, slides in pairs (halves
    // until the end).
    struct Entry
    {
        QString name;
        long long hinges = 0;
        double pairs = 0.0;
        bool slide = false;
    };
    std::vector<Entry> entries;
    int hinge_entry = -1;
    std::unordered_map<double, size_t> slide_entries;

    for (const PiezaPtr &p : piezas) {
        if (!p)
            continue;
        const long long qty = piece_quantity(p->cant);
        if (p->bisagra.is_object() && !p->bisagra.empty()) {
            const auto it = p->bisagra.find("cant");
            const long long count = it == p->bisagra.end() ? 0 : whole_count(*it).value_or(0);
            const long long hinges = count * qty;
            if (hinges > 0) {
                if (hinge_entry < 0) {
                    hinge_entry = int(entries.size());
                    entries.push_back({hinge_item_name()});
                }
                entries[size_t(hinge_entry)].hinges += hinges;
            }
        }
        // "cajon" without its accent, as plain substrings of module and label
        // (the blank that joins them belongs to neither word).
        if (!description_has(*p, "lateral") || !description_has(*p, "cajon"))
            continue;
        if (!(p->l_num >= kMinSlide) || !std::isfinite(p->l_num))
            continue;
        const double slide = floor_div(p->l_num, kSlideStep) * kSlideStep;
        auto [it, added] = slide_entries.try_emplace(slide, entries.size());
        if (added)
            entries.push_back({slide_item_name(slide), 0, 0.0, true});
        entries[it->second].pairs += double(qty) * 0.5;
    }

    HardwareMap result;
    result.reserve(entries.size());
    for (const Entry &e : entries)
        result.emplace_back(e.name, e.slide ? static_cast<long long>(std::ceil(e.pairs)) : e.hinges);
    return result;
}
