/*
 * Qt Test slots that exercise the per-user registry, kept as a JSON file, and the process list.
 * The registry tests make a TestEnv before their first Registry, because the store lies in that
 * environment's user folder. Registry objects share state through that file: a test writes with
 * one object, may rewrite the bytes on disk, and reads with another. The _data functions supply
 * rows to the test of the same name. The import tests pass .reg text, directly or through a UTF-16
 * file, and then look up the resulting keys and values.
 */
#include "test_platform.h"

#include "platform/process_list.h"
#include "platform/registry.h"
#include "support/deep_json.h"
#include "support/test_env.h"

#include <QFile>
#include <QTest>

using platform::Registry;
using platform::RegType;
using platform::RegValue;

namespace {

// QString::size counts UTF-16 code units, so the byte count is twice that. The units are copied in
// the machine's own byte order, which matches the FF FE mark on a little-endian host.
QByteArray utf16le_with_bom(const QString &text)
{
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return out;
}

} // namespace

void TestRegistry::valuesRoundTripInThePerUserFile()
{
    // Has to exist before the Registry, whose file is expected inside this environment's user
    // folder.
    TestEnv env;
    Registry reg;
    QCOMPARE(reg.file(), env.user_folder() + QStringLiteral("/registry.json"));
    QVERIFY(!reg.key_exists(QStringLiteral("Software\\Boole & Partners\\PolyBoard 7")));
    RegValue v;
    v.text = QStringLiteral("C:\\Polyboard\\Librería");
    QVERIFY(reg.set_value(QStringLiteral("HKCU\\Software\\Boole & Partners\\PolyBoard 7\\Folders"),
                          QStringLiteral("Library"), v));
    // Parents exist with the child; paths and names compare without regard to case.
    QVERIFY(reg.key_exists(QStringLiteral("HKEY_CURRENT_USER\\software\\boole & partners\\polyboard 7")));
    // A second Registry finds the value, so it went through the file and not just the first
    // object's memory. The path also differs from the one written: no root prefix, a trailing
    // backslash and a lower-case name.
    QCOMPARE(Registry().text(QStringLiteral("Software\\Boole & Partners\\PolyBoard 7\\Folders\\"),
                             QStringLiteral("library")),
             std::optional<QString>(v.text));
    // The machine root must not fall back to the user's keys: the same path and name under HKLM
    // finds nothing.
    QVERIFY(
        !reg.text(QStringLiteral("HKLM\\Software\\Boole & Partners\\PolyBoard 7\\Folders"), QStringLiteral("Library")));

    QVERIFY(reg.delete_value(QStringLiteral("Software\\Boole & Partners\\PolyBoard 7\\Folders"),
                             QStringLiteral("LIBRARY")));
    QVERIFY(!reg.value(QStringLiteral("Software\\Boole & Partners\\PolyBoard 7\\Folders"), QStringLiteral("Library")));
    // Deleting a key takes its whole subtree: the key removed is two levels above Folders, which
    // must be gone as well.
    QVERIFY(reg.delete_key(QStringLiteral("Software\\Boole & Partners")));
    QVERIFY(!reg.key_exists(QStringLiteral("Software\\Boole & Partners\\PolyBoard 7\\Folders")));
}

// Checks the nesting limit from both sides by adding an extra member to a store that is otherwise
// good, so only the depth can decide whether the Library value is found.
void TestRegistry::deeplyNestedFileIsRefused()
{
    TestEnv env;
    const QString key = QStringLiteral("Software\\Boole & Partners\\PolyBoard 8\\Folders");
    RegValue v;
    v.text = QStringLiteral("C:\\Lib");
    QVERIFY(Registry().set_value(key, QStringLiteral("Library"), v));
    QFile f(Registry().file());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Trimmed so that the last byte is the closing brace, which with_extra cuts off to splice in
    // another member.
    const QByteArray text = f.readAll().trimmed();
    f.close();
    QVERIFY(text.endsWith('}'));
    // Builds on the saved text each time, so a second call replaces the earlier extra member
    // instead of adding to it. The local QFile closes when the lambda returns, which puts the
    // bytes on disk before the next read.
    auto with_extra = [&](const QByteArray &extra) {
        QFile out(Registry().file());
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.left(text.size() - 1) + ",\"extra\": " + extra + "}");
    };
    with_extra(nested_arrays_text(63)); // 64 levels in all: still read
    QCOMPARE(Registry().text(key, QStringLiteral("Library")), std::optional<QString>(v.text));
    with_extra(nested_arrays_text(70000));
    QVERIFY(!Registry().text(key, QStringLiteral("Library")));
}

void TestRegistry::refusedStoreIsKept_data()
{
    QTest::addColumn<QByteArray>("extra"); // a member added to a good store; empty: the whole file replaced
    QTest::addColumn<QByteArray>("whole");
    // The test wraps this text in one more pair of brackets: the outer object, that array and 63
    // nested ones make 65 levels, one more than the deepest store that is still read.
    QTest::newRow("nested 65 levels") << nested_arrays_text(63) << QByteArray();
    QTest::newRow("nested 70000 levels") << nested_arrays_text(70000) << QByteArray();
    QTest::newRow("not JSON") << QByteArray() << QByteArray("{\"keys\": {");
    // Well-formed JSON, so this row is refused for its content and not for its syntax.
    QTest::newRow("no keys object") << QByteArray() << QByteArray("{\"claves\": {}}");
}

