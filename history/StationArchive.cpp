#include "StationArchive.h"

#include <atomic>
#include <filesystem>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include "ArchiveSchema.h"
#include "ArchiveTables.h"
#include "Utf8Path.h"

namespace kolmaris::history {

namespace {

std::atomic<int> connections{0};

std::string Text(const QSqlError& e)
{
    const QString text = e.text().trimmed();
    return text.isEmpty() ? std::string("unknown database error") : text.toStdString();
}

bool Exec(QSqlQuery& q, std::string& error)
{
    if (q.exec())
        return true;
    error = Text(q.lastError());
    return false;
}

bool Exec(QSqlDatabase db, const QString& statement, std::string& error)
{
    QSqlQuery q(db);
    if (q.exec(statement))
        return true;
    error = Text(q.lastError()) + " (" + statement.left(60).toStdString() + ")";
    return false;
}

QString Placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << "?";
    return marks.join(", ");
}

// Stores the rows of one kind not already present. Rows of the station in the batch's time span
// are read once; a key met again in the batch is judged against the row it gave. With `missing`
// nothing is written: the rows not present with equal values are put there.
template <class Row>
bool StoreKind(QSqlDatabase db, const QString& station, const std::vector<Row>& rows, KindCounts& counts,
               std::string& error, std::vector<Row>* missing = nullptr)
{
    if (rows.empty())
        return true;
    using T = Table<Row>;
    TerminalTime first = rows.front().time, last = rows.front().time;
    for (const Row& r : rows) {
        first = std::min(first, r.time);
        last = std::max(last, r.time);
    }
    const QString columns = T::Columns().join(", ");
    QSqlQuery select(db);
    select.setForwardOnly(true);
    select.prepare(QString("SELECT %1 FROM %2 WHERE station = ? AND terminal_time BETWEEN ? AND ?")
                       .arg(columns, T::kName));
    select.addBindValue(station);
    select.addBindValue(qint64{first});
    select.addBindValue(qint64{last});
    if (!Exec(select, error))
        return false;
    std::map<decltype(T::Key(rows.front())), Row> held;
    while (select.next()) {
        const Row row = T::Read(select);
        held.emplace(T::Key(row), row);
    }

    QSqlQuery insert(db);
    if (!insert.prepare(QString("INSERT INTO %1 (station, %2) VALUES (?, %3)")
                            .arg(T::kName, columns, Placeholders(T::Columns().size())))) {
        error = Text(insert.lastError());
        return false;
    }
    for (const Row& row : rows) {
        const auto [at, added] = held.emplace(T::Key(row), row);
        if (!added) {
            const bool same = at->second == row;
            ++(same ? counts.present : counts.conflicts);
            if (missing && !same)
                missing->push_back(row);
            continue;
        }
        ++counts.added;
        if (missing) {
            missing->push_back(row);
            continue;
        }
        insert.addBindValue(station);
        for (const QVariant& value : T::Values(row))
            insert.addBindValue(value);
        if (!Exec(insert, error))
            return false;
    }
    return true;
}

bool MarkWholeDownload(QSqlDatabase db, const QString& station, const ArchiveBatch& batch, std::string& error)
{
    if (!batch.wholeMemory || batch.meteo.empty())
        return true;
    // The first read, newest in the memory whatever its time says.
    const TerminalTime newest = batch.meteo.front().time;
    QSqlQuery remove(db), insert(db);
    remove.prepare("DELETE FROM whole_downloads WHERE station = ?");
    remove.addBindValue(station);
    insert.prepare("INSERT INTO whole_downloads (station, newest_meteo) VALUES (?, ?)");
    insert.addBindValue(station);
    insert.addBindValue(qint64{newest});
    return Exec(remove, error) && Exec(insert, error);
}

template <class Row>
bool ReadKind(QSqlDatabase db, const QString& where, const QVariantList& values, std::vector<Row>& rows,
              std::string& error)
{
    using T = Table<Row>;
    const QStringList columns = T::Columns();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Key order: the key columns come first.
    const qsizetype keys = std::tuple_size_v<decltype(T::Key(Row{}))>;
    q.prepare(QString("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                  .arg(columns.join(", "), T::kName, where, columns.mid(0, keys).join(", ")));
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!Exec(q, error))
        return false;
    while (q.next())
        rows.push_back(T::Read(q));
    return true;
}

bool OpenDatabase(QSqlDatabase& db, const std::string& location, const QString& name, std::string& where,
                  std::string& error)
{
    const QString text = QString::fromStdString(location);
    if (text.startsWith("postgresql://") || text.startsWith("postgres://")) {
        if (!QSqlDatabase::isDriverAvailable("QPSQL")) {
            error = "Qt's PostgreSQL driver is not installed (Debian: libqt6sql6-psql)";
            return false;
        }
        const QUrl url(text);
        if (!url.isValid() || url.path().size() < 2) {
            error = "not a PostgreSQL URL: " + location + " (postgresql://user:password@host:port/database)";
            return false;
        }
        db = QSqlDatabase::addDatabase("QPSQL", name);
        db.setHostName(url.host().isEmpty() ? QString("localhost") : url.host());
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        db.setPassword(url.password());
        db.setDatabaseName(url.path().mid(1));
        QStringList options;
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            options << key + "=" + value;
        db.setConnectOptions(options.join(';'));
        where = url.toDisplayString(QUrl::RemovePassword).toStdString();
    } else {
        if (!QSqlDatabase::isDriverAvailable("QSQLITE")) {
            error = "Qt's SQLite driver is not installed (Debian: libqt6sql6-sqlite)";
            return false;
        }
        const std::filesystem::path file = PathFromUtf8(location.empty() ? StationArchive::DefaultLocation() : location);
        std::error_code ec;
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        db = QSqlDatabase::addDatabase("QSQLITE", name);
        where = Utf8FromPath(file);
        db.setDatabaseName(QString::fromStdString(where));
    }
    if (!db.open()) {
        error = "cannot open the archive " + where + ": " + Text(db.lastError());
        return false;
    }
    return true;
}

}  // namespace

StationArchive::StationArchive() : connection_(QString("kolmaris-archive-%1").arg(connections++)) {}

StationArchive::~StationArchive()
{
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

std::string StationArchive::DefaultLocation()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(data).filePath("kolmaris/archive.sqlite").toStdString();
}

bool StationArchive::Open(const std::string& location, std::string& error)
{
    QSqlDatabase db;
    if (!OpenDatabase(db, location, connection_, where_, error))
        return false;
    return Upgrade(error);
}

bool StationArchive::Upgrade(std::string& error)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    version_ = 0;
    if (db.tables().contains("archive_info")) {
        QSqlQuery q(db);
        if (!q.exec("SELECT value FROM archive_info WHERE name = 'schema_version'") || !q.next()) {
            error = where_ + " has no schema version: not an archive of this program";
            return false;
        }
        version_ = q.value(0).toInt();
    }
    if (version_ > kSchemaVersion) {
        error = where_ + " has schema version " + std::to_string(version_) + "; this program knows up to " +
                std::to_string(kSchemaVersion) + ": a newer program made it";
        return false;
    }
    if (version_ == kSchemaVersion)
        return true;
    if (!db.transaction()) {
        error = "cannot begin a transaction on " + where_ + ": " + Text(db.lastError());
        return false;
    }
    for (int step = version_; step < kSchemaVersion; ++step) {
        for (const char* statement : kSchemaSteps[static_cast<std::size_t>(step)]) {
            if (!Exec(db, statement, error)) {
                db.rollback();
                error = "cannot upgrade " + where_ + " to schema version " + std::to_string(step + 1) + ": " + error;
                return false;
            }
        }
    }
    if (!Exec(db, QString("UPDATE archive_info SET value = '%1' WHERE name = 'schema_version'").arg(kSchemaVersion),
              error) ||
        !db.commit()) {
        db.rollback();
        error = "cannot upgrade " + where_ + ": " + error;
        return false;
    }
    version_ = kSchemaVersion;
    return true;
}

