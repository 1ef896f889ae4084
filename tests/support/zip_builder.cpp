/*
 * Builds archives through libzip into a memory buffer and returns their bytes. Adding an entry
 * only registers where its data will come from; the data is read and compressed when build()
 * closes the archive, so the sources have to stay alive until then. The two free functions serve
 * size tests: one pads an archive to a given length, the other edits the headers of a finished
 * one.
 */
#include "support/zip_builder.h"

#include <QtEndian>

#include <zip.h>

#include <cstring>
#include <list>
#include <sys/stat.h>

namespace {

// Progress through a generated entry; the libzip source that reads it owns it.
struct ZeroSource
{
    qint64 size = 0;
    qint64 position = 0;
};

// Answers libzip's requests for an entry of zeros. Reads hand out what is left and then 0 for the
// end: with size 10 and a buffer of 8, they return 8, 2 and 0.
zip_int64_t zero_callback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *z = static_cast<ZeroSource *>(userdata);
    switch (cmd) {
    // Rewinding here lets libzip open the source more than once.
    case ZIP_SOURCE_OPEN: z->position = 0; return 0;
    case ZIP_SOURCE_READ: {
        const qint64 n = qMin<qint64>(qint64(len), z->size - z->position);
        std::memset(data, 0, size_t(n));
        z->position += n;
        return n;
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(z->size);
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: return 2 * sizeof(int);
    // The last request libzip makes, so the state is deleted here and nowhere else.
    case ZIP_SOURCE_FREE: delete z; return 0;
    case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_READABLE;
    default: return -1;
    }
}

} // namespace

struct ZipBuilder::Private
{
    zip_source_t *out = nullptr;
    zip_t *archive = nullptr;
    // Sources point into these arrays, and a list doesn't move its elements as it grows.
    std::list<QByteArray> keep; // entry data lives until the archive is written
    std::time_t when = 0;

    void dated(zip_int64_t index)
    {
        // A negative index is a failed add, and a zero date means none was set.
        if (index >= 0 && when)
            zip_file_set_mtime(archive, zip_uint64_t(index), when, 0);
    }
};

ZipBuilder::ZipBuilder() : d(std::make_unique<Private>())
{
    zip_error_t error;
    zip_error_init(&error);
    d->out = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing or discarding the archive releases its own reference to the buffer. This extra one
    // lets build() read the result afterwards, and the destructor gives it back.
    zip_source_keep(d->out);
    d->archive = zip_open_from_source(d->out, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
}

ZipBuilder::~ZipBuilder()
{
    // Null after build(), since a successful zip_close has already freed the archive.
    if (d->archive)
        zip_discard(d->archive);
    if (d->out)
        zip_source_free(d->out);
}

ZipBuilder &ZipBuilder::file(const QString &name, const QByteArray &data, bool stored)
{
    d->keep.push_back(data);
    // The final 0 tells libzip not to free the data, which belongs to `keep`.
    zip_source_t *source = zip_source_buffer(d->archive, d->keep.back().constData(), zip_uint64_t(data.size()), 0);
    const zip_int64_t index = zip_file_add(d->archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index >= 0)
        zip_set_file_compression(d->archive, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
    d->dated(index);
    return *this;
}

ZipBuilder &ZipBuilder::dir(const QString &name)
{
    d->dated(zip_dir_add(d->archive, name.toUtf8().constData(), ZIP_FL_ENC_UTF_8));
    return *this;
}

ZipBuilder &ZipBuilder::link(const QString &name, const QByteArray &target)
{
    d->keep.push_back(target);
    zip_source_t *source = zip_source_buffer(d->archive, d->keep.back().constData(), zip_uint64_t(target.size()), 0);
    const zip_int64_t index = zip_file_add(d->archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    // A link is an entry whose data is the target path and whose Unix mode says link. The mode
    // sits in the upper 16 bits of the attributes: octal 120777 is 0xA1FF, stored as 0xA1FF0000.
    if (index >= 0)
        zip_file_set_external_attributes(d->archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFLNK | 0777) << 16);
    return *this;
}

ZipBuilder &ZipBuilder::zeros(const QString &name, qint64 size)
{
    auto *state = new ZeroSource{size, 0};
    zip_source_t *source = zip_source_function(d->archive, zero_callback, state);
    const zip_int64_t index = zip_file_add(d->archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index >= 0)
        zip_set_file_compression(d->archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    return *this;
}

ZipBuilder &ZipBuilder::dated(std::time_t when)
{
    d->when = when;
    return *this;
}

// Ends the builder: call it once, and add no entries afterwards.
QByteArray ZipBuilder::build()
{
    if (zip_close(d->archive) != 0)
        qFatal("zip_close: %s", zip_strerror(d->archive));
    d->archive = nullptr;
    QByteArray bytes;
    zip_stat_t st;
    if (zip_source_stat(d->out, &st) == 0 && zip_source_open(d->out) == 0) {
        bytes.resize(qsizetype(st.size));
        zip_source_read(d->out, bytes.data(), st.size);
        zip_source_close(d->out);
    }
    return bytes;
}

// Stored data isn't compressed, so each byte of it adds one to the archive. If the empty entry
// took 120 bytes, a total of 1000 would need 880 bytes of data. The total must be no smaller than
// that overhead.
QByteArray zip_of_exact_size(qint64 total)
{
    const auto make = [](qint64 data_size) {
        ZipBuilder zip;
        zip.file(QStringLiteral("paquete.bin"), QByteArray(qsizetype(data_size), 'x'), true);
        return zip.build();
    };
    const qint64 overhead = make(0).size();
    return make(total - overhead);
}

// Works on its own copy, so the caller's archive is unchanged. Checksums and compressed sizes keep
// their values; only the declared size differs from the data.
QByteArray with_declared_size(QByteArray zip, quint32 size)
{
    // Local header: signature PK\3\4, size at 22; central header: PK\1\2, size at 24.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4))
        qToLittleEndian(size, zip.data() + at + 22);
    for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4))
        qToLittleEndian(size, zip.data() + at + 24);
    return zip;
}
