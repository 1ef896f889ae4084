/*
 * Tests the path of a package's .reg file: decoded, retargeted to the installed version and
 * library, checked against the one allowed key, encoded again and imported by reg.exe. The text
 * functions are tested directly with tables, and regExe then runs whole installs with a scripted
 * reg.exe. Between decoding and encoding, text has a single \n at each line end, and encoding
 * turns these into \r\n. The tests install for version 8, so PolyBoard 7 keys serve as input and
 * PolyBoard 8 keys as the expected result.
 */
#include <QDir>
#include <QFile>
#include <QTest>

#include "base/online/installer/reg_file.h"
#include "base/settings/logger.h"
#include "support/installer_rig.h"
#include "platform/registry.h"
#include "support/zip_builder.h"
#include "test_installer.h"

using installer::RegCheck;
using installer::RegEncoding;

namespace {

// UTF-16LE bytes written out by hand, independent of the code under test.
QByteArray utf16le(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        // Low byte first: U+FEFF becomes FF FE and ñ, U+00F1, becomes F1 00.
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    return out;
}

// Uses bare \n, the form that decoding gives, so it can go straight into check_reg_text. Files
// built from it in regExe also have bare \n, which the import must turn into \r\n.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
// The version must stay the last character, because regExe cuts it off to build the version 7 key.
const QString kPb8 = QStringLiteral("HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard 8");

// Adds one library file next to the .reg file. Whether corte.txt reaches the library shows if the
// install went on to the merge.
QByteArray reg_package(const QByteArray &reg_bytes, const QString &reg_name = QStringLiteral("config.reg"))
{
    ZipBuilder zip;
    zip.file(reg_name, reg_bytes);
    zip.file(QStringLiteral("Methods/corte.txt"), "corte");
    return zip.build();
}

} // namespace

void TestRegFile::utf16WithBomByteForByte()
{
    const QString in = QChar(0xFEFF)
        + QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard 7\\Folders]\r\n"
                         "\"Library\"=\"<RUTA_INSTALACION>\\\\Methods\"\n"
                         "\"Año\"=\"sí\"\r");
    const QString out = QChar(0xFEFF)
        + QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard 8\\Folders]\r\n"
                         "\"Library\"=\"C:\\\\PB8\\\\Methods\"\r\n"
                         "\"Año\"=\"sí\"\r\n");
    const std::optional<installer::RegText> text = installer::decode_reg_file(utf16le(in));
    QVERIFY(text);
    QCOMPARE(int(text->encoding), int(RegEncoding::Utf16Le));
    // The encoding found while decoding is passed on, so the file is written back the way it came.
    installer::RegText retargeted{
        installer::retarget_reg_text(text->text, QStringLiteral("C:\\PB8\\"), QStringLiteral("8")), text->encoding};
    QCOMPARE(installer::encode_reg_file(retargeted), utf16le(out));
}

void TestRegFile::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding"); // -1: not readable
    QTest::addColumn<QString>("text");

    const int utf16 = int(RegEncoding::Utf16Le);
    const int utf8 = int(RegEncoding::Utf8);
    // The length is given because the bytes hold NULs, at which a plain literal would be cut off.
    // The mark stays in the text as U+FEFF, so encoding can write it back.
    QTest::newRow("UTF-16LE with its mark") << QByteArray("\xFF\xFE"
                                                          "R\0E\0",
                                                          6)
                                            << utf16 << QString(QChar(0xFEFF)) + "RE";
    QTest::newRow("UTF-16LE without a mark") << QByteArray("R\0E\0G\0", 6) << utf16 << "REG";
    // These 12 bytes could be six UTF-16 units by length alone, so an even length is not enough to
    // choose UTF-16LE.
    QTest::newRow("even-length UTF-8") << QByteArray("REGEDIT4\r\n\r\n") << utf8 << "REGEDIT4\n\n";
    QTest::newRow("odd-length UTF-8") << QByteArray("REGEDIT4\n\n[X]") << utf8 << "REGEDIT4\n\n[X]";
    QTest::newRow("UTF-8 keeps its mark")
        << QByteArray("\xEF\xBB\xBFREGEDIT4") << utf8 << QString(QChar(0xFEFF)) + "REGEDIT4";
    QTest::newRow("UTF-8 accents") << QByteArray("\"A\xC3\xB1o\"") << utf8 << QStringLiteral("\"Año\"");
    // A \r\n pair counts as one line end and gives one \n, not two.
    QTest::newRow("every line end becomes one") << QByteArray("a\rb\r\nc\nd") << utf8 << "a\nb\nc\nd";
    // Three bytes cannot be whole UTF-16 units, and FF never occurs in UTF-8, so both readings
    // fail.
    QTest::newRow("neither encoding") << QByteArray("\xFF\x00\xD8", 3) << -1 << QString();
    // After the mark comes the single unit D800, half of a surrogate pair without its partner, so
    // the text is refused rather than repaired.
    QTest::newRow("lone surrogate") << QByteArray("\xFF\xFE\x00\xD8", 4) << -1 << QString();
    // The mark promises UTF-16, but five bytes leave half a unit over. There is no falling back to
    // UTF-8, where FF is not valid either.
    QTest::newRow("mark but odd length") << QByteArray("\xFF\xFEW\0X", 5) << -1 << QString();
    // These bytes are well-formed UTF-8, yet a NUL makes the file unreadable.
    QTest::newRow("NUL in odd-length text") << QByteArray("A\0B", 3) << -1 << QString();
}

