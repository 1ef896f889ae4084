/*
 * Turns CIX text into a Machining: routes, hinges, bores, grooves and a list of what was left out.
 * read_cix_machining() scans the bytes into blocks, and Steps walks those blocks once for each
 * kind of work, marking the ones it used; left_out() reports from those marks, so it has to run
 * last. Panel sizes are read first because limits, sides and off-panel tests depend on them. A
 * number that cannot be read or is out of range throws ReadFailure, which read_cix_machining()
 * returns as a failed result, dropping the partial Machining.
 */
#include "base/cutlist/cix_machining.h"

#include "base/cutlist/cix_machining_parts.h"

#include "base/core/numbers.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace cix {
namespace {

using namespace detail;

// The blocks of a kind the steps read.
constexpr uint32_t kReadKinds = HasRout | HasStartPoint | HasLineEp | HasArcEpce | HasEndPath | HasCutG | HasBore
    | HasBg | HasTaladro | LayRanura | HasDia35;
// Blocks that continue a path; left_out() folds them into the block that opened it.
constexpr uint32_t kPathElements = HasStartPoint | HasLineEp | HasArcEpce | HasEndPath;

// These texts are also grouping keys: left_out() adds up the events whose text is equal.
const QString kNotNumbers = QStringLiteral("valores no numéricos");
const QString kRepeated = QStringLiteral("taladros repetidos (RTY)");
const QString kOffPanel = QStringLiteral("taladros fuera del tablero");
const QString kPanelSize = QStringLiteral("tamaño del tablero no leído");
constexpr int kExamples = 2; // values shown of each kind

class Steps
{
public:
    // The scan holds positions into the text, so both must come from the same bytes, and whatever
    // the arguments refer to must outlive this object.
    Steps(const ScanResult &scan, std::string_view text, Machining &out) : m_scan(scan), m_text(text), m_out(out) {}

    void run()
    {
        m_out.elements.reserve(m_scan.blocks.size());
        m_state.assign(m_scan.blocks.size(), Untaken);
        m_out.lpx = panel_size(m_scan.lpx, "LPX");
        m_out.lpy = panel_size(m_scan.lpy, "LPY");
        // A bore, a tool or a depth larger than the panel is a number no
        // machine meant; without a panel size, the reach of any machine.
        m_largest = largest_tool(m_out.lpx, m_out.lpy);
        // routes() leaves the groove layer to grooves(), and bores() runs after hinges() so that a
        // cup off the panel can be marked again as Told.
        routes();
        hinges(); // also notes the special-cut layers
        bores();
        grooves();
        left_out();
    }

private:
    // What the steps made of a block, for the list of what they left out.
    enum State : uint8_t { Untaken, Taken, Told };

    // A note for the skipped list. `block` gives its place in file order, a zero `count` means
    // that no number is shown, and an empty `example` adds none.
    struct Event
    {
        size_t block;
        QString what;
        int count;
        QString example;
    };

    // Works by pointer distance, so the reference must be to an element of m_scan.blocks; a copied
    // Block would give a meaningless index.
    size_t index_of(const Block &b) const { return size_t(&b - m_scan.blocks.data()); }
    void take(const Block &b) { m_state[index_of(b)] = Taken; }
    // Replaces a Taken mark too, which keeps left_out() from noting the same block again for a
    // value that is no number.
    void tell(const Block &b, QString what, int count, QString example)
    {
        m_state[index_of(b)] = Told;
        m_events.push_back({index_of(b), std::move(what), count, std::move(example)});
    }

    // True as soon as some key was present, whether or not its value was a number.
    static bool holds_values(const Block &b)
    {
        if (b.other_keys != 0 || b.nrp.state != Value::Absent)
            return true;
        return std::any_of(std::begin(b.values), std::end(b.values),
                           [](const Value &v) { return v.state != Value::Absent; });
    }

    QString name_of(const Block &b) const { return QString::fromLatin1(m_text.substr(b.name_begin, b.name_length)); }

    // The first value of the block that is no number, as written: "Y=(50)+(0)".
    QString other_value(const Block &b) const
    {
        // The value starts one character after other_begin and runs to the next blank or line end,
        // so "(50) + (0)" written with spaces is cut to "(50)".
        size_t end = b.other_begin + 1;
        while (end < m_text.size() && m_text[end] != '\n' && m_text[end] != '\r' && m_text[end] != ' '
               && m_text[end] != '\t')
            ++end;
        const QString value = QString::fromLatin1(m_text.substr(b.other_begin + 1, end - b.other_begin - 1));
        return QLatin1String(kKeyNames[b.other_key]) + QLatin1Char('=') + shortened(value);
    }

