// The catalogue's operations on its rows and its one save.
#include "gui/quotation/catalog_dialog.h"

#include "base/pricing/price_manager.h"
#include "base/pricing/supply_registration.h"
#include "gui/mainwindow/prompts.h"

#include <QTableWidget>

#include <unordered_map>
#include <unordered_set>

namespace {

// Nothing is put between the two parts, so a prefix must bring its own separator.
std::string with_prefix(std::string_view prefix, const std::string &name)
{
    std::string key(prefix);
    key += name;
    return key;
}

// A missing entry and one that is not text are treated alike: both give the fallback.
QString stored_text(const PriceManager &pm, std::string_view prefix, const std::string &name, const QString &fallback)
{
    const Json *value = pm.find(with_prefix(prefix, name));
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : fallback;
}

// A dimension is present when it reads as a number other than zero.
std::optional<double> stored_dimension(const PriceManager &pm, std::string_view prefix, const std::string &name)
{
    // Zero counts as no size, so the field stays out of the format map and a board or edge band
    // shows the dash instead of "0.0 x 0.0 m".
    const auto value = pm.number_at(with_prefix(prefix, name));
    return value && *value != 0.0 ? value : std::nullopt;
}

// The same two prefixes mean different things by category: length and width of a board, width and
// thickness of an edge band, and the length alone for an accessory. save_and_close writes the same
// mapping in the other direction, so the two must change together.
QVariantMap format_data_of(const PriceManager &pm, const QString &tipo, const std::string &k)
{
    QVariantMap data;
    const auto first = stored_dimension(pm, PREFIX_FORMAT_L, k);
    const auto second = stored_dimension(pm, PREFIX_FORMAT_A, k);
    if (tipo == QLatin1String(CATEGORY_TABLERO) || tipo == QLatin1String(CATEGORY_ENCHAPE)) {
        const bool board = tipo == QLatin1String(CATEGORY_TABLERO);
        if (first)
            data.insert(board ? QStringLiteral("largo") : QStringLiteral("ancho_e"), *first);
        if (second)
            data.insert(board ? QStringLiteral("ancho") : QStringLiteral("espesor"), *second);
    } else if (tipo == QLatin1String(CATEGORY_ACCESORIO)) {
        const QString subtipo = stored_text(pm, PREFIX_FORMAT_SUB, k, QStringLiteral("unidad"));
        // The subtype is set even when the store has none, so an accessory loaded without one is a
        // "unidad".
        data.insert(QStringLiteral("subtipo"), subtipo);
        // Only the "largo" subtype has a length; a length stored under any other subtype is left
        // out of the row.
        if (subtipo == QLatin1String("largo") && first)
            data.insert(QStringLiteral("largo_acc"), *first);
    }
    return data;
}

// Only numbers and texts are carried over; nested values, booleans and nulls are dropped. A map
// made from form data also holds the name, type and price, which does no harm because the save
// picks its fields by name.
QVariantMap to_variant_map(const Json &data)
{
    QVariantMap map;
    for (const auto &[key, value] : data.items()) {
        const QString k = QString::fromStdString(key);
        if (value.is_number())
            map.insert(k, value.get<double>());
        else if (value.is_string())
            map.insert(k, QString::fromStdString(value.get<std::string>()));
    }
    return map;
}

// The way back for the edit form. Whatever is not a text becomes a double, in line with
// to_variant_map, which produces no other types.
Json to_json(const QVariantMap &map)
{
    Json data = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            data[it.key().toStdString()] = it.value().toString().toStdString();
        else
            data[it.key().toStdString()] = it.value().toDouble();
    }
    return data;
}

// Dimensions are stored as doubles, texts as they are.
Json stored_value(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return value.toString().toStdString();
    return value.toDouble();
}

// These formats carry no size that could tell namesakes apart, so such rows keep the plain name as
// key. If two of them share a name, say one "Unidad" and one "Precio Único", both end at the same
// key and the save is refused.
bool exempt_from_suffix(const QString &formato)
{
    return formato == QStringLiteral("—") || formato == QStringLiteral("Precio Único")
        || formato == QLatin1String("Unidad");
}

