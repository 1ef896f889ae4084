/*
 * Checks the UTF-8 validator against a table of byte strings, each row paired with the verdict it
 * must get. Qt Test fills the table through the data slot, then runs the test slot once per row.
 */
#include "test_core.h"

#include "base/core/utf8.h"

#include <QTest>

#include <string>

void TestUtf8::validity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ascii past a word") << QByteArray("Melamina Blanca 18mm") << true;
    // The literal is split because the hex escape would otherwise take the following a as one more
    // digit.
    QTest::newRow("accents") << QByteArray("Pe\xC3\xB1"
                                           "a \xC3\x81lamo")
                             << true;
    QTest::newRow("three and four bytes") << QByteArray("\xE2\x82\xAC \xF0\x9F\x98\x80") << true;
    QTest::newRow("latin-1 accent") << QByteArray("Pe\xF1"
                                                  "a")
                                    << false;
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("cut at the end") << QByteArray("abcdefgh\xC3") << false;
    // The bad byte is the ninth, so a check that takes eight ASCII bytes at a time must still
    // examine the remainder.
    QTest::newRow("bad byte after eight ascii") << QByteArray("abcdefgh\xFF") << false;
    QTest::newRow("lone continuation") << QByteArray("\x80") << false;
}

void TestUtf8::validity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(core::is_valid_utf8(std::string_view(bytes.constData(), size_t(bytes.size()))), valid);
}