    // Every block the steps did not take, named by its kind; a path's
    // elements go with the block that opened it ("GEO" and its lines count
    // once). A block of a kind the steps read that gave nothing, or gave a
    // default, for a value that is no number is told by that value.
    void left_out()
    {
        if ((m_scan.panel_forms & (LpxOther | LpyOther)) != 0) {
            // A size is named only if nothing supplied its value. The zero count of the event
            // keeps skipped_text() from adding a number.
            QStringList names;
            if ((m_scan.panel_forms & LpxOther) && m_scan.lpx.state == Value::Absent)
                names << QStringLiteral("LPX");
            if ((m_scan.panel_forms & LpyOther) && m_scan.lpy.state == Value::Absent)
                names << QStringLiteral("LPY");
            if (!names.isEmpty())
                m_events.push_back({0, kPanelSize, 0, names.join(QStringLiteral(", "))});
        }
        // A block left out that opens a path ("GEO") is told once its path
        // shows it holds something; a block with nothing but a name and a
        // layer is no machining.
        bool in_path = false;
        const Block *head = nullptr; // such a block, not told yet
        for (size_t i = 0; i < m_scan.blocks.size(); ++i) {
            const Block &b = m_scan.blocks[i];
            if (m_state[i] != Untaken) {
                if (m_state[i] == Taken && b.other_keys != 0)
                    m_events.push_back({i, kNotNumbers, 1, other_value(b)});
                // A block already dealt with ends a left-out path, so an unused element after it
                // is told on its own.
                in_path = false;
                head = nullptr;
                continue;
            }
            if (b.name_length == 0)
                continue;
            const QString name = name_of(b);
            const bool element = b.has(kPathElements) || name.startsWith(QLatin1String("ARC_"))
                || name.startsWith(QLatin1String("LINE_"));
            if (element && in_path) {
                // An unused GEO without values waits in `head`; the first element after it that
                // holds a value reports GEO once, and the rest of the path stays silent. If no
                // element holds one, nothing is reported.
                if (head && holds_values(b)) {
                    m_events.push_back({index_of(*head), name_of(*head), 1, QString()});
                    head = nullptr;
                }
                continue;
            }
            if (b.has(kReadKinds) && b.other_keys != 0) {
                m_events.push_back({i, kNotNumbers, 1, other_value(b)});
                continue;
            }
            if (!element) {
                in_path = true;
                // An opener with values of its own is told right below, so only an empty one is
                // kept waiting.
                head = holds_values(b) ? nullptr : &b;
            }
            if (holds_values(b))
                m_events.push_back({i, name, 1, QString()});
        }
        if (m_events.empty())
            return;
        // Earlier steps have already added events, so sorting restores file order; a stable sort
        // keeps several notes on one block in the order they were made.
        std::stable_sort(m_events.begin(), m_events.end(),
                         [](const Event &a, const Event &b) { return a.block < b.block; });
        for (Event &e : m_events) {
            auto it = std::find_if(m_out.skipped.begin(), m_out.skipped.end(),
                                   [&](const Skipped &k) { return k.what == e.what; });
            // Repeated drills with NRP=5 and NRP=3 bring counts of 4 and 2 and end as one entry
            // with 6. Equal examples, and those past kExamples, are dropped while the count still
            // grows.
            if (it == m_out.skipped.end()) {
                m_out.skipped.push_back({e.what, 0, {}});
                it = m_out.skipped.end() - 1;
            }
            it->count += e.count;
            if (!e.example.isEmpty() && it->examples.size() < kExamples && !it->examples.contains(e.example))
                it->examples << e.example;
        }
    }

    // Absence is no error: the caller picks a default or skips the block. Text that does not read
    // as a number stops the whole reading.
    std::optional<double> value(const Value &v) const
    {
        if (v.state == Value::Absent)
            return std::nullopt;
        if (v.state == Value::Unreadable) {
            const QString token = token_of(v);
            throw ReadFailure{QStringLiteral("could not convert string to float: '") + token + QLatin1Char('\''),
                              unreadable_number_reason(token)};
        }
        return v.number;
    }