// A missing field and one that is not text both read as empty, which accepted_name then refuses as
// a missing name.
QString json_text(const Json &value, const char *key)
{
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

// Replaces all rows with the content of the store, in the store's order. Type and format entries
// are not rows of their own: their reserved keys are skipped and their values looked up for the
// item they belong to.
void CatalogDialog::load_data()
{
    const auto &members = price_manager->prices().get_ref<const Json::object_t &>();
    // Pointers into the store avoid copying the values and give the row count in advance. They
    // hold because nothing changes the store during the loop.
    std::vector<const Json::object_t::value_type *> items;
    items.reserve(members.size());
    for (const auto &member : members)
        if (!is_reserved_key(member.first))
            items.push_back(&member);

    // Painting is off while the rows are filled and measured, so the table repaints once at the
    // end.
    table->setUpdatesEnabled(false);
    // Going through zero deletes the old cells, along with any edit that was not saved.
    table->setRowCount(0);
    table->setRowCount(int(items.size()));
    for (size_t r = 0; r < items.size(); ++r) {
        const std::string &k = items[r]->first;
        // An item without a type entry is listed as a service.
        const QString tipo = stored_text(*price_manager, PREFIX_TYPE, k, QString::fromLatin1(CATEGORY_SERVICIO));
        _setup_row(int(r), QString::fromStdString(k), items[r]->second, tipo, format_data_of(*price_manager, tipo, k));
    }
    // Qt's default 100 px cut the format and price texts and headers: these
    // columns open at their contents' width (the dialog's size hint makes room
    // for them) and stay resizable.
    for (int c : {0, 2, 3}) {
        // Measured first, then limited: a format column that needs 340 px opens at 260, one that
        // needs 90 stays at 90.
        table->resizeColumnToContents(c);
        table->setColumnWidth(c, std::min(table->columnWidth(c), 260));
    }
    table->setUpdatesEnabled(true);
}

// The user has already been told when this returns an empty text, so the callers just stop.
QString CatalogDialog::accepted_name(const Json &data)
{
    QString name = json_text(data, "nombre");
    if (name.isEmpty()) {
        m_prompts->warning(this, QStringLiteral("Atención"),
                           QStringLiteral("El nombre del material no puede estar vacío."));
        return QString();
    }
    // Such a name would write over another supply's entries.
    if (is_reserved_key(name)) {
        m_prompts->warning(this, QStringLiteral("Atención"), QString::fromUtf8(RESERVED_NAME_WARNING));
        return QString();
    }
    return name;
}

// Names are compared without regard to letter case, formats exactly. "melamina" at "2.44 x 2.14 m"
// repeats "Melamina" at that size, but at "2.5 x 1.8 m" it is allowed, and the save tells the two
// apart by a suffix. Hidden rows are compared too.
bool CatalogDialog::is_duplicate(const QString &name, const QString &formato, int skip_row) const
{
    const QString wanted = name.toLower();
    for (int r = 0; r < table->rowCount(); ++r) {
        if (r == skip_row)
            continue;
        const QTableWidgetItem *cell_name = table->item(r, 1);
        const QTableWidgetItem *cell_format = table->item(r, 2);
        if (cell_name && cell_format && cell_name->text().trimmed().toLower() == wanted
            && cell_format->text().trimmed() == formato)
            return true;
    }
    return false;
}

void CatalogDialog::add_row()
{
    InsumoFormDialog form(currency_sym, this, price_manager);
    // A cancelled form leaves the table as it was.
    if (run_form(form) != QDialog::Accepted)
        return;
    Json data = form.get_data();
    drop_zero_sides(data); // the form's 0 x 0 is no size
    const QString name = accepted_name(data);
    if (name.isEmpty())
        return;
    const QString tipo = json_text(data, "tipo");
    const QVariantMap format_data = to_variant_map(data);
    // Checked before the row is inserted; -1 matches no row, so none is skipped.
    if (is_duplicate(name, formato_texto(tipo, format_data), -1)) {
        m_prompts->warning(this, QStringLiteral("Duplicado"),
                           QStringLiteral("Ya existe un insumo con ese mismo nombre y características."));
        return;
    }
    // The old row count is the index of the new last row. The row must be inserted before
    // _setup_row can fill its cells.
    const int r = table->rowCount();
    table->insertRow(r);
    _setup_row(r, name, data.value("precio", Json(0.0)), tipo, format_data);
    table->scrollToItem(table->item(r, 0));
    table->selectRow(r);
    // The filters apply to the new row as well: one that does not match is hidden at once, and
    // visible_current_row then no longer offers it for editing or deleting.
    apply_filters();
}

void CatalogDialog::edit_row()
{
    // A row hidden by the filters is no choice of the user's.
    const int r = visible_current_row();
    if (r < 0) {
        m_prompts->warning(this, QStringLiteral("Atención"), QStringLiteral("Seleccione un insumo para editar."));
        return;
    }
    QTableWidgetItem *cells[4];
    for (int c = 0; c < 4; ++c)
        if (!(cells[c] = table->item(r, c)))
            return;
    // Copied by value, because _setup_row replaces the cells further down and the item that holds
    // the key is deleted with them.
    const QVariant store_key = cells[1]->data(Qt::UserRole);
    const QVariant stored_format = cells[2]->data(Qt::UserRole);
    Json input = Json::object();
    input["tipo"] = cells[0]->text().toStdString();
    input["nombre"] = cells[1]->text().toStdString();
    // The form starts from the price as the row shows it, without the currency symbol.
    input["precio"] = price_of_row(r);
    input["format_data"] =
        stored_format.typeId() == QMetaType::QVariantMap ? to_json(stored_format.toMap()) : Json::object();

    InsumoFormDialog form(currency_sym, this);
    form.setWindowTitle(QStringLiteral("✏️ Editar Insumo"));
    form.load_data_to_edit(input);
    if (run_form(form) != QDialog::Accepted)
        return;
    Json data = form.get_data();
    drop_zero_sides(data); // the form's 0 x 0 is no size
    const QString name = accepted_name(data);
    if (name.isEmpty())
        return;
    const QString tipo = json_text(data, "tipo");
    const QVariantMap format_data = to_variant_map(data);
    const QString formato = formato_texto(tipo, format_data);
    // A row that keeps its name and format (its price edited) makes no new
    // duplicate: a namesake in other letter case may stand beside it already.
    const bool same_row = name == cells[1]->text() && formato == cells[2]->text();
    // The row's own index is skipped, so a change of letter case in its name does not clash with
    // itself.
    if (!same_row && is_duplicate(name, formato, r)) {
        m_prompts->warning(this, QStringLiteral("Duplicado"),
                           QStringLiteral("Ya existe un material con ese mismo nombre y características."));
        return;
    }
    // The pointers in `cells` are dead after this call, which is why the next line asks the table
    // for the item again.
    _setup_row(r, name, data.value("precio", Json(0.0)), tipo, format_data);
    table->item(r, 1)->setData(Qt::UserRole, store_key); // the row keeps answering for its loaded key
    apply_filters();
}

// Only the table row goes. The store keeps the item until save_and_close rebuilds it from the rows
// that remain, so closing without saving brings it back. With no visible row selected nothing
// happens.
void CatalogDialog::del_row()
{
    const int r = visible_current_row();
    if (r >= 0)
        table->removeRow(r);
}

// Works in stages: count the names, plan and check every row, build a new map, replace the store's
// content, then write it. The refusals all lie before the replacement, so they leave the dialog
// open and the store as it was.
void CatalogDialog::save_and_close()
{
    struct Row
    {
        std::string key; // final key
        QString store_key;
        double price = 0.0;
        QString tipo;
        QVariant format_data;
    };

    // Names are counted before any key is made, so that all namesakes get the suffix and not just
    // the later ones. The count ignores letter case and outer spaces, as is_duplicate does for the
    // cells.
    std::unordered_map<std::u16string, int> name_count;
    for (int r = 0; r < table->rowCount(); ++r)
        if (const QTableWidgetItem *cell = table->item(r, 1); cell && !cell->text().trimmed().isEmpty())
            ++name_count[cell->text().trimmed().toLower().toStdU16String()];

    // Every row is planned and checked first: a refused save changes nothing.
    std::vector<Row> rows;
    std::unordered_set<std::string> keys;
    for (int r = 0; r < table->rowCount(); ++r) {
        const QTableWidgetItem *name = table->item(r, 1);
        if (!name || !table->item(r, 3))
            continue;
        QString k = name->text().trimmed();
        if (k.isEmpty())
            continue;
        const QTableWidgetItem *format = table->item(r, 2);
        const QString formato = format ? format->text() : QStringLiteral("—");
        // Two rows "Melamina" become "Melamina (2.44 x 2.14 m)" and "Melamina (2.5 x 1.8 m)"; a
        // single one stays "Melamina". After a reload the suffix is part of the name, the names
        // differ, and no second suffix is added.
        if (name_count[k.toLower().toStdU16String()] > 1 && !exempt_from_suffix(formato))
            k += QStringLiteral(" (") + formato + QLatin1Char(')');
        // Tested on the final key, suffix included, since that is what is written.
        if (is_reserved_key(k)) {
            m_prompts->warning(this, QStringLiteral("Atención"), QString::fromUtf8(RESERVED_NAME_WARNING));
            return;
        }
        Row row{k.toStdString(), name->data(Qt::UserRole).toString(), price_of_row(r),
                table->item(r, 0) ? table->item(r, 0)->text() : QString::fromLatin1(CATEGORY_SERVICIO),
                format ? format->data(Qt::UserRole) : QVariant()};
        // insert reports false for a key that an earlier row has taken. The comparison is exact,
        // unlike the name count: keys that differ only in letter case are different entries.
        if (!keys.insert(row.key).second) {
            m_prompts->warning(this, QStringLiteral("Duplicado"),
                               QStringLiteral("Dos insumos se guardarían con el mismo nombre: ") + k
                                   + QStringLiteral("\nCambie el nombre o el formato de uno de ellos."));
            return;
        }
        rows.push_back(std::move(row));
    }

    // The keys below are distinct (checked above, prefixes never overlap), so
    // they are appended without a lookup.
    Json map = Json::object();
    auto &members = map.get_ref<Json::object_t &>();
    // The global entries have no row in the table, so they must be copied from the old store or
    // the replacement would drop them. A key shorter than the prefix simply compares unequal.
    for (const auto &member : price_manager->prices().get_ref<const Json::object_t &>())
        if (std::string_view(member.first).substr(0, PREFIX_GLOBAL.size()) == PREFIX_GLOBAL)
            members.emplace_back(member.first, member.second);
    auto put = [&members](std::string_view prefix, const std::string &k, Json value) {
        members.emplace_back(with_prefix(prefix, k), std::move(value));
    };
    Json renames = Json::object();
    for (const Row &row : rows) {
        // The plain key holds the price; the type and format entries follow under the same key
        // with their prefixes.
        members.emplace_back(row.key, row.price);
        put(PREFIX_TYPE, row.key, row.tipo.toStdString());
        if (row.format_data.typeId() == QMetaType::QVariantMap) {
            const QVariantMap fd = row.format_data.toMap();
            // An absent field writes no entry, so the next load finds no dimension there and the
            // row shows the same format again.
            auto put_if = [&](std::string_view prefix, const char *field) {
                if (fd.contains(QLatin1String(field)))
                    put(prefix, row.key, stored_value(fd.value(QLatin1String(field))));
            };
            if (row.tipo == QLatin1String(CATEGORY_TABLERO)) {
                put_if(PREFIX_FORMAT_L, "largo");
                put_if(PREFIX_FORMAT_A, "ancho");
            } else if (row.tipo == QLatin1String(CATEGORY_ENCHAPE)) {
                put_if(PREFIX_FORMAT_L, "ancho_e");
                put_if(PREFIX_FORMAT_A, "espesor");
            } else if (row.tipo == QLatin1String(CATEGORY_ACCESORIO)) {
                const QString subtipo = fd.value(QStringLiteral("subtipo"), QStringLiteral("unidad")).toString();
                put(PREFIX_FORMAT_SUB, row.key, subtipo.toStdString());
                if (subtipo == QLatin1String("largo")) {
                    // The length is written under two prefixes; format_data_of reads back the
                    // PREFIX_FORMAT_L one. Without a length both get 0.0, which a load treats as
                    // absent.
                    const Json length = stored_value(fd.value(QStringLiteral("largo_acc"), 0.0));
                    put(PREFIX_FORMAT_L, row.key, length);
                    put(PREFIX_FORMAT_LARGO, row.key, length);
                }
            }
        }
        // Only changed keys are reported, for example "Melamina" to "Melamina (2.44 x 2.14 m)".
        // When none changed, `rename_map` becomes an empty object, which differs from the unset
        // state before a save.
        if (!row.store_key.isEmpty() && row.store_key.toStdString() != row.key)
            renames[row.store_key.toStdString()] = row.key;
    }

    (void)price_manager->replace_prices(std::move(map));
    rename_map = std::move(renames);
    // save_prices takes no map of its own, so the new prices must already be in the manager at
    // this point.
    const VoidResult saved = price_manager->save_prices();
    if (!saved)
        m_prompts->critical(this, QStringLiteral("Error al Guardar"),
                            QStringLiteral("No se pudo guardar el catálogo de precios:\n") + saved.error());
    accept();
}
