#pragma once
// One-page documents cut out of a finished PDF of many pages, without drawing
// the pages again: a page's document holds that page's objects and whatever
// they use (fonts, graphic states, colour spaces), renumbered, under a
// catalog and a page tree of its own, and the source's information
// dictionary. Drawing a page costs little; a document of its own costs its
// fonts' embedding again, which is most of a one-page document's time.
//
// Read for the documents QPdfWriter writes: one cross-reference table, a
// catalog that holds only its page tree, a flat page tree whose root passes
// nothing on to its pages. Anything else is refused, and the caller draws the
// pages itself.
#include "base/core/result.h"

#include <QByteArray>

#include <vector>

namespace drawing {

class PdfPages
{
public:
    // Reads the document's structure (not its streams); fails, naming what
    // it did not find, for a document of another make.
    static Result<PdfPages> read(QByteArray pdf);

    int count() const { return int(m_pages.size()); }
    // The page at `index` (0-based) as a complete one-page document. Safe to
    // call from several threads at once.
    QByteArray page_document(int index) const;

private:
    struct Reference
    {
        qsizetype begin = 0; // the "N G R" text in the source
        qsizetype end = 0;
        int target = 0;
    };
    struct Object
    {
        qsizetype body = 0; // just after "N G obj"
        qsizetype tail = 0; // "stream" or "endobj": copied as it is from here
        qsizetype end = 0; // just after "endobj"
        std::vector<Reference> references; // in the part before `tail`
    };

    struct CrossReference;

    // The steps of read(), in order; each fails naming what it did not find.
    static Result<CrossReference> read_cross_reference(const QByteArray &pdf);
    VoidResult read_objects(const CrossReference &xref);
    VoidResult read_object(int number, qsizetype begin, qsizetype limit);
    VoidResult check_references() const;
    Result<int> read_trailer(const CrossReference &xref); // the catalog's object
    VoidResult read_catalog(int root);
    VoidResult read_page_tree();
    // The object `number`, or null when it is not there.
    const Object *object_of(int number) const;
    static int target_at(const Object *owner, qsizetype begin);

    QByteArray m_pdf;
    qsizetype m_header_end = 0; // "%PDF-1.x" and its binary comment
    std::vector<Object> m_objects; // by object number; body 0 when absent
    std::vector<int> m_pages; // the page objects, in order
    int m_page_tree = 0;
    int m_info = 0; // 0: none
};

} // namespace drawing