// A store that does not read is never replaced: the import and every change are
// refused with the reason, the file stays as it was and a copy is kept beside it.
void TestRegistry::refusedStoreIsKept()
{
    QFETCH(QByteArray, extra);
    QFETCH(QByteArray, whole);
    TestEnv env;
    const QString key = QStringLiteral("Software\\Boole & Partners\\PolyBoard 8\\Folders");
    RegValue v;
    v.text = QStringLiteral("C:\\Lib");
    // Creates a good store first, which gives the rows with an extra member something to extend.
    QVERIFY(Registry().set_value(key, QStringLiteral("Library"), v));
    QFile f(Registry().file());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll().trimmed();
    f.close();
    const QByteArray bad = whole.isEmpty() ? good.left(good.size() - 1) + ",\"extra\": [" + extra + "]}" : whole;
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bad);
    f.close();

    Registry reg;
    QString error;
    // False alone would also mean an absent key; the error text is what tells an unreadable store
    // from a missing key.
    QVERIFY(!reg.key_exists(key, &error));
    QVERIFY2(error.contains(QStringLiteral("registry.json: archivo rechazado, ")), qPrintable(error));
    // Cleared so that the next check sees only the message from the import.
    error.clear();
    QVERIFY(!reg.import_reg_text(QStringLiteral("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"b\"\n"), &error));
    QVERIFY(error.contains(QStringLiteral("archivo rechazado")));
    QVERIFY(!reg.set_value(QStringLiteral("Software\\Y"), QStringLiteral("a"), v));
    QVERIFY(!reg.create_key(QStringLiteral("Software\\Z")));

    QVERIFY(f.open(QIODevice::ReadOnly));
    // Compared byte for byte after the three refused changes, so even a rewrite with equal meaning
    // would fail.
    QCOMPARE(f.readAll(), bad);
    f.close();
    QFile copy(reg.file() + QStringLiteral(".rechazado"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bad);
}

void TestRegistry::regFileIsImported()
{
    TestEnv env;
    // The hex data are UTF-16LE bytes: 43,00 3a,00 5c,00 5a,00 51,00 spell C:\ZQ and the last
    // 00,00 ends the string. The Lista bytes run on over a line that ends in a backslash.
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "; exported\r\n"
                                        "[HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard 8\\Export\\33]\r\n"
                                        "\".Folder\"=hex(2):43,00,3a,00,5c,00,5a,00,51,00,00,00\r\n"
                                        "\"Nombre\"=\"Post \\\"ZQ\\\" año\"\r\n"
                                        "\"Activo\"=dword:00000001\r\n"
                                        "\"Lista\"=hex(7):61,00,00,00,62,00,\\\r\n"
                                        "  00,00,00,00\r\n"
                                        "@=\"defecto\"\r\n"
                                        "[-HKEY_CURRENT_USER\\Software\\Viejo]\r\n");
    const QString path = env.file(QStringLiteral("config.reg"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(utf16le_with_bom(text));
    f.close();
    Registry reg;
    // Gives the [-...] section something to delete; the child shows later that the whole subtree
    // went.
    QVERIFY(reg.create_key(QStringLiteral("Software\\Viejo\\Hijo")));
    QString error;
    QVERIFY2(reg.import_reg_file(path, &error), qPrintable(error));
    const QString key = QStringLiteral("Software\\Boole & Partners\\PolyBoard 8\\Export\\33");
    const auto folder = reg.value(key, QStringLiteral(".Folder"));
    QVERIFY(folder);
    QCOMPARE(folder->type, RegType::ExpandString);
    QCOMPARE(folder->text, QStringLiteral("C:\\ZQ"));
    QCOMPARE(reg.text(key, QStringLiteral("Nombre")), std::optional<QString>(QStringLiteral("Post \"ZQ\" año")));
    QCOMPARE(reg.value(key, QStringLiteral("Activo"))->number, quint64(1));
    // 61,00 is "a" and 00,00 ends it, 62,00 is "b" with its own end, and the final 00,00 closes
    // the list without adding an empty third string.
    QCOMPARE(reg.value(key, QStringLiteral("Lista"))->strings, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // An empty name addresses the key's default value, written as @ in the .reg text.
    QCOMPARE(reg.text(key, QString()), std::optional<QString>(QStringLiteral("defecto")));
    QVERIFY(!reg.key_exists(QStringLiteral("Software\\Viejo\\Hijo")));
}

void TestRegistry::badRegFileChangesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("no header") << QStringLiteral("[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"b\"\n");
    QTest::newRow("machine key") << QStringLiteral("REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\X]\n\"a\"=\"b\"\n");
    // The first value is valid, so an importer that stored values while parsing would leave
    // Software\X behind. The whole text must be accepted before anything is written.
    QTest::newRow("bad data after a good value")
        << QStringLiteral("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=\"b\"\n\"c\"=dword:zz\n");
}

void TestRegistry::badRegFileChangesNothing()
{
    QFETCH(QString, text);
    TestEnv env;
    Registry reg;
    QString error;
    QVERIFY(!reg.import_reg_text(text, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!reg.key_exists(QStringLiteral("Software\\X")));
}

// Looks for the test's own process, the one sure to be running. The list holds its name without an
// extension, while is_running also accepts other case and a trailing .exe.
void TestRegistry::runningProcessesAreListed()
{
    platform::ProcessList list;
    const QStringList names = list.names();
    QVERIFY(names.contains(QStringLiteral("test_platform")));
    QVERIFY(list.is_running(QStringLiteral("TEST_PLATFORM.exe")));
    QVERIFY(!list.is_running(QStringLiteral("PolyBoard.exe")));
}