bool StationArchive::Store(const std::string& station, const ArchiveBatch& batch, StoreResult& result,
                           std::string& error)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    result = {};
    result.undated = batch.undated;
    const QString name = QString::fromStdString(station);
    if (!db.transaction()) {
        error = "cannot begin a transaction on " + where_ + ": " + Text(db.lastError());
        return false;
    }
    const bool stored = StoreKind(db, name, batch.radon, result.radon, error) &&
                        StoreKind(db, name, batch.spectra, result.spectra, error) &&
                        StoreKind(db, name, batch.meteo, result.meteo, error) &&
                        StoreKind(db, name, batch.dia, result.dia, error) &&
                        MarkWholeDownload(db, name, batch, error);
    if (stored && db.commit())
        return true;
    if (stored)
        error = Text(db.lastError());
    db.rollback();
    error = "nothing stored in " + where_ + ": " + error;
    result = {};
    return false;
}

bool StationArchive::Content(std::map<std::string, StationContent>& content, std::string& error)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const auto each = [&](const QString& statement, const auto& take) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(statement)) {
            error = Text(q.lastError());
            return false;
        }
        while (q.next())
            take(content[q.value(0).toString().toStdString()], q);
        return true;
    };
    const auto time = [](const QSqlQuery& q, int i) { return static_cast<TerminalTime>(q.value(i).toLongLong()); };
    return each("SELECT station, probe, COUNT(*), MIN(terminal_time), MAX(terminal_time) FROM radon_records"
                " GROUP BY station, probe",
                [&](StationContent& s, const QSqlQuery& q) {
                    ProbeContent& p = s.probes[q.value(1).toInt()];
                    p.radonRecords = q.value(2).toInt();
                    p.first = time(q, 3);
                    p.last = time(q, 4);
                }) &&
           each("SELECT station, probe, COUNT(*) FROM spectra GROUP BY station, probe",
                [](StationContent& s, const QSqlQuery& q) { s.probes[q.value(1).toInt()].spectra = q.value(2).toInt(); }) &&
           each("SELECT station, COUNT(*), MIN(terminal_time), MAX(terminal_time) FROM meteo_records GROUP BY station",
                [&](StationContent& s, const QSqlQuery& q) {
                    s.meteoRecords = q.value(1).toInt();
                    s.first = time(q, 2);
                    s.last = time(q, 3);
                }) &&
           each("SELECT station, COUNT(*) FROM diagnostic_events GROUP BY station",
                [](StationContent& s, const QSqlQuery& q) { s.diaEvents = q.value(1).toInt(); });
}

