#pragma once
// The blocks of the proposal PDF: the heading (company header with logo and
// number, rule, client and dates, project) and the body (areas, financial
// summary, conditions and payment). Internal to pdf_quote.cpp.
#include "base/core/json.h"
#include "base/exports/pdf_flow.h"

#include <QFont>
#include <QImage>
#include <QString>

#include <optional>

namespace proposal::quote {

// The two faces of the document (Inter, or Liberation Sans in their place).
struct Faces
{
    QString regular_family; // empty: Helvetica
    QString bold_family; // empty: Helvetica-Bold
    QFont regular(double size) const;
    QFont bold(double size) const;
};

// The logo of the record as an image at most 600 px a side, with the size it
// is drawn at (fitted to 25 x 25 mm); none for an empty text or after a
// logged failure.
struct Logo
{
    QImage image;
    double width_pt = 0, height_pt = 0;
};
std::optional<Logo> read_logo(const QString &logo_text);

// A text field of a record part: the fallback when the key is missing, the
// text when it is one; any other kind fails the document (throws).
QString text_field(const Json &object, const char *key, const QString &fallback = QString());
// A record part that must be a map: {} when missing; any other kind throws.
const Json &map_field(const Json &object, const char *key);

exports::pdf::Blocks heading_blocks(const Json &propuesta, const Faces &faces, const std::optional<Logo> &logo);
exports::pdf::Blocks body_blocks(const Json &propuesta, const Faces &faces);

} // namespace proposal::quote