void TestRegFile::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, text);
    const std::optional<installer::RegText> got = installer::decode_reg_file(bytes);
    QCOMPARE(got.has_value(), encoding >= 0);
    // Rows that cannot be read have no text to compare, and got must not be dereferenced.
    if (!got)
        return;
    QCOMPARE(int(got->encoding), encoding);
    QCOMPARE(got->text, text);
}

void TestRegFile::retarget_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dest");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("expected");

    // The order of the two replacements matters. The version in the key turns from 7 to 8, but the
    // library's own folder is really called Polyboard 7 and must keep its name, so the version has
    // to be replaced before the path is filled in.
    QTest::newRow("library under a Polyboard 7 folder, version 8")
        << "[HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard 7]\n\"Ruta\"=\"<RUTA_INSTALACION>\""
        << "C:\\Users\\Public\\Documents\\Polyboard 7\\"
        << "8"
        << "[HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard 8]\n"
           "\"Ruta\"=\"C:\\\\Users\\\\Public\\\\Documents\\\\Polyboard 7\"";
    // Two spellings are replaced, with case respected. It is a plain text replacement with no
    // check for the end of the number, so PolyBoard 70 turns into PolyBoard 80, a key that the
    // allow list refuses.
    QTest::newRow("both spellings, capitals left alone")
        << "PolyBoard 7|Polyboard 7|POLYBOARD 7|polyboard 7|PolyBoard 70"
        << "C:\\PB"
        << "8"
        << "PolyBoard 8|Polyboard 8|POLYBOARD 7|polyboard 7|PolyBoard 80";
    // With 7 as the target there is no version to change, but the path is still filled in with its
    // backslashes doubled.
    QTest::newRow("version 7 changes only the placeholder") << "PolyBoard 7 <RUTA_INSTALACION>"
                                                            << "C:\\PB"
                                                            << "7"
                                                            << "PolyBoard 7 C:\\\\PB";
    // Slashes become backslashes, the last one is dropped and the rest are doubled for the .reg
    // syntax: C:/PB/Lib/ gives C:\\PB\\Lib.
    QTest::newRow("forward slashes and a trailing one") << "\"<RUTA_INSTALACION>\""
                                                        << "C:/PB/Lib/"
                                                        << "8"
                                                        << "\"C:\\\\PB\\\\Lib\"";
    QTest::newRow("trailing separators of both kinds") << "<RUTA_INSTALACION>"
                                                       << "D:\\PB\\/\\"
                                                       << "8"
                                                       << "D:\\\\PB";
    QTest::newRow("placeholder twice") << "<RUTA_INSTALACION>;<RUTA_INSTALACION>"
                                       << "E:\\L"
                                       << "8"
                                       << "E:\\\\L;E:\\\\L";
    // A path that starts with a slash instead of a drive only loses its last slash. The others are
    // neither turned round nor doubled.
    QTest::newRow("this system's path keeps its slashes") << "<RUTA_INSTALACION>"
                                                          << "/srv/PB 8/"
                                                          << "8"
                                                          << "/srv/PB 8";
}

