/*
 * Copies spans of a source PDF into new documents, rewriting only the object references inside
 * them. PdfPages::read() runs its steps in a fixed order, as each leans on the one before: the
 * table gives offsets, the offsets give objects with their references, and the trailer leads
 * through the catalog to the pages. The Lexer and top_level_entries() both speak in offsets into
 * the whole source, so a value found by one can be matched with a reference recorded by the other.
 * page_document() follows the references from a page, renumbers what it reaches and relies on the
 * checks read() has made.
 */
#include "base/drawing/canvas/pdf_pages.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <utility>

namespace drawing {
namespace {

bool is_space(char c)
{
    // The whitespace of PDF syntax, which is not that of std::isspace: NUL counts and vertical tab
    // does not.
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool is_delimiter(char c)
{
    // strchr also finds the terminator of its string, so without the first test a NUL, which is
    // whitespace here, would pass for a delimiter.
    return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr;
}

// A token is a half-open range of offsets into the whole data, not relative to where its Lexer
// began. String stands for both "(...)" and "<...>", Regular for numbers and keywords alike. A
// default Token is an End, which integer_of() turns into -1.
struct Token
{
    enum Kind { Regular, Name, String, DictOpen, DictClose, ArrayOpen, ArrayClose, Other, End };
    Kind kind = End;
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The tokens of PDF syntax between two offsets: enough to find references,
// keys and where an object's stream starts.
class Lexer
{
public:
    // Keeps a bare pointer into `data`, so the array must outlive the lexer and stay unchanged.
    // `to` is exclusive.
    Lexer(const QByteArray &data, qsizetype from, qsizetype to) : m_data(data.constData()), m_pos(from), m_end(to) {}

    Token next()
    {
        while (m_pos < m_end) {
            if (is_space(m_data[m_pos])) {
                ++m_pos;
            } else if (m_data[m_pos] == '%') {
                // Stops on the line end itself, which the next round skips as whitespace.
                while (m_pos < m_end && m_data[m_pos] != '\n' && m_data[m_pos] != '\r')
                    ++m_pos;
            } else {
                break;
            }
        }
        const qsizetype begin = m_pos;
        if (m_pos >= m_end)
            return {Token::End, begin, begin};
        const char c = m_data[m_pos];
        if (c == '(') {
            int depth = 0;
            // Starts on the opening parenthesis itself, so depth becomes 1 in the first round.
            // Nested pairs are balanced: "(a(b)c)" is one token. A backslash skips the character
            // after it, so "\)" does not close the string.
            while (m_pos < m_end) {
                const char x = m_data[m_pos++];
                if (x == '\\')
                    ++m_pos;
                else if (x == '(')
                    ++depth;
                else if (x == ')' && --depth == 0)
                    break;
            }
            // A backslash as the last character moves m_pos one past m_end, hence the bound. An
            // unclosed string simply ends with the range.
            return {Token::String, begin, std::min(m_pos, m_end)};
        }
        if (c == '<' || c == '>') {
            if (m_pos + 1 < m_end && m_data[m_pos + 1] == c) {
                m_pos += 2;
                return {c == '<' ? Token::DictOpen : Token::DictClose, begin, m_pos};
            }
            if (c == '>') {
                ++m_pos;
                return {Token::Other, begin, m_pos};
            }
            // A single "<" opens a hexadecimal string, which runs to the next ">" or to the end of
            // the range.
            while (m_pos < m_end && m_data[m_pos] != '>')
                ++m_pos;
            m_pos = std::min(m_pos + 1, m_end);
            return {Token::String, begin, m_pos};
        }
        if (c == '[' || c == ']') {
            ++m_pos;
            return {c == '[' ? Token::ArrayOpen : Token::ArrayClose, begin, m_pos};
        }
        if (c == '/') {
            ++m_pos;
            while (m_pos < m_end && !is_space(m_data[m_pos]) && !is_delimiter(m_data[m_pos]))
                ++m_pos;
            return {Token::Name, begin, m_pos};
        }
        while (m_pos < m_end && !is_space(m_data[m_pos]) && !is_delimiter(m_data[m_pos]))
            ++m_pos;
        // Nothing was consumed, so the character is a delimiter no branch above took. It must be
        // stepped over, or next() would return the same place forever.
        if (m_pos == begin) {
            ++m_pos; // a stray ')', '{' or '}'
            return {Token::Other, begin, m_pos};
        }
        return {Token::Regular, begin, m_pos};
    }

private:
    const char *m_data;
    qsizetype m_pos;
    qsizetype m_end;
};

QByteArrayView text_of(const QByteArray &data, const Token &t)
{
    return QByteArrayView(data.constData() + t.begin, t.end - t.begin);
}

// A non-negative whole number written in digits only, else -1.
long long integer_of(const QByteArray &data, const Token &t)
{
    // Fifteen digits always fit a long long, so the sum below cannot overflow, nor can adding two
    // such values. A sign or a decimal point also gives -1.
    if (t.kind != Token::Regular || t.end - t.begin > 15)
        return -1;
    long long value = 0;
    for (qsizetype i = t.begin; i < t.end; ++i) {
        const char c = data[i];
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Object numbers a table may list are below this.
constexpr long long kMostObjects = 10'000'000;

// The object number a reference names, kept within an int: kMostObjects
// stands for any beyond, which no table lists.
int object_number(long long n)
{
    // The bound comes before the cast: a 15-digit number would not fit an int. The result still
    // fails check_references(), because m_objects has at most kMostObjects entries, the last index
    // being one less.
    return int(std::min(n, kMostObjects));
}

// The keys of a dictionary's top level and what follows each: the first
// token of its value (an array's or dictionary's opening bracket for those).
struct DictEntry
{
    QByteArrayView key;
    Token value;
    qsizetype value_end = 0; // where the whole value ends
};

// Expects the dictionary to be the first thing in the range; for anything else the list is empty,
// which callers see as missing keys. The keys are views into `data` and last only as long as it
// does.
std::vector<DictEntry> top_level_entries(const QByteArray &data, qsizetype from, qsizetype to)
{
    std::vector<DictEntry> entries;
    Lexer lexer(data, from, to);
    Token t = lexer.next();
    if (t.kind != Token::DictOpen)
        return entries;
    int depth = 1;
    for (t = lexer.next(); t.kind != Token::End && depth > 0; t = lexer.next()) {
        if (depth == 1 && t.kind == Token::Name) {
            DictEntry entry;
            entry.key = text_of(data, t);
            // The value is taken together with its key, so in "/Type /Page" the name "/Page" is
            // not mistaken for another key.
            entry.value = lexer.next();
            entry.value_end = entry.value.end;
            if (entry.value.kind == Token::DictOpen || entry.value.kind == Token::ArrayOpen) {
                int inner = 1;
                for (Token u = lexer.next(); u.kind != Token::End && inner > 0; u = lexer.next()) {
                    if (u.kind == Token::DictOpen || u.kind == Token::ArrayOpen)
                        ++inner;
                    else if (u.kind == Token::DictClose || u.kind == Token::ArrayClose)
                        --inner;
                    entry.value_end = u.end;
                }
            }
            entries.push_back(entry);
            continue; // a reference value's "G R" is read as tokens that are no key
        }
        if (t.kind == Token::DictOpen || t.kind == Token::ArrayOpen)
            ++depth;
        else if (t.kind == Token::DictClose || t.kind == Token::ArrayClose)
            --depth;
    }
    return entries;
}

// With a repeated key the first entry wins. The pointer is good only while the list lives and does
// not grow.
const DictEntry *find_entry(const std::vector<DictEntry> &entries, QByteArrayView key)
{
    for (const DictEntry &entry : entries) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

// The entry found points into `entries`: a temporary list would be gone
// before it is read.
const DictEntry *find_entry(std::vector<DictEntry> &&entries, QByteArrayView key) = delete;

// Where an entry's value starts; -1 (where no reference starts) for none.
qsizetype value_begin(const DictEntry *entry)
{
    return entry ? entry->value.begin : -1;
}

void append_number(QByteArray &out, long long n)
{
    out += QByteArray::number(n);
}

} // namespace

// Where the cross-reference table and the trailer stand, and the objects the
// table lists: what the rest of the reading starts from.
struct PdfPages::CrossReference
{
    qsizetype startxref = 0; // the "startxref" keyword
    qsizetype table = 0; // the "xref" keyword
    qsizetype trailer = 0; // the "trailer" keyword
    std::vector<std::pair<qsizetype, int>> offsets; // (offset, object number), in file order
};

Result<PdfPages> PdfPages::read(QByteArray pdf)
{
    using R = Result<PdfPages>;
    PdfPages doc;
    // Moved in first, because the later steps read m_pdf and record offsets into it.
    doc.m_pdf = std::move(pdf);
    if (!doc.m_pdf.startsWith("%PDF-"))
        return R::failure(QStringLiteral("no es un PDF"));
    const Result<CrossReference> xref = read_cross_reference(doc.m_pdf);
    if (!xref)
        return R::failure(xref.error());
    if (const VoidResult objects = doc.read_objects(xref.value()); !objects)
        return R::failure(objects.error());
    if (const VoidResult references = doc.check_references(); !references)
        return R::failure(references.error());
    const Result<int> root = doc.read_trailer(xref.value());
    if (!root)
        return R::failure(root.error());
    if (const VoidResult catalog = doc.read_catalog(root.value()); !catalog)
        return R::failure(catalog.error());
    if (const VoidResult pages = doc.read_page_tree(); !pages)
        return R::failure(pages.error());
    return doc;
}

// The cross-reference table that "startxref" names.
Result<PdfPages::CrossReference> PdfPages::read_cross_reference(const QByteArray &d)
{
    using R = Result<CrossReference>;
    CrossReference x;
    // The last occurrence is the one in force, as it stands at the end of the file.
    x.startxref = d.lastIndexOf("startxref");
    if (x.startxref < 0)
        return R::failure(QStringLiteral("PDF sin startxref"));
    // 9 is the length of "startxref"; the offset it announces is the next token.
    Lexer tail(d, x.startxref + 9, d.size());
    const long long xref = integer_of(d, tail.next());
    // The table must lie before the keyword that names it, which gives the lexer below a range
    // that is not empty.
    if (xref <= 0 || xref >= x.startxref)
        return R::failure(QStringLiteral("PDF con startxref ilegible"));
    x.table = qsizetype(xref);
    Lexer table(d, x.table, x.startxref);
    if (text_of(d, table.next()) != "xref")
        return R::failure(QStringLiteral("PDF sin tabla de referencias"));
    qsizetype trailer = -1;
    // Each round reads one subsection: a first number, a count, then that many entries of three
    // tokens. "0 3" covers objects 0, 1 and 2. The loop ends at "trailer"; if the tokens run out
    // first, `trailer` stays -1 and the document is refused.
    for (Token t = table.next(); t.kind != Token::End;) {
        if (text_of(d, t) == "trailer") {
            trailer = t.begin;
            break;
        }
        const long long first = integer_of(d, t);
        const long long n = integer_of(d, table.next());
        // The limit by file size keeps a short file from announcing millions of objects, since
        // read_objects() sizes its list by the highest number. The other limit makes the cast to
        // int below exact.
        if (first < 0 || n < 0 || first + n > kMostObjects || first + n > d.size())
            return R::failure(QStringLiteral("PDF con tabla de referencias ilegible"));
        for (long long i = 0; i < n; ++i) {
            const long long offset = integer_of(d, table.next());
            table.next(); // generation
            const QByteArrayView type = text_of(d, table.next());
            // An object lies before the table that names it.
            if (offset < 0 || (type != "n" && type != "f") || (type == "n" && offset >= xref))
                return R::failure(QStringLiteral("PDF con tabla de referencias ilegible"));
            if (type == "n")
                x.offsets.emplace_back(qsizetype(offset), int(first + i));
        }
        t = table.next();
    }
    if (trailer < 0 || x.offsets.empty())
        return R::failure(QStringLiteral("PDF sin trailer"));
    x.trailer = trailer;
    // The table goes by object number, but read_objects() needs file order to know where each
    // object must stop. Entries at 15, 180 and 90 become 15, 90 and 180, so the object at 15 is
    // limited by 90.
    std::sort(x.offsets.begin(), x.offsets.end());
    return x;
}

// Each object runs to the next one's offset (or to the table).
VoidResult PdfPages::read_objects(const CrossReference &x)
{
    int highest = 0;
    for (const auto &[offset, number] : x.offsets)
        highest = std::max(highest, number);
    // Objects are indexed by their own number, so there is a slot for 0 and for each gap; those
    // the table does not list keep body 0 and count as absent.
    m_objects.resize(size_t(highest) + 1);
    // Whatever precedes the first object is taken as the header, which page_document() copies to
    // the front of its output.
    m_header_end = x.offsets.front().first;
    for (size_t k = 0; k < x.offsets.size(); ++k) {
        const auto [begin, number] = x.offsets[k];
        const qsizetype limit = k + 1 < x.offsets.size() ? x.offsets[k + 1].first : x.table;
        if (VoidResult object = read_object(number, begin, limit); !object)
            return object;
    }
    return success();
}

// The object `number` between `begin` and `limit`: its body, where its
// stream or its end starts, and the references before that.
VoidResult PdfPages::read_object(int number, qsizetype begin, qsizetype limit)
{
    const QByteArray &d = m_pdf;
    // Two entries with the same offset arrive here as an empty range, because the list is sorted
    // and the next offset is the limit.
    if (begin <= 0 || begin >= limit)
        return VoidResult::failure(QStringLiteral("PDF con objetos superpuestos"));
    Lexer lexer(d, begin, limit);
    // The operands of || run from left to right, so the three calls read the number, the
    // generation and "obj" in that order. Keep the order if this is split up.
    if (integer_of(d, lexer.next()) != number || integer_of(d, lexer.next()) < 0 || text_of(d, lexer.next()) != "obj")
        return VoidResult::failure(QStringLiteral("PDF: el objeto %1 no está donde se dice").arg(number));
    Object &object = m_objects[size_t(number)];
    // A number listed twice at different offsets would otherwise mix the references of both
    // objects in one slot. This works because a body found is never at offset 0.
    if (object.body != 0)
        return VoidResult::failure(QStringLiteral("PDF: el objeto %1 aparece dos veces").arg(number));
    // The two tokens before the current one, as a reference is known only at its "R". Both begin
    // as End tokens, so an "R" that comes too early has no valid numbers before it.
    Token before2, before1;
    for (Token t = lexer.next();; t = lexer.next()) {
        if (t.kind == Token::End)
            return VoidResult::failure(QStringLiteral("PDF: el objeto %1 no termina").arg(number));
        if (object.body == 0)
            object.body = t.begin;
        const QByteArrayView word = text_of(d, t);
        if (t.kind == Token::Regular && word == "stream") {
            // Stream data can hold any bytes, so it is not tokenized. The search goes backwards
            // from the last place where the six letters of "endobj" still fit before the limit, so
            // the same word inside the data is passed over. A result before t.end, or -1, means
            // the object has no end of its own.
            const qsizetype endobj = d.lastIndexOf("endobj", limit - 6);
            if (endobj < t.end)
                return VoidResult::failure(QStringLiteral("PDF: el objeto %1 no termina").arg(number));
            object.tail = t.begin;
            object.end = endobj + 6;
            return success();
        }
        if (t.kind == Token::Regular && word == "endobj") {
            object.tail = t.begin;
            object.end = t.end;
            return success();
        }
        if (t.kind == Token::Regular && word == "R") {
            const long long target = integer_of(d, before2);
            // The range runs from the first digit of the number to just after "R", so
            // page_document() can replace it whole. Object 0 is never a target.
            if (target > 0 && integer_of(d, before1) >= 0)
                object.references.push_back({before2.begin, t.end, object_number(target)});
        }
        before2 = before1;
        before1 = t;
    }
}

// Every reference must lead to an object that is there.
VoidResult PdfPages::check_references() const
{
    // After this, the references of any object can be followed and used as indexes without a test,
    // as page_document() does. The trailer's own references are not covered; read_catalog() looks
    // those up.
    for (const Object &object : m_objects) {
        for (const Reference &ref : object.references) {
            if (ref.target >= int(m_objects.size()) || m_objects[size_t(ref.target)].body == 0)
                return VoidResult::failure(
                    QStringLiteral("PDF: referencia a un objeto que falta (%1)").arg(ref.target));
        }
    }
    return success();
}

const PdfPages::Object *PdfPages::object_of(int number) const
{
    return number > 0 && number < int(m_objects.size()) && m_objects[size_t(number)].body ? &m_objects[size_t(number)]
                                                                                          : nullptr;
}

// The object that `owner`'s reference starting at `begin` names; 0 for none.
int PdfPages::target_at(const Object *owner, qsizetype begin)
{
    // A null owner or a `begin` of -1 yields 0, which object_of() turns into null, so a missing
    // key travels through as an absent object. A value written in place rather than as a reference
    // gives 0 too, since no reference starts exactly there.
    if (!owner)
        return 0;
    for (const Reference &ref : owner->references) {
        if (ref.begin == begin)
            return ref.target;
    }
    return 0;
}

// The trailer's catalog (returned) and information dictionary.
Result<int> PdfPages::read_trailer(const CrossReference &x)
{
    const QByteArray &d = m_pdf;
    Object trailer_dict; // read as an object of its own, for its references
    // 7 is the length of "trailer". The references are gathered as in read_object(), so that
    // target_at() can match them to the keys' values.
    Lexer lexer(d, x.trailer + 7, x.startxref);
    Token before2, before1;
    for (Token t = lexer.next(); t.kind != Token::End; t = lexer.next()) {
        if (t.kind == Token::Regular && text_of(d, t) == "R" && integer_of(d, before2) > 0)
            trailer_dict.references.push_back({before2.begin, t.end, object_number(integer_of(d, before2))});
        before2 = before1;
        before1 = t;
    }
    const std::vector<DictEntry> trailer_entries = top_level_entries(d, x.trailer + 7, x.startxref);
    if (find_entry(trailer_entries, "/Encrypt"))
        return Result<int>::failure(QStringLiteral("PDF cifrado")); // its streams read only with its key
    // No failure here for a missing root: it comes out as 0 and read_catalog() refuses it.
    const int root = target_at(&trailer_dict, value_begin(find_entry(trailer_entries, "/Root")));
    m_info = target_at(&trailer_dict, value_begin(find_entry(trailer_entries, "/Info")));
    return root;
}

// The pages' documents get a catalog of their own: one that holds more than
// its page tree (metadata, outlines, what to show on opening) is not carried
// over, so it is refused.
VoidResult PdfPages::read_catalog(int root)
{
    const Object *catalog = object_of(root);
    // An information dictionary is optional, but one that is named must exist, because
    // page_document() starts from m_info without testing it.
    if (!catalog || (m_info && !object_of(m_info)))
        return VoidResult::failure(QStringLiteral("PDF sin catálogo"));
    const std::vector<DictEntry> catalog_entries = top_level_entries(m_pdf, catalog->body, catalog->tail);
    for (const DictEntry &entry : catalog_entries) {
        if (entry.key != "/Type" && entry.key != "/Pages")
            return VoidResult::failure(QStringLiteral("PDF con un catálogo de más que sus páginas"));
    }
    // A catalog without a usable reference leaves 0 here, and read_page_tree() refuses it.
    m_page_tree = target_at(catalog, value_begin(find_entry(catalog_entries, "/Pages")));
    return success();
}

// The page objects, in order, from a flat page tree.
VoidResult PdfPages::read_page_tree()
{
    const QByteArray &d = m_pdf;
    const Object *tree = object_of(m_page_tree);
    if (!tree)
        return VoidResult::failure(QStringLiteral("PDF sin árbol de páginas"));
    const std::vector<DictEntry> tree_entries = top_level_entries(d, tree->body, tree->tail);
    // What the root would pass on to its pages is not carried over.
    for (const char *inherited : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"}) {
        if (find_entry(tree_entries, inherited))
            return VoidResult::failure(QStringLiteral("PDF con atributos heredados en el árbol de páginas"));
    }
    const DictEntry *kids = find_entry(tree_entries, "/Kids");
    if (!kids || kids->value.kind != Token::ArrayOpen)
        return VoidResult::failure(QStringLiteral("PDF sin lista de páginas"));
    for (const Reference &ref : tree->references) {
        // The tree's references are in file order, so those within the brackets of /Kids come in
        // page order. Others, from the tree's remaining keys, are passed over.
        if (ref.begin <= kids->value.begin || ref.end > kids->value_end)
            continue;
        const Object *page = object_of(ref.target);
        if (!page)
            return VoidResult::failure(QStringLiteral("PDF con un árbol de páginas de varios niveles"));
        const std::vector<DictEntry> page_entries = top_level_entries(d, page->body, page->tail);
        const DictEntry *type = find_entry(page_entries, "/Type");
        // An intermediate node has /Type /Pages, a different name, so a tree of several levels is
        // refused here instead of being taken for a page.
        if (!type || text_of(d, type->value) != "/Page")
            return VoidResult::failure(QStringLiteral("PDF con un árbol de páginas de varios niveles"));
        m_pages.push_back(ref.target);
    }
    return success();
}

// `index` is not checked: it must be from 0 to count() - 1.
QByteArray PdfPages::page_document(int index) const
{
    // New numbers: 1 the catalog, 2 the page tree, then the information
    // dictionary and the page's objects in the order they are reached.
    std::unordered_map<int, int> renumbered;
    std::vector<int> order;
    // Entered before the walk, though the old tree is not copied: the page's /Parent then points
    // to the new tree, and the walk does not pass through the old one into the other pages.
    renumbered[m_page_tree] = 2;
    int next = 3;
    std::deque<int> queue;
    const auto reach = [&](int number) {
        // emplace() does nothing for a number already known, so an object shared by several others
        // is copied once and circular references end. With an information dictionary, it becomes 3
        // and the page 4; without one, the page is 3.
        if (renumbered.emplace(number, next).second) {
            ++next;
            order.push_back(number);
            queue.push_back(number);
        }
    };
    if (m_info)
        reach(m_info);
    const int page = m_pages[size_t(index)];
    reach(page);
    while (!queue.empty()) {
        const int number = queue.front();
        queue.pop_front();
        for (const Reference &ref : m_objects[size_t(number)].references)
            reach(ref.target);
    }

    QByteArray out;
    // Only an estimate to spare reallocations; the array still grows if it falls short.
    qsizetype size = m_header_end + 400;
    for (int number : order)
        size += m_objects[size_t(number)].end - m_objects[size_t(number)].body + 40;
    out.reserve(size);
    out.append(m_pdf.constData(), m_header_end);
    // Indexed by new number. Slot 0 stays unused, as the free entry is written as fixed text
    // below.
    std::vector<qsizetype> offsets(size_t(next), 0);
    offsets[1] = out.size();
    out += "1 0 obj\n<<\n/Type /Catalog\n/Pages 2 0 R\n>>\nendobj\n";
    offsets[2] = out.size();
    out += "2 0 obj\n<<\n/Type /Pages\n/Kids [";
    append_number(out, renumbered.at(page));
    out += " 0 R]\n/Count 1\n>>\nendobj\n";
    for (int number : order) {
        const Object &object = m_objects[size_t(number)];
        // Must be taken right before the object's number is written, since the table has to point
        // exactly there.
        offsets[size_t(renumbered.at(number))] = out.size();
        append_number(out, renumbered.at(number));
        out += " 0 obj\n";
        qsizetype at = object.body;
        // The references are in ascending order and do not overlap, so one pass copies the text
        // between them and writes the new number in each place. If 12 becomes 5, "/Font 12 0 R"
        // turns into "/Font 5 0 R". The generation is 0 because all objects here are written with
        // 0.
        for (const Reference &ref : object.references) {
            out.append(m_pdf.constData() + at, ref.begin - at);
            append_number(out, renumbered.at(ref.target));
            out += " 0 R";
            at = ref.end;
        }
        // The rest, from the last reference to "endobj", includes any stream unchanged, so its
        // stated length still holds.
        out.append(m_pdf.constData() + at, object.end - at);
        out += '\n';
    }
    const qsizetype xref = out.size();
    out += "xref\n0 ";
    append_number(out, next);
    out += "\n0000000000 65535 f \n";
    for (int n = 1; n < next; ++n) {
        char line[24];
        // PDF fixes an entry at 20 bytes, the space and newline at the end included; with the
        // terminator it takes 21 of the 24. An offset of 15 gives "0000000015 00000 n ".
        std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(offsets[size_t(n)]));
        out += line;
    }
    out += "trailer\n<<\n/Size ";
    // /Size is one more than the highest number, which is what `next` holds: with objects 1 to 5
    // it is 6.
    append_number(out, next);
    if (m_info) {
        out += "\n/Info ";
        append_number(out, renumbered.at(m_info));
        out += " 0 R";
    }
    out += "\n/Root 1 0 R\n>>\nstartxref\n";
    append_number(out, xref);
    out += "\n%%EOF\n";
    return out;
}

} // namespace drawing