    // A value of a block, refused when no panel can have it: a coordinate
    // or an angle beyond the reach of any machine, a diameter or a depth
    // larger than the panel.
    std::optional<double> value(const Block &b, Key key) const
    {
        const Value &v = b[key];
        const std::optional<double> number = value(v);
        if (!number)
            return number;
        // The check happens on reading, so a value that no step asks for is not refused. The sign
        // does not matter: on a 600 by 400 panel a depth of -700 fails just as 700 does.
        switch (key) {
        case KeyDIA:
            if (!tool_fits(*number, m_largest))
                refuse(v, "DIA", Limit::Diameter);
            break;
        case KeyDP:
            if (!tool_fits(*number, m_largest))
                refuse(v, "DP", Limit::Depth);
            break;
        case KeyAZ:
            if (!within_reach(*number))
                refuse(v, "AZ", Limit::Angle);
            break;
        default:
            if (!within_reach(*number))
                refuse(v, kKeyNames[key], Limit::Coordinate);
            break;
        }
        return number;
    }

    double panel_size(const Value &v, const char *name) const
    {
        // A missing size becomes 0, which on_panel() and determine_side() treat as a panel without
        // a size.
        const double size = value(v).value_or(0.0);
        if (!within_reach(size))
            refuse(v, name, Limit::PanelSize);
        return size;
    }

    QString token_of(const Value &v) const { return QString::fromLatin1(m_text.substr(v.begin, v.length)); }

    [[noreturn]] void refuse(const Value &v, const char *name, Limit limit) const
    {
        const QString shown = QLatin1String(name) + QLatin1Char('=') + shortened(token_of(v));
        // Carries two texts: a general one for the result's error, and the Spanish reason that
        // read_cix_machining() stores in *user_reason.
        throw ReadFailure{QStringLiteral("valor fuera de rango: ") + shown, limit_reason(limit, shown)};
    }

    // Works as a state machine: a HasRout block opens a route, later blocks add points and a
    // HasEndPath block closes it. A route still open when another begins, or when the blocks run
    // out, is dropped and its blocks are not marked here.
    void routes()
    {
        bool is_rout = false;
        Route open;
        // Points are collected aside because saw_cut() may append to m_out.elements while a route
        // is open. A Route is a first index and a count, so its elements must lie together.
        std::vector<PathElement> &open_elements = m_open_elements;
        std::vector<const Block *> &open_blocks = m_open_blocks; // the blocks that made the open route
        open_elements.clear();
        open_blocks.clear();
        for (const Block &b : m_scan.blocks) {
            if (b.has(HasRout)) {
                open_elements.clear();
                open_blocks.clear();
                // A rout on the LayRanura layer is left to grooves(), and its path is passed over
                // here.
                is_rout = !b.has(LayRanura);
                if (is_rout) {
                    open = Route{value(b, KeyDP).value_or(kRouteDepth), false, 0.0, 0, 0};
                    open_blocks.push_back(&b);
                }
            } else if (is_rout) {
                // Compared after the branches: a block joins open_blocks only if it added an
                // element, so one lacking a coordinate stays unmarked and left_out() can tell it.
                const size_t before = open_elements.size();
                if (b.has(HasStartPoint)) {
                    const auto x = value(b, KeyX), y = value(b, KeyY);
                    if (x && y)
                        open_elements.push_back({PathElement::Start, false, *x, *y, 0.0, 0.0});
                } else if (b.has(HasLineEp)) {
                    const auto xe = value(b, KeyXE), ye = value(b, KeyYE);
                    if (xe && ye)
                        open_elements.push_back({PathElement::Line, false, *xe, *ye, 0.0, 0.0});
                } else if (b.has(HasArcEpce)) {
                    const auto xe = value(b, KeyXE), ye = value(b, KeyYE);
                    const auto xc = value(b, KeyXC), yc = value(b, KeyYC);
                    if (xe && ye && xc && yc)
                        open_elements.push_back({PathElement::Arc, b.dir == ArcDir::CW, *xe, *ye, *xc, *yc});
                } else if (b.has(HasEndPath)) {
                    // An end without points yields no route. Blocks are marked only now, since
                    // until the end it is not known whether the route is kept.
                    if (!open_elements.empty()) {
                        open.first = uint32_t(m_out.elements.size());
                        open.count = uint32_t(open_elements.size());
                        m_out.elements.insert(m_out.elements.end(), open_elements.begin(), open_elements.end());
                        m_out.routes.push_back(open);
                        open_blocks.push_back(&b);
                        for (const Block *kept : open_blocks)
                            take(*kept);
                    }
                    open_elements.clear();
                    open_blocks.clear();
                    is_rout = false;
                }
                if (open_elements.size() > before)
                    open_blocks.push_back(&b);
            }
            // Stands outside the chain above, so a cut is read whether or not a route is open.
            if (b.has(HasCutG))
                saw_cut(b);
        }
    }