void TestRegFile::retarget()
{
    QFETCH(QString, text);
    QFETCH(QString, dest);
    QFETCH(QString, version);
    QFETCH(QString, expected);
    QCOMPARE(installer::retarget_reg_text(text, dest, version), expected);
}

// The key column is filled only for a refused key and repeats it as the file spells it. Allowed
// and invalid files report an empty key.
void TestRegFile::allowList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("verdict");
    QTest::addColumn<QString>("key");

    const int allowed = int(RegCheck::Verdict::Allowed);
    const int invalid = int(RegCheck::Verdict::Invalid);
    const int refused = int(RegCheck::Verdict::KeyNotAllowed);
    const QString run = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

    // The second value runs over two lines, joined by a backslash at the end of the first, and its
    // rest must not be taken for a broken line.
    QTest::newRow("a good file") << kHeader + "[" + kPb8 + "\\Folders]\n\"Library\"=\"C:\\\\PB\"\n\n[" + kPb8
            + "\\Export\\33]\n\".Folder\"=hex(2):43,00,\\\n  3a,00\n"
                                 << allowed << QString();
    QTest::newRow("the version key itself") << kHeader + "[" + kPb8 + "]\n" << allowed << QString();
    // Registry key names ignore case, so each part is compared without it.
    QTest::newRow("parts in any case") << kHeader + "[hkey_current_user\\SOFTWARE\\boole & partners\\polyboard 8\\X]\n"
                                       << allowed << QString();
    QTest::newRow("REGEDIT4 header") << "REGEDIT4\n\n[" + kPb8 + "\\X]\n" << allowed << QString();
    // The brackets stand inside a quoted value and not at the start of the line, so they name no
    // key.
    QTest::newRow("value data not interpreted")
        << kHeader + "[" + kPb8 + "]\n\"Run\"=\"[HKEY_LOCAL_MACHINE\\\\Software]\"\n"
        << allowed << QString();
    QTest::newRow("HKLM") << kHeader + "[HKEY_LOCAL_MACHINE\\Software\\Boole & Partners\\PolyBoard 8]\n"
                          << refused << "HKEY_LOCAL_MACHINE\\Software\\Boole & Partners\\PolyBoard 8";
    // One foreign key is enough to refuse the file, even after an allowed one.
    QTest::newRow("HKCU Run") << kHeader + "[" + kPb8 + "]\n[" + run + "]\n\"x\"=\"y\"\n" << refused << run;
    // The text begins with the allowed key, but its last common part is "PolyBoard 80" and not
    // "PolyBoard 8". Keys must therefore be compared part by part and not as a text prefix.
    QTest::newRow("PolyBoard 80") << kHeader + "[" + kPb8 + "0\\Folders]\n" << refused << kPb8 + "0\\Folders";
    QTest::newRow("another version") << kHeader + "[HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard 7]\n"
                                     << refused << "HKEY_CURRENT_USER\\Software\\Boole & Partners\\PolyBoard 7";
    QTest::newRow("the vendor key above") << kHeader + "[HKEY_CURRENT_USER\\Software\\Boole & Partners]\n"
                                          << refused << "HKEY_CURRENT_USER\\Software\\Boole & Partners";
    // Only the full name of the root is accepted, although the short form means the same key.
    QTest::newRow("abbreviated root") << kHeader + "[HKCU\\Software\\Boole & Partners\\PolyBoard 8]\n"
                                      << refused << "HKCU\\Software\\Boole & Partners\\PolyBoard 8";
    // A minus after the bracket deletes the key in .reg syntax. This is refused even below the
    // allowed key, and the minus is part of the reported name.
    QTest::newRow("key deletion") << kHeader + "[-" + kPb8 + "\\Folders]\n" << refused << "-" + kPb8 + "\\Folders";
    // The line before ends in a backslash, so this one could pass for more value data. An indented
    // bracket still counts as a key line and is checked.
    QTest::newRow("a key after a continued value")
        << kHeader + "[" + kPb8 + "]\n\"x\"=hex:00,\\\n  [HKEY_LOCAL_MACHINE\\Software]\n"
        << refused << "HKEY_LOCAL_MACHINE\\Software";
    // The key starts with the allowed parts, but a dot-dot part makes the whole file invalid
    // instead of being resolved.
    QTest::newRow("dot-dot part") << kHeader + "[" + kPb8 + "\\..\\..\\Microsoft]\n" << invalid << QString();
    QTest::newRow("dot part") << kHeader + "[" + kPb8 + "\\.\\X]\n" << invalid << QString();
    // After C++ escaping the key holds two backslashes in a row, which leave an empty part between
    // them.
    QTest::newRow("empty part") << kHeader + "[" + kPb8 + "\\\\X]\n" << invalid << QString();
    QTest::newRow("trailing backslash") << kHeader + "[" + kPb8 + "\\]\n" << invalid << QString();
    QTest::newRow("unclosed key line") << kHeader + "[" + kPb8 + "\n" << invalid << QString();
    QTest::newRow("no header") << "[" + kPb8 + "]\n" << invalid << QString();
    // A NUL makes the file invalid wherever it stands, even inside a value.
    QTest::newRow("NUL character") << kHeader + "[" + kPb8 + "]\n\"a\"=\"b" + QChar(0) + "\"\n" << invalid << QString();
}

