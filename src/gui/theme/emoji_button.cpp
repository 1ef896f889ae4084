/*
 * Hands the style a leading emoji as an icon and the rest of the text as the label. init_option()
 * makes that split, and sizeHint() and paintEvent() both build on it, so the measured size fits
 * what is painted. Text without a leading emoji takes the plain QPushButton path. The pictures
 * come from one static cache that lives as long as the process.
 */
#include "gui/theme/emoji_button.h"

#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>

// Drawn large and cut to what it paints, so that the icon shows the emoji
// itself (not its font's empty margins).
QIcon EmojiButton::emoji_icon(const QString &emoji)
{
    static QHash<QString, QIcon> icons;
    if (const auto it = icons.constFind(emoji); it != icons.constEnd())
        return *it;
    constexpr int kDrawn = 96;
    // Twice the font's pixel size each way (192 by 192), so that a glyph larger than its nominal
    // size still has room around it.
    QImage image(kDrawn * 2, kDrawn * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(kDrawn);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, emoji);
    }
    // Starts null; uniting it with each pixel that has any alpha grows it into the bounding box.
    // It stays empty if nothing was drawn, and then the whole transparent image becomes the icon.
    QRect painted;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 0)
                painted |= QRect(x, y, 1, 1);
    }
    // A square around the emoji, so that wide and tall ones keep their shape.
    const int side = std::max(painted.width(), painted.height());
    const QRect square(painted.center().x() - side / 2, painted.center().y() - side / 2, side, side);
    QIcon icon(QPixmap::fromImage(painted.isEmpty() ? image : image.copy(square)));
    icons.insert(emoji, icon);
    return icon;
}

EmojiButton::EmojiButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

QString EmojiButton::leading_emoji(const QString &text)
{
    // Only the first UTF-16 unit is tested. Most emoji begin with a surrogate, which is no letter,
    // digit or space; a sign passes too, so "+ Nuevo" gives "+".
    if (text.isEmpty() || text.front().isLetterOrNumber() || text.front().isSpace())
        return {};
    const qsizetype blank = text.indexOf(u' ');
    // Without a blank there is no label to set beside a picture, so a lone emoji is drawn as
    // ordinary text.
    return blank < 0 ? QString() : text.left(blank);
}

int EmojiButton::emoji_side(const QFont &font)
{
    // Capitals 10 pixels high give a side of 13.
    return qRound(QFontMetrics(font).capHeight() * 1.3);
}

void EmojiButton::init_option(QStyleOptionButton &option) const
{
    initStyleOption(&option);
    const QString emoji = leading_emoji(text());
    if (emoji.isEmpty())
        return;
    option.text = text().mid(emoji.size()).trimmed();
    option.icon = emoji_icon(emoji);
    const int side = emoji_side(font());
    option.iconSize = QSize(side, side);
}

QSize EmojiButton::sizeHint() const
{
    if (leading_emoji(text()).isEmpty())
        return QPushButton::sizeHint();
    // The style sheet may change the font, and the emoji's side and the text are both measured
    // with it.
    ensurePolished();
    QStyleOptionButton option;
    init_option(option);
    // As QPushButton measures: icon, 4 pixels, text.
    const QSize text = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    // An icon of 13 by 13 and a text of 60 by 16 give contents of 77 by 16, to which the style
    // adds its margins.
    const QSize contents(option.iconSize.width() + 4 + text.width(), std::max(option.iconSize.height(), text.height()));
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this);
}

void EmojiButton::paintEvent(QPaintEvent *event)
{
    if (leading_emoji(text()).isEmpty()) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    init_option(option);
    painter.drawControl(QStyle::CE_PushButton, option);
}