bool StationArchive::RadonRecords(const std::string& station, int probe, TerminalTime from, TerminalTime to,
                                  std::vector<RadonRow>& rows, std::string& error)
{
    rows.clear();
    return ReadKind(QSqlDatabase::database(connection_, false),
                    "station = ? AND probe = ? AND terminal_time BETWEEN ? AND ?",
                    {QString::fromStdString(station), probe, qint64{from}, qint64{to}}, rows, error);
}

bool StationArchive::Rows(const std::string& station, ArchiveBatch& rows, std::string& error)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const QVariantList name{QString::fromStdString(station)};
    rows = {};
    return ReadKind(db, "station = ?", name, rows.radon, error) &&
           ReadKind(db, "station = ?", name, rows.spectra, error) &&
           ReadKind(db, "station = ?", name, rows.meteo, error) && ReadKind(db, "station = ?", name, rows.dia, error);
}

bool StationArchive::Missing(const std::string& station, const ArchiveBatch& batch, ArchiveBatch& missing,
                             std::string& error)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const QString name = QString::fromStdString(station);
    StoreResult counts;
    missing = {};
    return StoreKind(db, name, batch.radon, counts.radon, error, &missing.radon) &&
           StoreKind(db, name, batch.spectra, counts.spectra, error, &missing.spectra) &&
           StoreKind(db, name, batch.meteo, counts.meteo, error, &missing.meteo) &&
           StoreKind(db, name, batch.dia, counts.dia, error, &missing.dia);
}

bool StationArchive::Ends(const std::string& station, StationEnds& ends, std::string& error)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    ends = {};
    // Each statement gives rows of (probe or 0, newest time).
    const auto each = [&](const QString& statement, const auto& take) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(statement);
        q.addBindValue(QString::fromStdString(station));
        if (!Exec(q, error))
            return false;
        while (q.next())
            if (!q.value(1).isNull())
                take(q.value(0).toInt(), static_cast<TerminalTime>(q.value(1).toLongLong()));
        return true;
    };
    return each("SELECT probe, MAX(terminal_time) FROM radon_records WHERE station = ? GROUP BY probe",
                [&](int probe, TerminalTime t) { ends.radon[probe] = t; }) &&
           each("SELECT probe, MAX(terminal_time) FROM spectra WHERE station = ? GROUP BY probe",
                [&](int probe, TerminalTime t) { ends.spectra[probe] = t; }) &&
           each("SELECT 0, MAX(terminal_time) FROM meteo_records WHERE station = ?",
                [&](int, TerminalTime t) { ends.meteo = t; }) &&
           each("SELECT 0, MAX(terminal_time) FROM diagnostic_events WHERE station = ?",
                [&](int, TerminalTime t) { ends.dia = t; }) &&
           each("SELECT 0, newest_meteo FROM whole_downloads WHERE station = ?",
                [&](int, TerminalTime t) { ends.wholeDownload = t; });
}

}  // namespace kolmaris::history