void TestRegFile::allowList()
{
    QFETCH(QString, text);
    QFETCH(int, verdict);
    QFETCH(QString, key);
    const RegCheck check = installer::check_reg_text(text, QStringLiteral("8"));
    QCOMPARE(int(check.verdict), verdict);
    QCOMPARE(check.key, key);
}

// Called tells whether reg.exe is started, applied whether the install went through. A file that
// fails the check stops before reg.exe is started, so both are false. An exit code of 1 or a
// time-out comes after the start, so only applied is false.
void TestRegFile::regExe_data()
{
    QTest::addColumn<QString>("tool"); // imports, fails, missing, hangs, system root
    QTest::addColumn<QString>("file"); // good, foreign key, no header, unreadable
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("called");
    QTest::addColumn<bool>("applied"); // .Folder set and files merged

    const QString done = QStringLiteral("¡Instalación completada con éxito! Su Polyboard está listo.");
    QTest::newRow("good file imported") << "imports"
                                        << "good" << done << true << true;
    // Here reg.exe is found only below SystemRoot, and the result must be the same as for a normal
    // import.
    QTest::newRow("reg.exe in SystemRoot") << "system root"
                                           << "good" << done << true << true;
    QTest::newRow("reg.exe exit 1")
        << "fails"
        << "good"
        << "¡Atención! Su Antivirus o Windows Defender ha bloqueado la configuración de PolyBoard.\n\nPor favor, pause "
           "temporalmente su antivirus y vuelva a intentarlo."
        << true << false;
    QTest::newRow("reg.exe missing")
        << "missing"
        << "good"
        << "Error Crítico: No se encontró la herramienta 'reg.exe' en el sistema operativo." << false << false;
    QTest::newRow("reg.exe hangs") << "hangs"
                                   << "good"
                                   << "Error durante la instalación: reg.exe no respondió a tiempo." << true << false;
    QTest::newRow("key outside the allowed one")
        << "imports"
        << "foreign key"
        << "Error de Seguridad: El archivo de registro del paquete intenta modificar una clave no permitida: "
           "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"
        << false << false;
    QTest::newRow("no header") << "imports"
                               << "no header"
                               << "Error de Integridad: El archivo de registro del paquete no es válido." << false
                               << false;
    QTest::newRow("neither UTF-16LE nor UTF-8")
        << "imports"
        << "unreadable"
        << "Error de Integridad: El archivo de registro del paquete no es válido." << false << false;
}