    // Makes a two-element route from a cut that has both ends. Unless the block is on LayChaflan
    // or LayPerfilar, grooves() reads it too, so one cut can give both a route and a groove.
    void saw_cut(const Block &b)
    {
        const auto x = value(b, KeyX), y = value(b, KeyY);
        const auto xe = value(b, KeyXE), ye = value(b, KeyYE);
        if (!(x && y && xe && ye))
            return;
        Route cut{value(b, KeyDP).value_or(kRouteDepth), true, 0.0, 0, 2};
        cut.az = value(b, KeyAZ).value_or(0.0);
        // Set before the two pushes, so that it points at the Start element.
        cut.first = uint32_t(m_out.elements.size());
        m_out.elements.push_back({PathElement::Start, false, *x, *y, 0.0, 0.0});
        m_out.elements.push_back({PathElement::Line, false, *xe, *ye, 0.0, 0.0});
        m_out.routes.push_back(cut);
        take(b);
    }

    QString determine_side(double x, double y) const
    {
        const double lpx = m_out.lpx, lpy = m_out.lpy;
        if (lpx == 0 || lpy == 0)
            return QStringLiteral("L2");
        // Distances to the edges L1, L2, A1 and A2. On a 600 by 400 panel the point (22.5, 100)
        // gives 577.5, 22.5, 300 and 100, hence L2; on a tie the earlier edge wins.
        const double d[4] = {std::fabs(x - lpx), std::fabs(x), std::fabs(y - lpy), std::fabs(y)};
        static const char16_t *const names[4] = {u"L1", u"L2", u"A1", u"A2"};
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (d[i] < d[best])
                best = i;
        return QString::fromUtf16(names[best], 2);
    }

    // Counts the HasDia35 blocks. The side comes from the last one with both coordinates, and
    // stays L2 if none has them.
    void hinges()
    {
        int count = 0;
        QString side = QStringLiteral("L2");
        for (const Block &b : m_scan.blocks) {
            if (!b.has(HasDia35))
                continue;
            ++count;
            // Marked even without coordinates, because the block has already counted as a hinge.
            take(b);
            const auto x = value(b, KeyX), y = value(b, KeyY);
            if (x && y)
                side = determine_side(*x, *y);
        }
        m_out.perfilar = m_scan.layer_flags & LayPerfilar;
        m_out.mecanizado_interior = m_scan.layer_flags & LayMecInt;
        m_out.chaflan = m_scan.layer_flags & LayChaflan;
        // With no cup found, every two arcs count as one hinge, so 5 arcs give 2, on side L2. The
        // perfilar and interior layers turn this off; chaflan does not.
        if (count == 0 && !m_out.perfilar && !m_out.mecanizado_interior)
            count = int(m_scan.arc_epce_count / 2);
        if (count > 0) {
            m_out.hinge_count = count;
            m_out.hinge_side = normalize_side(side);
        }
    }

    // A hinge cup the hinge count took is a bore too, whatever its layer.
    void bores()
    {
        for (const Block &b : m_scan.blocks) {
            if (!b.has(HasBore | HasBg | HasTaladro | HasDia35))
                continue;
            const auto x = value(b, KeyX), y = value(b, KeyY);
            if (!(x && y))
                continue;
            // Depth and diameter are read before the panel test, so one out of range fails the
            // whole reading even for a bore off the panel.
            const double dp = value(b, KeyDP).value_or(kBoreDepth);
            const double dia = value(b, KeyDIA).value_or(kBoreDiameter);
            if (!on_panel(*x, *y, m_out.lpx, m_out.lpy)) {
                tell(b, kOffPanel, 1,
                     QStringLiteral("X=") + shortened(token_of(b[KeyX])) + QStringLiteral(", Y=")
                         + shortened(token_of(b[KeyY])));
                continue;
            }
            m_out.bores.push_back({*x, *y, dp, dia});
            take(b);
            // Only the first bore of a repeated drill is read.
            if (b.has(HasRepeat) && b.nrp.state == Value::Number && b.nrp.number >= 2) {
                // NRP=5 notes 4 bores. The cap at 1e6 keeps the conversion to int in range.
                const double more = std::min(b.nrp.number, 1e6) - 1;
                m_events.push_back(
                    {index_of(b), kRepeated, int(more), QStringLiteral("NRP=") + shortened(token_of(b.nrp))});
            }
        }
    }

