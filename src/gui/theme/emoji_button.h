#pragma once
// A push button whose text begins with an emoji ("🎨 Administrar Enchapes"):
// the emoji is drawn as a picture as tall as the capitals beside it, where the
// emoji font's own glyph comes out smaller and lower than the text. text()
// stays the whole text. GUI thread only.
#include <QPushButton>

class EmojiButton : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmojiButton)

public:
    explicit EmojiButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The leading emoji of `text` (up to the first blank) when it starts with
    // one, else empty.
    static QString leading_emoji(const QString &text);
    // The emoji drawn once as a picture cut to what it paints, shared by every
    // caller: an icon of any size shows the emoji itself at that size.
    static QIcon emoji_icon(const QString &emoji);
    // The side of the emoji's picture: the height of the capitals of `font`,
    // and a little more, as emoji art does not fill its box.
    static int emoji_side(const QFont &font);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The option the style draws: the emoji as icon, the rest as text.
    void init_option(QStyleOptionButton &option) const;
};