void TestRegFile::regExe()
{
    QFETCH(QString, tool);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(bool, called);
    QFETCH(bool, applied);

    InstallerRig rig;
    InstallerSeams seams;
    // Only the hanging tool is waited out; the others answer long before a
    // bound no loaded machine or sanitizer build reaches, so their rows never
    // end as a time-out.
    seams.reg_timeout_ms = tool == QLatin1String("hangs") ? 300 : 30000;
    if (tool == QLatin1String("fails"))
        rig.tools.prints(QStringLiteral("reg.exe"), QString(), 1, QStringLiteral("ERROR: Acceso denegado."));
    else if (tool == QLatin1String("hangs"))
        rig.tools.hangs(QStringLiteral("reg.exe"));
    else if (tool == QLatin1String("missing"))
        rig.tools.remove(QStringLiteral("reg.exe"));
    // Takes reg.exe away from its usual place and links the built tool into a System32 folder, so
    // that only a lookup through SystemRoot can find it.
    if (tool == QLatin1String("system root")) {
        rig.tools.remove(QStringLiteral("reg.exe"));
        const QString system32 = rig.env.file(QStringLiteral("Windows/System32"));
        QDir().mkpath(system32);
        QVERIFY(QFile::link(QStringLiteral(VD_BUILD_DIR "/tools/reg.exe"), system32 + QStringLiteral("/reg.exe")));
        rig.env.set("SystemRoot", rig.env.file(QStringLiteral("Windows")));
    } else {
        // Without this, a SystemRoot set on the machine could supply a reg.exe, and the missing
        // row would not test a missing tool.
        rig.env.unset("SystemRoot");
    }

    // Cutting the last character from the version 8 key and adding 7 gives the version 7 key, so a
    // successful import also proves the retargeting.
    const QString good =
        kHeader + "[" + kPb8.chopped(1) + "7\\Folders]\n\"Library\"=\"<RUTA_INSTALACION>\\\\Methods\"\n";
    QByteArray bytes;
    if (file == QLatin1String("good"))
        bytes = utf16le(QChar(0xFEFF) + good);
    else if (file == QLatin1String("foreign key"))
        bytes = (kHeader + "[" + kPb8
                 + "]\n[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\n"
                   "\"x\"=\"y\"\n")
                    .toUtf8();
    else if (file == QLatin1String("no header"))
        bytes = ("[" + kPb8 + "]\n").toUtf8();
    else
        bytes = QByteArray("\xFF\x00\xD8", 3);

    vdlog::Capture capture;
    const WorkerRun run = rig.install(reg_package(bytes), seams);
    QCOMPARE(run.message, message);
    // The tool linked under SystemRoot does run, but its call does not show up in rig.tools, so
    // that row expects zero calls although called is true.
    QCOMPARE(rig.tools.calls(QStringLiteral("reg.exe")).size(),
             (called && tool != QLatin1String("system root")) ? 1 : 0);

    const platform::Registry registry;
    const std::optional<platform::RegValue> folder = registry.value(
        QStringLiteral("Software\\Boole & Partners\\PolyBoard 8\\Export\\33"), QStringLiteral(".Folder"));
    // The export folder and the merged file go together: both are there after a good import, and
    // neither after a failure.
    QCOMPARE(folder.has_value(), applied);
    QCOMPARE(rig.library_file(QStringLiteral("Methods/corte.txt")),
             applied ? QByteArray("corte") : QByteArray("<missing>"));
    // The .reg file stays out of the library in every row, including the successful ones.
    QCOMPARE(rig.library_file(QStringLiteral("config.reg")), QByteArray("<missing>"));
    if (applied) {
        QCOMPARE(int(folder->type), int(platform::RegType::ExpandString));
        QCOMPARE(folder->text, rig.export_folder());
        // The file reg.exe imported names the user's library, for version 8.
        QCOMPARE(registry.text(rig.folders_key(), QStringLiteral("Library")),
                 rig.library() + QStringLiteral("\\Methods"));
    }
    // The system root row is left out because its call is not recorded. The size check above has
    // already shown that calls holds one entry, so calls[0] exists.
    if (tool == QLatin1String("imports") && applied) {
        const QStringList calls = rig.tools.calls(QStringLiteral("reg.exe"));
        QVERIFY(calls[0].startsWith(QLatin1String("import|")));
        QVERIFY(calls[0].endsWith(QLatin1String("/extracted/config.reg")));
        // The exact bytes given to reg.exe: the mark is kept, \n has become \r\n, version 7 has
        // become 8, and the library path stands in the value. The backslash before Methods is
        // doubled here, as .reg syntax wants, and single in the registry value read above.
        QCOMPARE(rig.tools.reg_input(),
                 utf16le(QChar(0xFEFF) + QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n[") + kPb8
                         + QStringLiteral("\\Folders]\r\n\"Library\"=\"") + rig.library()
                         + QStringLiteral("\\\\Methods\"\r\n")));
    }
    // What the tool printed goes to the log only, while the user is shown the antivirus message.
    if (tool == QLatin1String("fails"))
        QVERIFY(capture.contains(QStringLiteral("ERROR - Bloqueo de reg.exe detectado: ERROR: Acceso denegado.")));
    // Holds for each row, so the temporary folder must be removed after failures and time-outs as
    // well.
    QCOMPARE(rig.leftover_temp_folders(), QStringList());
}
