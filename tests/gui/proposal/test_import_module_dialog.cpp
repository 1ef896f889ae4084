// The saved-module import dialog: its rows from the store, and an empty store.
#include "proposal_gui_support.h"

#include "support/test_main.h"

using namespace proposal_gui;

// The stored array and the list of rows are counted separately: a record that is no object has an
// index in the store but no row in the dialog. Deletion works on store indices, ticking on rows.
class TestImportModuleDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { start_tests(); }

    void init() { region_testing::reset_session_country(); }

    void dialogRows()
    {
        TestEnv env;
        // Nine records make eight rows. The bare 42 gets no row yet keeps index 1, so B is row 1
        // but stored index 2.
        QVERIFY(save_saved_modules(Json::parse(R"([
            {"id": "a", "name": "A", "cost": 150, "date": "2026-01-01"},
            42,
            {"id": "b", "name": "B", "cost": 99.999},
            {"id": "c", "name": "", "cost": -12.3, "date": "2026-02-02"},
            {"id": "d", "name": null, "cost": "150.5", "date": "x"},
            {"id": "e", "name": "E", "cost": "abc"},
            {"id": "f", "name": "F", "cost": [1]},
            {"id": "g", "name": "G", "cost": null},
            {"id": "h", "name": "H", "cost": "1e999"}
        ])")));
        ScriptedPrompts prompts;
        ImportModuleDialog dialog(nullptr, &prompts);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Importar Insumos"));
        // Costs show two decimals: 99.999 rounds to 100.00 and the text "150.5" reads as a number,
        // while "abc", [1], null and the overflowing "1e999" count as 0.00. An empty or null name
        // becomes "Sin Nombre"; a missing date leaves the dash bare.
        QCOMPARE(row_texts(dialog),
                 (QStringList{"A - 2026-01-01 | Costo: 150.00", "B -  | Costo: 100.00",
                              "Sin Nombre - 2026-02-02 | Costo: -12.30", "Sin Nombre - x | Costo: 150.50",
                              "E -  | Costo: 0.00", "F -  | Costo: 0.00", "G -  | Costo: 0.00", "H -  | Costo: 0.00"}));
        QVERIFY(!dialog.btn_import->autoDefault() && !dialog.btn_cancel->autoDefault());

        // Nothing ticked: a warning, the dialog stays.
        dialog.accept_selection();
        QCOMPARE(prompts.messages.last().title, QStringLiteral("Acción Inválida"));
        // A dialog that was never finished also has the result Rejected, so this shows that
        // accepting did not go through.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        // Deleting B: the question defaults to No; No keeps the ticks.
        dialog.checkboxes[0].first->setChecked(true);
        prompts.message_answers.enqueue(QMessageBox::No);
        dialog.delete_module(2);
        QCOMPARE(prompts.messages.last().default_standard, QMessageBox::No);
        QVERIFY(dialog.checkboxes[0].first->isChecked());
        prompts.message_answers.enqueue(QMessageBox::Yes);
        // Index 2 is B. Its removal moves c from 3 to 2 and leaves the 42 at 1.
        dialog.delete_module(2);
        Json stored = load_saved_modules();
        QCOMPARE(stored.size(), size_t(8));
        QVERIFY(stored[1] == Json(42));
        QCOMPARE(stored[2]["id"].get<std::string>(), std::string("c"));
        QVERIFY(!dialog.checkboxes[0].first->isChecked()); // rebuilt unticked

        // A failed save keeps the record, in the store and in the list.
        saved_modules_testing::set_writer(
            [](const QString &, const QByteArray &) { return VoidResult::failure(QStringLiteral("disco lleno")); });
        prompts.message_answers.enqueue(QMessageBox::Yes);
        dialog.delete_module(0);
        // Put back before the checks, because a failing QCOMPARE returns at once and the tests
        // after it would inherit the failing writer.
        saved_modules_testing::set_writer({});
        QCOMPARE(prompts.messages.last().title, QStringLiteral("Error"));
        QCOMPARE(prompts.messages.last().text,
                 QStringLiteral("No se pudo eliminar la cotización. Revise el registro vadovada_app.log."));
        QCOMPARE(dialog.checkboxes.size(), size_t(7));
        QCOMPARE(load_saved_modules().size(), size_t(8));

        // Ticking the third row, then the first: the records in row order.
        dialog.checkboxes[2].first->setChecked(true);
        // With B gone the rows start a, c, d, so rows 2 and 0 are d and a; the selection comes out
        // as a, d.
        dialog.checkboxes[0].first->setChecked(true);
        dialog.accept_selection();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.selected_modules.size(), size_t(2));
        QCOMPARE(dialog.selected_modules[0]["id"].get<std::string>(), std::string("a"));
        QCOMPARE(dialog.selected_modules[1]["id"].get<std::string>(), std::string("d"));
    }

    void dialogEmptyStore()
    {
        TestEnv env;
        ScriptedPrompts prompts;
        ImportModuleDialog dialog(nullptr, &prompts);
        QCOMPARE(dialog.checkboxes.size(), size_t(0));
        const auto labels = dialog.container->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0]->text(), QStringLiteral("No hay cotizaciones guardadas."));
        dialog.accept_selection();
        QCOMPARE(prompts.messages.size(), 1);
    }
};

// The class is local to this source and its included moc, so main() gets at it through this
// function.
vd_test::TestClass import_module_dialog_class()
{
    return vd_test::test_class<TestImportModuleDialog>();
}

#include "test_import_module_dialog.moc"