    // Gathers passes, each running from an opening block to a HasEndPath or HasCutG block, and
    // joins them into clusters. A cut block can open, fill and close its pass in one turn of the
    // loop.
    void grooves()
    {
        std::vector<Cluster> clusters;
        bool is_ranura = false;
        GroovePass pass;
        std::vector<const Block *> &pass_blocks = m_open_blocks;
        pass_blocks.clear();
        for (const Block &b : m_scan.blocks) {
            const bool specific = b.has(LayChaflan | LayPerfilar);
            if (b.has(LayRanura) || (b.has(HasCutG) && !specific)) {
                // An opening block discards a pass that is still open, without marking its blocks.
                is_ranura = true;
                pass_blocks.clear();
                pass = GroovePass();
                pass.dp = value(b, KeyDP).value_or(kGrooveDepth);
                pass.dia = value(b, KeyDIA).value_or(kGrooveTool);
            }
            if (is_ranura) {
                // Start and end points alike widen the extents; arc centres are not read. The
                // block is kept even if it has no coordinates, so it is marked along with its
                // pass.
                pass_blocks.push_back(&b);
                if (const auto x = value(b, KeyX))
                    pass.xs.add(*x);
                if (const auto y = value(b, KeyY))
                    pass.ys.add(*y);
                if (const auto xe = value(b, KeyXE))
                    pass.xs.add(*xe);
                if (const auto ye = value(b, KeyYE))
                    pass.ys.add(*ye);
            }
            if (b.has(HasEndPath | HasCutG)) {
                if (is_ranura && !pass.xs.empty && !pass.ys.empty) {
                    add_to_clusters(clusters, pass);
                    for (const Block *kept : pass_blocks)
                        take(*kept);
                }
                is_ranura = false;
                pass_blocks.clear();
            }
        }
        // Describes the groove when there is just one; the rectangles below are made for every
        // cluster.
        groove_block(clusters);
        for (const Cluster &c : clusters) {
            const ClusterBox box = widened_box(c);
            m_out.groove_rects.push_back({box.min_x, box.min_y, box.max_x - box.min_x, box.max_y - box.min_y, box.dp});
        }
    }

    // A pass is one more cut of a groove when it runs the same way within
    // reach of the groove's first cut and what it cuts meets what the groove
    // cuts already: two grooves 16 mm apart with board between them stay
    // two, each with its own depth. A pass that closes the board between two
    // grooves makes them one, whichever order the file cuts them in (both
    // edges of a wide groove first, then its middle).
    static void add_to_clusters(std::vector<Cluster> &clusters, const GroovePass &p)
    {
        // The larger extent gives the direction; a tie, such as a single point, counts as
        // vertical.
        const bool vertical = (p.ys.max - p.ys.min) >= (p.xs.max - p.xs.min);
        Cluster pass;
        pass.vertical = vertical;
        pass.xs = p.xs;
        pass.ys = p.ys;
        pass.dps.add(p.dp);
        pass.dias.add(p.dia);
        size_t joined = clusters.size();
        for (size_t i = 0; i < clusters.size(); ++i) {
            if (joins(clusters[i], pass)) {
                merge(clusters[i], pass);
                joined = i;
                break;
            }
        }
        if (joined == clusters.size()) {
            clusters.push_back(pass);
            return;
        }
        // The groove that took the pass has grown and may now meet others. Merging into the lower
        // index keeps it in place through the erase, and the scan restarts because the wider
        // groove may reach ones already passed. Each merge removes a cluster, so the loop ends.
        for (size_t i = 0; i < clusters.size();) {
            if (i != joined && joins(clusters[joined], clusters[i])) {
                merge(clusters[std::min(i, joined)], clusters[std::max(i, joined)]);
                clusters.erase(clusters.begin() + std::ptrdiff_t(std::max(i, joined)));
                joined = std::min(i, joined);
                i = 0;
                continue;
            }
            ++i;
        }
    }

