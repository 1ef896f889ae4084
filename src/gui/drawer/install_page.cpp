/*
 * Shows the downloadable Polyboard configurations and turns a click into an install request. The
 * constructor makes only the empty scroll area; _build_install_content puts in the card with a
 * loading text and starts a WorkerRecursos. Its answer reaches _populate_dynamic_recursos, which
 * replaces that text with one section per category or with an error. A row's button leads to
 * _handle_download_request, which settles the PolyBoard version and emits install_requested; the
 * installation itself is left to the receiver. The fields recursos_thread and dyn_layout tie a
 * fetch to the area it fills.
 */
#include "gui/drawer/install_page.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/online/installer/polyboard_registry.h"
#include "base/settings/service_settings.h"
#include "gui/drawer/seccion_acordeon.h"
#include "gui/drawer/worker_recursos.h"
#include "gui/mainwindow/prompts.h"
#include "gui/mainwindow/theme_access.h"
#include "gui/theme/emoji_button.h"

namespace {

// Takes the items from the front: widgets are deleted later, spacers dropped.
void clear_layout(QLayout *layout)
{
    if (!layout)
        return;
    // takeAt hands over the ownership of the item, so it is deleted here. Deleting an item does
    // not delete its widget, which is why the widget gets its own deleteLater; that also suits a
    // widget whose events are still being handled.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

// A missing key and a value of another type are treated alike, so malformed service data yields
// the fallback instead of an exception from get().
QString text_or(const Json &object, const char *key, const QString &fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return fallback;
    return QString::fromStdString(it->get<std::string>());
}

// Why a failed fetch could not have worked: the service address is missing or
// unusable, so nothing was asked. Empty when an address is set: then the
// connection is to blame.
QString service_address_problem()
{
    const QString base = load_service_settings().service_base_url;
    // usable_service_url gives an empty text for an address it rejects. Any other result means the
    // address is not the problem, and the caller shows its connection message.
    if (!usable_service_url(base).isEmpty())
        return {};
    const QString file = service_settings_path();
    // Tells an address that was never set from one that was set but rejected, so the user learns
    // whether to add the key or correct it.
    if (base.isEmpty())
        return QStringLiteral("No hay una dirección del servicio configurada.\n"
                              "Se indica en la clave base_url de la sección [service] del archivo ")
            + QFileInfo(file).fileName() + QStringLiteral(", en la carpeta ")
            + QDir::toNativeSeparators(QFileInfo(file).absolutePath()) + QLatin1Char('.');
    return QStringLiteral("La dirección del servicio de ") + QFileInfo(file).fileName()
        + QStringLiteral(" no es válida: debe empezar por https://.");
}

// `key` is both the category's name in the service data and the one sent with install_requested;
// `fallback` is used only to make a title. `colour` is a theme key, resolved when the sections are
// built.
struct Category
{
    const char *key;
    const char *fallback;
    QLatin1String colour;
};

// The order here is the order of the sections on the page. A category in the data that has no
// entry here is not shown.
const Category kCategories[] = {
    {"campana", "Campaña Especial", C_PURPLE},
    {"gratis", "Gratis", C_VERDE_CLARO},
    {"profesional", "Profesional", C_VERDE_OSCURO},
    {"master", "Master", C_DORADO},
    {"cnc", "CNC", C_GRIS_OSCURO},
};

} // namespace

// Wraps the reference in a function and delegates. Only the reference is kept, so `prompts` must
// outlive the page.
InstallPage::InstallPage(Prompts &prompts, QWidget *dialog_parent, PolyboardRegistry *registry)
    : InstallPage([&prompts]() -> Prompts & { return prompts; }, dialog_parent, registry)
{
}

// Without a dialog parent the page itself becomes the parent of its message boxes. A null registry
// is allowed: the default one is then used at each download request.
InstallPage::InstallPage(PromptsSource prompts, QWidget *dialog_parent, PolyboardRegistry *registry)
    : QWidget(dialog_parent), m_prompts(std::move(prompts)), m_dialog_parent(dialog_parent ? dialog_parent : this),
      m_registry(registry)
{
    _setup_install_ui();
}

InstallPage::~InstallPage()
{
    // A running fetch is stopped before its parent goes; one that will not stop
    // in time is let go and deletes itself when it ends.
    if (WorkerRecursos *thread = recursos_thread) {
        // Cuts the connections to this page first, so that no result or finished call reaches an
        // object being destroyed. Connections from the thread to itself stay in place.
        thread->disconnect(this);
        thread->cancel();
        // Blocks for at most two seconds. A thread that ends in time is still a child of the page
        // and is deleted with it; one that does not must lose its parent, since destroying a
        // running QThread is fatal.
        if (!thread->wait(2000)) {
            thread->setParent(nullptr);
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        }
    }
}

// Leaves install_layout empty; the content comes with _build_install_content, which can be called
// again to rebuild it.
void InstallPage::_setup_install_ui()
{
    auto *page_layout = new QVBoxLayout(this);
    page_layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; } "
                                         "QWidget#qt_scrollarea_viewport { background: transparent; }"));
    auto *content = new QWidget(scroll);
    install_layout = new QVBoxLayout(content);
    install_layout->setContentsMargins(METRICS.MARGIN_BASE, METRICS.MARGIN_LARGE, METRICS.MARGIN_XL,
                                       METRICS.MARGIN_LARGE);
    install_layout->setSpacing(METRICS.SPACING_BASE);
    scroll->setWidget(content);
    page_layout->addWidget(scroll);
}