    // Whether `b`'s cuts are more of groove `a`'s: the same way, `b`'s first
    // cut within reach of `a`'s, and no board left between what they cut.
    static bool joins(const Cluster &a, const Cluster &b)
    {
        if (a.vertical != b.vertical)
            return false;
        const Extent &cut = a.vertical ? a.xs : a.ys;
        const Extent &across = b.vertical ? b.xs : b.ys;
        const double gap = std::fabs(across.min - cut.min);
        // Board left between the two, whichever side `b` lies on, with each cut widened by half
        // its largest tool. Vertical cuts at x=50 and x=66 with 8 mm tools leave 62 - 54 = 8; at
        // x=50 and x=56 they give 52 - 54 = -2, an overlap.
        const double board = std::max(across.min - b.dias.max / 2 - (cut.max + a.dias.max / 2),
                                      cut.min - a.dias.max / 2 - (across.max + b.dias.max / 2));
        return gap <= kClusterReach && board <= kCutsMeet;
    }

    // `from` stays in the list, so the caller has to erase it. The direction needs no merging,
    // since joins() accepts only equal ones.
    static void merge(Cluster &into, const Cluster &from)
    {
        into.xs.add(from.xs);
        into.ys.add(from.ys);
        into.dps.add(from.dps);
        into.dias.add(from.dias);
    }

    // Fills in side, distance, depth and width only for a single groove; with several just the
    // kind is set, and with none nothing is.
    void groove_block(const std::vector<Cluster> &clusters)
    {
        if (clusters.empty())
            return;
        if (clusters.size() > 1) {
            m_out.groove = Machining::Groove::Several;
            return;
        }
        const Cluster &c = clusters.front();
        const ClusterBox box = widened_box(c);
        double width, distance;
        QString side;
        if (c.vertical) {
            // On a panel 600 wide, a box from x=16 to x=24 gives width 8, left 16 and right 576,
            // hence L2 at distance 16. Equal distances go to L1.
            width = box.max_x - box.min_x;
            const double left = std::fabs(box.min_x), right = std::fabs(m_out.lpx - box.max_x);
            side = left < right ? QStringLiteral("L2") : QStringLiteral("L1");
            distance = left < right ? left : right;
        } else {
            width = box.max_y - box.min_y;
            const double bottom = std::fabs(box.min_y), top = std::fabs(m_out.lpy - box.max_y);
            side = bottom < top ? QStringLiteral("A2") : QStringLiteral("A1");
            distance = bottom < top ? bottom : top;
        }
        // clean_num() drops any fraction, so rounding comes first; the side was already chosen
        // from the unrounded distances.
        width = round_whole(width);
        const double dp = round_whole(box.dp);
        distance = round_whole(distance);
        m_out.groove = Machining::Groove::One;
        m_out.groove_side = normalize_side(side);
        m_out.groove_dist = clean_num(distance);
        m_out.groove_prof = clean_num(dp);
        m_out.groove_esp = clean_num(width);
    }

    // Indexed by Key, so the order must follow that enum.
    static constexpr const char *kKeyNames[KeyCount] = {"X", "Y", "XE", "YE", "XC", "YC", "AZ", "DP", "DIA"};

    const ScanResult &m_scan;
    std::string_view m_text;
    Machining &m_out;
    // Holds the reach until run() knows the panel size; diameters and depths must not be read
    // before that.
    double m_largest = kMachineReach;
    std::vector<PathElement> m_open_elements;
    // Points into m_scan.blocks. routes() and grooves() use it in turn, and each clears it first.
    std::vector<const Block *> m_open_blocks;
    std::vector<uint8_t> m_state; // a State per block
    std::vector<Event> m_events;
};

// Exact decimal text of a whole double too large for a 64-bit integer.
QString big_whole_text(double v)
{
    // Needs a finite whole value of at least 9.2e18 in size, as clean_num() ensures: `bits` is
    // then not zero, the exponent left after taking 53 is positive, and |v| is exactly bits *
    // 2^exponent.
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(v), &exponent); // v = m * 2^e, 0.5 <= m < 1
    uint64_t bits = uint64_t(std::ldexp(mantissa, 53));
    exponent -= 53;
    std::vector<uint32_t> limbs; // base 1e9, least significant first
    while (bits) {
        limbs.push_back(uint32_t(bits % 1000000000u));
        bits /= 1000000000u;
    }
    // Doubles the number once for each remaining power of two. For 2^64, `bits` is 2^52, and 12
    // doublings end in the limbs 709551616, 446744073 and 18.
    for (int i = 0; i < exponent; ++i) {
        uint64_t carry = 0;
        for (uint32_t &limb : limbs) {
            const uint64_t t = uint64_t(limb) * 2 + carry;
            limb = uint32_t(t % 1000000000u);
            carry = t / 1000000000u;
        }
        if (carry)
            limbs.push_back(uint32_t(carry));
    }
    std::string text = v < 0 ? "-" : "";
    text += std::to_string(limbs.back());
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        // Lower limbs keep their leading zeros: 42 is written as 000000042.
        const std::string part = std::to_string(limbs[i]);
        text += std::string(9 - part.size(), '0') + part;
    }
    return QString::fromLatin1(text);
}

} // namespace

// A count of 6 with the examples NRP=5 and NRP=3 reads "taladros repetidos (RTY) ×6 (NRP=5,
// NRP=3)".
QString Machining::skipped_text() const
{
    QStringList parts;
    for (const Skipped &k : skipped) {
        QString part = k.what;
        if (k.count > 0)
            part += QStringLiteral(" ×") + QString::number(k.count);
        if (!k.examples.isEmpty())
            part += QStringLiteral(" (") + k.examples.join(QStringLiteral(", ")) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

QString Machining::special_cut_text() const
{
    QStringList triggers;
    if (perfilar)
        triggers << QStringLiteral("Perfilar");
    if (mecanizado_interior)
        triggers << QStringLiteral("Vaciado");
    if (chaflan)
        triggers << QStringLiteral("Chaflán");
    return triggers.join(QStringLiteral(" + "));
}

// Below 9.2e18 the value fits a long long, whose limit is about 9.22e18; larger finite ones go to
// big_whole_text(). NaN fails the first comparison and is written as "nan".
QString clean_num(double whole)
{
    if (std::fabs(whole) < 9.2e18)
        return QString::number(static_cast<long long>(whole));
    if (!std::isfinite(whole))
        return numbers::python_float_str(whole);
    return big_whole_text(whole);
}

namespace {

// Fields that an element does not use are checked too; the steps fill them with 0, which passes.
bool all_finite(const Machining &m)
{
    auto ok = [](std::initializer_list<double> values) {
        return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
    };
    if (!ok({m.lpx, m.lpy}))
        return false;
    for (const Route &r : m.routes)
        if (!ok({r.dp, r.az}))
            return false;
    for (const PathElement &e : m.elements)
        if (!ok({e.x, e.y, e.xc, e.yc}))
            return false;
    for (const Bore &b : m.bores)
        if (!ok({b.x, b.y, b.dp, b.dia}))
            return false;
    for (const GrooveRect &g : m.groove_rects)
        if (!ok({g.x, g.y, g.w, g.h, g.dp}))
            return false;
    return true;
}

} // namespace

// On failure the general text becomes the result's error and, if user_reason is not null, the
// user's wording goes there. On success *user_reason is left as it was.
Result<Machining> read_cix_machining(const QByteArray &content, ScanResult &scratch, QString *user_reason)
{
    auto fail = [user_reason](const QString &text, const QString &user) {
        if (user_reason)
            *user_reason = user;
        return Result<Machining>::failure(text);
    };
    // A Route keeps its element range in 32-bit numbers, so a text of 4294967295 bytes or more is
    // refused before the scan.
    if (quint64(content.size()) >= std::numeric_limits<uint32_t>::max())
        return fail(QStringLiteral("el archivo es demasiado grande"), QStringLiteral("el archivo es demasiado grande"));
    const std::string_view text(content.constData(), size_t(content.size()));
    scan(text, scratch);
    Machining machining;
    try {
        Steps(scratch, text, machining).run();
    } catch (const ReadFailure &failure) {
        return fail(failure.text, failure.user);
    }
    // Every value read lies within the machine's reach, so no sum or
    // difference of them overflows; should one not be finite all the same,
    // the reading fails like one whose number does not read.
    if (!all_finite(machining))
        return fail(QStringLiteral("valor fuera de rango"), kOutOfRange);
    return machining;
}

// For a caller without a ScanResult of its own to pass; the scan lives only for this call.
Result<Machining> read_cix_machining(const QByteArray &content, QString *user_reason)
{
    ScanResult scratch;
    return read_cix_machining(content, scratch, user_reason);
}

} // namespace cix