void InstallPage::_build_install_content()
{
    // A rebuild throws away the previous card together with its dynamic area. dyn_container and
    // dyn_layout are set anew below, before control returns to the event loop and a pending answer
    // can use them.
    clear_layout(install_layout);
    install_layout->addSpacing(10);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("DrawerCardBordered"));
    auto *card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(METRICS.MARGIN_BASE, METRICS.MARGIN_BASE, METRICS.MARGIN_BASE, METRICS.MARGIN_BASE);
    // The conversion drops the fraction: a base spacing of 15 would give 7.
    card_layout->setSpacing(int(METRICS.SPACING_BASE * 0.5));
    auto *title = new QLabel(QStringLiteral("Configuraciones de Polyboard"), card);
    title->setObjectName(QStringLiteral("DrawerTitle"));
    auto *intro = new QLabel(
        QStringLiteral("Instala bibliotecas de materiales, métodos de fabricación y herrajes directo a tu Polyboard."),
        card);
    intro->setObjectName(QStringLiteral("DrawerSmallText"));
    intro->setWordWrap(true);
    dyn_container = new QWidget(card);
    dyn_layout = new QVBoxLayout(dyn_container);
    dyn_layout->setContentsMargins(0, int(METRICS.MARGIN_BASE * 0.5), 0, 0);
    dyn_layout->setSpacing(int(METRICS.SPACING_BASE * 0.5));
    card_layout->addWidget(title);
    card_layout->addWidget(intro);
    card_layout->addWidget(dyn_container);
    install_layout->addWidget(card);
    install_layout->addStretch();

    auto *loading = new QLabel(QStringLiteral("Cargando opciones premium..."));
    loading->setStyleSheet(QStringLiteral("font-family: ") + theme_text(APP_FONT_PRIMARY) + QStringLiteral("; color: ")
                           + theme_text(C_TEXT_MUTED) + QStringLiteral("; font-style: italic; border: none;"));
    dyn_layout->addWidget(loading);

    // No second fetch is started. The answer is written through dyn_layout, which already points
    // to the new area, so the running one serves the rebuilt card.
    if (recursos_thread && recursos_thread->isRunning())
        return; // the running fetch fills this new area
    auto *thread = new WorkerRecursos(this);
    recursos_thread = thread;
    connect(thread, &WorkerRecursos::finished_signal, this, &InstallPage::_populate_dynamic_recursos);
    // Clears the pointer only if it still names this thread. A rebuild may have started another
    // fetch after this one stopped running but before this queued call arrived.
    connect(thread, &QThread::finished, this, [this, thread] {
        if (recursos_thread == thread)
            recursos_thread = nullptr;
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void InstallPage::_populate_dynamic_recursos(const Json &data, bool success)
{
    // There is no area to fill before the first _build_install_content.
    if (!dyn_layout)
        return;
    clear_layout(dyn_layout);
    // A failed request, an answer that is not an object and an empty object are all shown as an
    // error. The text names the service address if that is unusable, and otherwise the connection.
    if (!success || !data.is_object() || data.empty()) {
        QString text = service_address_problem();
        if (text.isEmpty())
            text = QStringLiteral("No se pudieron cargar los recursos.\nVerifique su conexión a internet.");
        auto *error = new QLabel(text);
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("font-family: ") + theme_text(APP_FONT_PRIMARY)
                             + QStringLiteral("; color: ") + theme_text(C_ERROR)
                             + QStringLiteral("; font-weight: bold; border: none;"));
        dyn_layout->addWidget(error);
        return;
    }

    const QString rows_css = row_style_sheet();
    // Adds the section of one category. A category that is missing, is not an object or has no
    // non-empty "archivos" list is skipped without a message, so the service can leave out what it
    // does not offer.
    const auto _construir_acordeon = [&](const char *key, const QString &fallback_title, const QString &color_hex) {
        const auto found = data.find(key);
        if (found == data.end() || !found->is_object())
            return;
        const Json &category = *found;
        const auto files = category.find("archivos");
        if (files == category.end() || !files->is_array() || files->empty())
            return;
        // The service's own title wins if it is a text. For "cnc" without "titulo_visible", or
        // with a number there, the title is "Beneficios CNC".
        const QString title = category.contains("titulo_visible")
            ? text_or(category, "titulo_visible", QStringLiteral("Beneficios ") + fallback_title)
            : QStringLiteral("Beneficios ") + fallback_title;
        auto *section = new SeccionAcordeon(title, color_hex);
        // Appended to the existing sheet, so the section's own rules stay in force beside those
        // for the rows.
        section->content_area->setStyleSheet(section->content_area->styleSheet() + u' ' + rows_css);
        const QString categoria = QString::fromUtf8(key);
        for (const Json &entry : *files) {
            if (!entry.is_object())
                continue;
            // The section gets a function that makes the row, not the row itself. The function
            // holds copies of the category, name and file, because `data` and `entry` are
            // references that may be gone by the time it runs.
            section->add_row_when_opened([this, categoria, nombre = text_or(entry, "nombre", QStringLiteral("Opción")),
                                          archivo = text_or(entry, "archivo", QString())] {
                return _crear_fila_recurso(categoria, nombre, archivo);
            });
        }
        dyn_layout->addWidget(section);
    };
    for (const Category &c : kCategories)
        _construir_acordeon(c.key, QString::fromUtf8(c.fallback), theme_text(c.colour));
}

// The rules select by object name, so FilaRecurso, FilaRecursoNombre and FilaRecursoBoton must
// match the names set in _crear_fila_recurso; renaming one side alone leaves the rows unstyled.
QString InstallPage::row_style_sheet()
{
    const QString font = theme_text(APP_FONT_PRIMARY);
    return QStringLiteral("QFrame#FilaRecurso { background-color: ") + theme_text(C_BEIGE)
        + QStringLiteral("; border-radius: 4px; border: 1px solid ") + theme_text(C_BORDER)
        + QStringLiteral("; } QLabel#FilaRecursoNombre { font-family: ") + font + QStringLiteral("; font-size: ")
        + METRICS.FONT_SIZE_BODY + QStringLiteral("; font-weight: bold; color: ") + theme_text(C_GRIS_OSCURO)
        + QStringLiteral("; border: none; background: transparent; } QPushButton#FilaRecursoBoton { font-family: ")
        + font + QStringLiteral("; background-color: ") + theme_text(C_VERDE_CLARO) + QStringLiteral("; color: ")
        + theme_text(C_BLANCO)
        + QStringLiteral("; border-radius: 4px; padding: 0 10px; font-weight: bold; border: none; }");
}

QFrame *InstallPage::_crear_fila_recurso(const QString &categoria, const QString &nombre_recurso,
                                         const QString &archivo_zip)
{
    // The look comes from the section's style sheet (row_style_sheet), parsed
    // once per section instead of three times per row.
    auto *row = new QFrame;
    row->setObjectName(QStringLiteral("FilaRecurso"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(5, 5, 5, 5);

    auto *name = new QLabel(nombre_recurso, row);
    name->setObjectName(QStringLiteral("FilaRecursoNombre"));
    name->setMinimumWidth(50);
    name->setWordWrap(true);
    // The stretch factor of 1 gives the spare width to the name, while the button keeps its own
    // size.
    layout->addWidget(name, 1);

    auto *button = new EmojiButton(QStringLiteral("⬇️ Descargar"), row);
    button->setObjectName(QStringLiteral("FilaRecursoBoton"));
    button->setMinimumHeight(28);
    button->setCursor(Qt::PointingHandCursor);
    layout->addWidget(button);
    // The category and file are captured by value, since the parameters are references that end
    // with this call.
    connect(button, &QPushButton::clicked, this,
            [this, categoria, archivo_zip] { _handle_download_request(categoria, archivo_zip); });
    return row;
}

// Reads the installed versions afresh on each click, so a PolyBoard installed while the page is
// open is found. Each early return leaves without emitting anything: registry error, no version,
// cancelled choice or declined warning.
void InstallPage::_handle_download_request(const QString &categoria, const QString &archivo_zip)
{
    const Result<QStringList> found =
        PolyboardRegistryService::get_installed_versions(m_registry ? *m_registry : default_polyboard_registry());
    // An unreadable registry is reported apart from an empty list, so the user is not told to
    // install a program that may already be there.
    if (!found.ok()) {
        prompts().critical(m_dialog_parent, QStringLiteral("Error de Entorno"),
                           QStringLiteral("No se pudo leer el registro de PolyBoard: ") + found.error());
        return;
    }
    const QStringList &versions = found.value();
    if (versions.isEmpty()) {
        prompts().critical(m_dialog_parent, QStringLiteral("Error de Entorno"),
                           QStringLiteral("No se detectó PolyBoard instalado en este equipo.\nPor favor instale "
                                          "PolyBoard antes de continuar."));
        return;
    }
    // With a single version this is already the answer and no choice is shown.
    QString target = versions.first();
    if (versions.size() > 1) {
        ItemPickerSpec picker;
        picker.title = QStringLiteral("Selección de Versión");
        picker.label = QStringLiteral("Hemos detectado múltiples versiones.\n¿En qué versión de PolyBoard deseas "
                                      "instalar esta configuración?");
        for (const QString &v : versions)
            picker.items.append(QStringLiteral("PolyBoard ") + v);
        const std::optional<QString> chosen = prompts().pick_item(m_dialog_parent, picker);
        if (!chosen || chosen->isEmpty())
            return;
        // Strips the prefix added for display: "PolyBoard 8" becomes "8" again. The comparison
        // below and the receiver of the signal work with the bare version, so the prefix here and
        // in the list must stay identical.
        target = QString(*chosen).remove(QStringLiteral("PolyBoard "));
    }
    // Applies to a version picked from the list and to a sole installed one alike. The text must
    // be exactly "7"; anything but Yes ends the request.
    if (target == QLatin1String("7")) {
        const int answer = prompts().question(
            m_dialog_parent, QStringLiteral("Recomendación VA Dovada"),
            QStringLiteral("Te recomendamos realizar esta instalación en PolyBoard 8 para aprovechar al máximo esta "
                           "configuración premium.\n\n¿Deseas continuar instalando en PolyBoard 7 de todos modos?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    // Reached only with a settled version. The page does not wait for a result or change its own
    // state here.
    emit install_requested(categoria, archivo_zip, target);
}
